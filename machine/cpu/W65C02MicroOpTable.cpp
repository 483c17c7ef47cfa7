// The 65C02's instruction programs, cycle by cycle. Program numbers and
// steps are part of the saved state, so their layout never changes.
#include <initializer_list>

#include "machine/cpu/W65C02Core.h"

namespace qira::cpu {

namespace {

using namespace uop;

class TableBuilder {
public:
    constexpr explicit TableBuilder(W65C02MicroOpTable& table) : table_(table) {}

    // Every slot after the program's codes holds End, so a program can
    // never run into an unused slot.
    constexpr void put(int program, std::initializer_list<std::uint8_t> codes) {
        auto& slots = table_.programs[static_cast<std::size_t>(program)];
        std::size_t i = 0;
        for (std::uint8_t code : codes) {
            slots[i++] = code;
        }
        for (; i < slots.size(); ++i) {
            slots[i] = End;
        }
    }

    // ORA, AND, EOR, ADC, LDA, CMP, SBC: the nine addressing modes of the
    // group whose opcodes end in binary 01, plus (zero page) at xxx1 0010.
    constexpr void readGroup(int base, std::uint8_t op, std::uint8_t immediate) {
        put(base + 0x00, {IndirectLow, IndirectXLow, IndirectHigh, ReadAddress, op});
        put(base + 0x04, {ZeroPage, ReadAddress, op});
        put(base + 0x08, {immediate, op});
        put(base + 0x0C, {Absolute, ReadAddress, op});
        put(base + 0x10, {IndirectLow, IndirectHigh, IndexYMaybe, TakeIndexed, ReadAddress, op});
        put(base + 0x14, {ZeroPageX, ReadAddress, op});
        put(base + 0x18, {Absolute, IndexYMaybe, TakeIndexed, ReadAddress, op});
        put(base + 0x1C, {Absolute, IndexXMaybe, TakeIndexed, ReadAddress, op});
        put(base + 0x11, {ZeroPage, IndirectZeroLow, IndirectHigh, ReadAddress, op});
    }

    // ASL, ROL, LSR, ROR, DEC, INC on memory; `indexedFix` is the index step
    // of the absolute,X form (the shifts skip it without a page change).
    constexpr void modifyGroup(int base, std::uint8_t op, std::uint8_t indexedFix) {
        put(base + 0x06, {ZeroPage, ReadAddress, ReadAddress, op, WriteAddress});
        put(base + 0x0E, {Absolute, ReadAddress, ReadAddress, op, WriteAddress});
        put(base + 0x16, {ZeroPageX, ReadAddress, ReadAddress, op, WriteAddress});
        put(base + 0x1E, {Absolute, indexedFix, TakeIndexed, ReadAddress, ReadAddress, op, WriteAddress});
    }

    constexpr void readZeroAbsolute(int zeroPage, int absolute, std::uint8_t op) {
        put(zeroPage, {ZeroPage, ReadAddress, op});
        put(absolute, {Absolute, ReadAddress, op});
    }

