#include "machine/m68k/Decode.h"

#include <array>

namespace qira::m68k {
namespace {

// Addressing-mode classes as bit masks over the mode index: 0 Dn, 1 An,
// 2 (An), 3 (An)+, 4 -(An), 5 (d16,An), 6 (d8,An,Xn), 7 (xxx).W, 8 (xxx).L,
// 9 (d16,PC), 10 (d8,PC,Xn), 11 #imm.
constexpr unsigned kAll = 0xFFF;
constexpr unsigned kData = kAll & ~2u;
constexpr unsigned kControl = 0x7E4;   // 2, 5-10
constexpr unsigned kAlterable = 0x1FF;
constexpr unsigned kDataAlterable = 0x1FD;
constexpr unsigned kMemoryAlterable = 0x1FC;
constexpr unsigned kControlAlterable = 0x1E4;

int modeIndex(unsigned ea) {
    unsigned mode = (ea >> 3) & 7;
    unsigned reg = ea & 7;
    if (mode < 7) return static_cast<int>(mode);
    return reg <= 4 ? static_cast<int>(7 + reg) : -1;
}

bool eaIn(unsigned ea, unsigned cls) {
    int m = modeIndex(ea & 0x3F);
    return m >= 0 && ((cls >> m) & 1) != 0;
}

Operation decodeGroup0(unsigned op) {
    unsigned ea = op & 0x3F;
    if ((op & 0x0138) == 0x0108) return kOpMovep;
    if (op & 0x0100) {
        unsigned type = (op >> 6) & 3;
        return eaIn(ea, type == 0 ? kData : kDataAlterable) ? kOpBitDynamic : kOpIllegal;
    }
    unsigned kind = (op >> 9) & 7;
    unsigned size = (op >> 6) & 3;
    if (kind == 4) {
        if (size == 0) return eaIn(ea, kData & ~0x800u) ? kOpBitStatic : kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpBitStatic : kOpIllegal;
    }
    if (kind == 7 || size == 3) return kOpIllegal;
    if (ea == 0x3C && (kind == 0 || kind == 1 || kind == 5)) return size <= 1 ? kOpImmediateSr : kOpIllegal;
    return eaIn(ea, kDataAlterable) ? kOpImmediate : kOpIllegal;
}

Operation decodeMove(unsigned op) {
    unsigned size = (op >> 12) & 3;
    unsigned src = op & 0x3F;
    unsigned dst = ((op >> 9) & 7) | ((op >> 3) & 0x38);
    if (!eaIn(src, size == 1 ? kData : kAll)) return kOpIllegal;
    if (((dst >> 3) & 7) == 1) return size == 1 ? kOpIllegal : kOpMovea;
    return eaIn(dst, kDataAlterable) ? kOpMove : kOpIllegal;
}

Operation decodeGroup4(unsigned op) {
    unsigned ea = op & 0x3F;
    unsigned mode = (op >> 3) & 7;
    if ((op & 0x01C0) == 0x01C0) return eaIn(ea, kControl) ? kOpLea : kOpIllegal;
    if ((op & 0x01C0) == 0x0180) return eaIn(ea, kData) ? kOpChk : kOpIllegal;
    if (op & 0x0100) return kOpIllegal;
    unsigned size = (op >> 6) & 3;
    switch ((op >> 9) & 7) {
    case 0:
        if (size == 3) return eaIn(ea, kDataAlterable) ? kOpMoveFromSr : kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpUnary : kOpIllegal;
    case 1:
        if (size == 3) return kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpUnary : kOpIllegal;
    case 2:
        if (size == 3) return eaIn(ea, kData) ? kOpMoveToCcr : kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpUnary : kOpIllegal;
    case 3:
        if (size == 3) return eaIn(ea, kData) ? kOpMoveToSr : kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpUnary : kOpIllegal;
    case 4:
        if (size == 0) return eaIn(ea, kDataAlterable) ? kOpNbcd : kOpIllegal;
        if (size == 1) {
            if (mode == 0) return kOpSwap;
            return eaIn(ea, kControl) ? kOpPea : kOpIllegal;
        }
        if (mode == 0) return kOpExt;
        return (eaIn(ea, kControlAlterable) || mode == 4) ? kOpMovemToMem : kOpIllegal;
    case 5:
        if (op == 0x4AFC) return kOpIllegal;
        if (size == 3) return eaIn(ea, kDataAlterable) ? kOpTas : kOpIllegal;
        return eaIn(ea, kDataAlterable) ? kOpTst : kOpIllegal;
    case 6:
        if (size < 2) return kOpIllegal;
        return (eaIn(ea, kControl) || mode == 3) ? kOpMovemToReg : kOpIllegal;
    default:
        break;
    }
    // 0x4E..
    if (size == 2) return eaIn(ea, kControl) ? kOpJsr : kOpIllegal;
    if (size == 3) return eaIn(ea, kControl) ? kOpJmp : kOpIllegal;
    if (size == 0) return kOpIllegal;
    switch ((op >> 3) & 7) {
    case 0:
    case 1: return kOpTrap;
    case 2: return kOpLink;
    case 3: return kOpUnlk;
    case 4:
    case 5: return kOpMoveUsp;
    case 6:
        switch (op & 7) {
        case 0: return kOpReset;
        case 1: return kOpNop;
        case 2: return kOpStop;
        case 3: return kOpRte;
        case 5: return kOpRts;
        case 6: return kOpTrapv;
        case 7: return kOpRtr;
        default: return kOpIllegal;
        }
    default: return kOpIllegal;
    }
}

Operation decodeGroup5(unsigned op) {
    unsigned ea = op & 0x3F;
    unsigned size = (op >> 6) & 3;
    if (size == 3) {
        if (((op >> 3) & 7) == 1) return kOpDbcc;
        return eaIn(ea, kDataAlterable) ? kOpScc : kOpIllegal;
    }
    return eaIn(ea, size == 0 ? kDataAlterable : kAlterable) ? kOpQuick : kOpIllegal;
}

// OR, SUB, CMP/EOR, AND, ADD and their neighbours in lines 8, 9, B, C, D.
Operation decodeArithmetic(unsigned op) {
    unsigned line = op >> 12;
    unsigned ea = op & 0x3F;
    unsigned mode = (op >> 3) & 7;
    unsigned opmode = (op >> 6) & 7;
    unsigned size = opmode & 3;
    if (size == 3) {
        if (line == 0x8 || line == 0xC) return eaIn(ea, kData) ? (line == 0x8 ? kOpDiv : kOpMul) : kOpIllegal;
        return eaIn(ea, kAll) ? kOpAddaSubaCmpa : kOpIllegal;
    }
    bool toMemory = (opmode & 4) != 0;
    if (!toMemory) {
        if (line == 0x8 || line == 0xC) return eaIn(ea, kData) ? kOpAluToReg : kOpIllegal;
        return eaIn(ea, size == 0 ? kData : kAll) ? kOpAluToReg : kOpIllegal;
    }
    if (line == 0xB) {
        if (mode == 1) return kOpCmpm;
        if (mode == 0) return kOpEorReg;
        return eaIn(ea, kDataAlterable) ? kOpAluToMem : kOpIllegal;
    }
    if (mode <= 1) {
        if (line == 0x9 || line == 0xD) return kOpExtended;
        if (size == 0) return kOpExtended;   // SBCD, ABCD
        if (line == 0xC) {
            unsigned exg = (op >> 3) & 0x1F;
            if (exg == 0x08 || exg == 0x09 || exg == 0x11) return kOpExg;
        }
        return kOpIllegal;
    }
    return eaIn(ea, kMemoryAlterable) ? kOpAluToMem : kOpIllegal;
}

Operation decodeShift(unsigned op) {
    if (((op >> 6) & 3) == 3) {
        if (op & 0x0800) return kOpIllegal;
        return eaIn(op & 0x3F, kMemoryAlterable) ? kOpShiftMem : kOpIllegal;
    }
    return kOpShiftReg;
}

Operation decode(unsigned op) {
    switch (op >> 12) {
    case 0x0: return decodeGroup0(op);
    case 0x1:
    case 0x2:
    case 0x3: return decodeMove(op);
    case 0x4: return decodeGroup4(op);
    case 0x5: return decodeGroup5(op);
    case 0x6: return ((op >> 8) & 0xF) == 1 ? kOpBsr : kOpBcc;
    case 0x7: return (op & 0x0100) ? kOpIllegal : kOpMoveq;
    case 0xA: return kOpLineA;
    case 0xE: return decodeShift(op);
    case 0xF: return kOpLineF;
    default: return decodeArithmetic(op);
    }
}

struct Table {
    std::array<Operation, 65536> entries{};
    Table() {
        for (unsigned op = 0; op < 65536; ++op) entries[op] = decode(op);
    }
};

}  // namespace

const Operation* operationTable() {
    static const Table table;
    return table.entries.data();
}

}  // namespace qira::m68k
