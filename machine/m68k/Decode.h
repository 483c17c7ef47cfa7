#pragma once
// The 68000 opcode map: every 16-bit opcode to the operation that executes it
// (built once; illegal encodings map to kOpIllegal, line 1010 and 1111 to
// their own operations).

#include <cstdint>

namespace qira::m68k {

enum Operation : std::uint8_t {
    kOpIllegal,
    kOpLineA,
    kOpLineF,
    kOpMove,
    kOpMovea,
    kOpMoveq,
    kOpAluToReg,
    kOpAluToMem,
    kOpEorReg,
    kOpAddaSubaCmpa,
    kOpImmediate,
    kOpImmediateSr,
    kOpQuick,
    kOpExtended,
    kOpCmpm,
    kOpUnary,
    kOpTst,
    kOpNbcd,
    kOpTas,
    kOpScc,
    kOpDbcc,
    kOpBcc,
    kOpBsr,
    kOpJmp,
    kOpJsr,
    kOpLea,
    kOpPea,
    kOpRts,
    kOpRte,
    kOpRtr,
    kOpLink,
    kOpUnlk,
    kOpTrap,
    kOpTrapv,
    kOpChk,
    kOpSwap,
    kOpExt,
    kOpExg,
    kOpMoveFromSr,
    kOpMoveToCcr,
    kOpMoveToSr,
    kOpMoveUsp,
    kOpNop,
    kOpReset,
    kOpStop,
    kOpMovemToMem,
    kOpMovemToReg,
    kOpMovep,
    kOpBitDynamic,
    kOpBitStatic,
    kOpShiftReg,
    kOpShiftMem,
    kOpMul,
    kOpDiv,
    kOperationCount
};

// The operation of every opcode (65,536 entries).
const Operation* operationTable();

}  // namespace qira::m68k