    constexpr void storeZeroAbsolute(int zeroPage, int absolute, std::uint8_t store) {
        put(zeroPage, {ZeroPage, store, WriteAddress});
        put(absolute, {Absolute, store, WriteAddress});
    }

private:
    W65C02MicroOpTable& table_;
};

constexpr W65C02MicroOpTable makeTable() {
    W65C02MicroOpTable table{};
    TableBuilder b(table);
    // Everything starts as the empty program (the one- and two-cycle no-ops).
    for (int program = 0; program < W65C02MicroOpTable::kPrograms; ++program) {
        b.put(program, {});
    }

    b.readGroup(0x01, Ora, IncPc);
    b.readGroup(0x21, And, IncPc);
    b.readGroup(0x41, Eor, IncPc);
    b.readGroup(0x61, Adc, ImmediateAdc);
    b.readGroup(0xA1, Lda, IncPc);
    b.readGroup(0xC1, Cmp, IncPc);
    b.readGroup(0xE1, Sbc, ImmediateSbc);

    // STA: the read group's modes with a store, and BIT # where STA # would be.
    b.put(0x81, {IndirectLow, IndirectXLow, IndirectHigh, StoreA, WriteAddress});
    b.storeZeroAbsolute(0x85, 0x8D, StoreA);
    b.put(0x91, {IndirectLow, IndirectHigh, IndexYAlways, TakeIndexed, StoreA, WriteAddress});
    b.put(0x95, {ZeroPageX, StoreA, WriteAddress});
    b.put(0x99, {Absolute, IndexYAlways, TakeIndexed, StoreA, WriteAddress});
    b.put(0x9D, {Absolute, IndexXAlways, TakeIndexed, StoreA, WriteAddress});
    b.put(0x92, {ZeroPage, IndirectZeroLow, IndirectHigh, StoreA, WriteAddress});

    b.modifyGroup(0x00, Asl, IndexXMaybe);
    b.modifyGroup(0x20, Rol, IndexXMaybe);
    b.modifyGroup(0x40, Lsr, IndexXMaybe);
    b.modifyGroup(0x60, Ror, IndexXMaybe);
    b.modifyGroup(0xC0, DecOperand, IndexXAlways);
    b.modifyGroup(0xE0, IncOperand, IndexXAlways);
    b.put(0x0A, {StoreA, Asl, OperandToA});
    b.put(0x2A, {StoreA, Rol, OperandToA});
    b.put(0x4A, {StoreA, Lsr, OperandToA});
    b.put(0x6A, {StoreA, Ror, OperandToA});
    b.put(0x1A, {IncA});
    b.put(0x3A, {DecA});

    // Test and set or reset bits.
    b.put(0x04, {ZeroPage, ReadAddress, ReadAddress, Tsb, WriteAddress});
    b.put(0x0C, {Absolute, ReadAddress, ReadAddress, Tsb, WriteAddress});
    b.put(0x14, {ZeroPage, ReadAddress, ReadAddress, Trb, WriteAddress});
    b.put(0x1C, {Absolute, ReadAddress, ReadAddress, Trb, WriteAddress});

    // Index register loads, stores and compares.
    b.put(0xA2, {IncPc, Ldx});
    b.readZeroAbsolute(0xA6, 0xAE, Ldx);
    b.put(0xB6, {ZeroPageY, ReadAddress, Ldx});
    b.put(0xBE, {Absolute, IndexYMaybe, TakeIndexed, ReadAddress, Ldx});
    b.put(0xA0, {IncPc, Ldy});
    b.readZeroAbsolute(0xA4, 0xAC, Ldy);
    b.put(0xB4, {ZeroPageX, ReadAddress, Ldy});
    b.put(0xBC, {Absolute, IndexXMaybe, TakeIndexed, ReadAddress, Ldy});
    b.storeZeroAbsolute(0x86, 0x8E, StoreX);
    b.put(0x96, {ZeroPageY, StoreX, WriteAddress});
    b.storeZeroAbsolute(0x84, 0x8C, StoreY);
    b.put(0x94, {ZeroPageX, StoreY, WriteAddress});
    b.storeZeroAbsolute(0x64, 0x9C, StoreZero);
    b.put(0x74, {ZeroPageX, StoreZero, WriteAddress});
    b.put(0x9E, {Absolute, IndexXAlways, TakeIndexed, StoreZero, WriteAddress});
    b.put(0xE0, {IncPc, Cpx});
    b.readZeroAbsolute(0xE4, 0xEC, Cpx);
    b.put(0xC0, {IncPc, Cpy});
    b.readZeroAbsolute(0xC4, 0xCC, Cpy);

    // BIT.
    b.readZeroAbsolute(0x24, 0x2C, Bit);
    b.put(0x34, {ZeroPageX, ReadAddress, Bit});
    b.put(0x3C, {Absolute, IndexXMaybe, TakeIndexed, ReadAddress, Bit});
    b.put(0x89, {IncPc, BitImmediate});

    // Implied operations.
    constexpr std::uint8_t implied[][2] = {
        {0x18, Clc}, {0x38, Sec}, {0x58, Cli}, {0x78, Sei}, {0xB8, Clv}, {0xD8, Cld}, {0xF8, Sed},
        {0xE8, Inx}, {0xCA, Dex}, {0xC8, Iny}, {0x88, Dey}, {0x8A, Txa}, {0x98, Tya}, {0x9A, Txs},
        {0xA8, Tay}, {0xAA, Tax}, {0xBA, Tsx},
    };
    for (const auto& entry : implied) {
        b.put(entry[0], {entry[1]});
    }

    // Branches.
    constexpr std::uint8_t branches[][2] = {
        {0x10, Bpl}, {0x30, Bmi}, {0x50, Bvc}, {0x70, Bvs}, {0x90, Bcc},
        {0xB0, Bcs}, {0xD0, Bne}, {0xF0, Beq}, {0x80, Bra},
    };
    for (const auto& entry : branches) {
        b.put(entry[0], {entry[1]});
    }

    // Stack, jumps, calls and returns.
    b.put(0x48, {PushA});
    b.put(0xDA, {PushX});
    b.put(0x5A, {PushY});
    b.put(0x08, {FlagsToOperandBreak, PushOperand});
    b.put(0x68, {DummyReadStack, PullA, FlagsFromA});
    b.put(0xFA, {DummyReadStack, PullX, FlagsFromX});
    b.put(0x7A, {DummyReadStack, PullY, FlagsFromY});
    b.put(0x28, {DummyReadStack, PullOperand, FlagsFromOperand});
    b.put(0x00, {IncPushPcHigh, PushPcLow, VectorIrq, FlagsToOperandBreak, PushOperand, EnterInterrupt,
                 ReadVectorLow, ReadVectorHigh});
    b.put(0x20, {IncDummyReadStack, PushPcHigh, PushPcLow, Call});
    b.put(0x60, {DummyReadStack, PullPcLow, PullPcHigh, DummyReadPcInc});
    b.put(0x40, {DummyReadStack, PullOperand, FlagsFromOperand, PullPcLow, PullPcHigh});
    b.put(0x4C, {Jump});
    b.put(0x6C, {AbsoluteIndirect, ReadTargetLow, ReadTargetHighInPage, ReadTargetHighFixed});
    b.put(0x7C, {AbsoluteIndirect, IndexXAlways, TakeIndexed, ReadTargetLow, ReadTargetHighNext});

    // Undefined opcodes that read operands and do nothing else.
    for (int opcode : {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2}) {
        b.put(opcode, {IncPc});
    }
    b.put(0x44, {ZeroPage, ReadAddress});
    for (int opcode : {0x54, 0xD4, 0xF4}) {
        b.put(opcode, {ZeroPageX, ReadAddress});
    }
    for (int opcode : {0x5C, 0xDC, 0xFC}) {
        b.put(opcode, {Absolute, IndexXMaybe, TakeIndexed, ReadAddress});
    }

    b.put(W65C02MicroOpTable::kFetch, {FetchOpcode, FetchOperand, Dispatch});
    b.put(W65C02MicroOpTable::kReset, {ReadPcAlways, ReadPcAlways, SuppressedPush, SuppressedPush, VectorReset,
                                       SuppressedPush, EnterInterrupt, ReadVectorLow, ReadVectorHigh});
    b.put(W65C02MicroOpTable::kIrq, {ReadPcAlways, ReadPcAlways, PushPcHigh, PushPcLow, VectorIrq, FlagsToOperand,
                                     PushOperand, EnterInterrupt, ReadVectorLow, ReadVectorHigh});
    b.put(W65C02MicroOpTable::kNmi, {ReadPcAlways, ReadPcAlways, PushPcHigh, PushPcLow, VectorNmi, FlagsToOperand,
                                     PushOperand, EnterInterrupt, ReadVectorLow, ReadVectorHigh});
    b.put(W65C02MicroOpTable::kTakenBranch, {DummyReadPc, BranchTarget});
    return table;
}

}  // namespace

const W65C02MicroOpTable& w65c02ProgramTable() {
    static constexpr W65C02MicroOpTable kTable = makeTable();
    return kTable;
}

}  // namespace qira::cpu
