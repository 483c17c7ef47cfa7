#pragma once
// The console's 65C02 sound processor, one bus cycle per call of run().
//
// Every instruction is a short program of one-byte micro-operations in
// W65C02MicroOpTable; the interpreter runs micro-operations until one of
// them performs a bus access, which is one cycle. The variant is a CMOS
// 65C02 without RMB, SMB, BBR, BBS, WAI and STP (those opcodes are no-ops).
//
// Cycles go to a qira::cpu::W65C02Bus through a plain function pointer. By
// default it calls the bus's virtual performBusOperation; connectDirectBus()
// points it at a concrete bus type's own performBusOperation instead, so the
// cycle path makes no virtual call.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "machine/Interfaces.h"

namespace qira::cpu {

// Micro-operation codes. A program is a sequence of them ending with End.
namespace uop {
enum Code : std::uint8_t {
    FetchOpcode = 0,         // opcodeAddress = pc; opcode fetch of pc into operation; pc += 1
    FetchOperand = 1,        // read pc into operand, except after a one-cycle no-op
    Dispatch = 2,            // continue with the program of operation
    End = 3,                 // choose reset, NMI, IRQ or the next fetch
    IncPushPcHigh = 4,       // pc += 1, push pc high
    PushPcLow = 5,
    PushPcHigh = 6,
    PushA = 7,
    PushX = 8,
    PushY = 9,
    PushOperand = 10,
    EnterInterrupt = 11,     // I set, D cleared
    VectorIrq = 12,          // nextAddress = 0xFFFE
    VectorNmi = 13,          // 0xFFFA
    VectorReset = 14,        // 0xFFFC
    ReadVectorLow = 15,
    ReadVectorHigh = 16,
    DummyReadStack = 17,
    DummyReadPc = 18,
    PullPcLow = 19,
    PullPcHigh = 20,
    PullA = 21,
    PullX = 22,
    PullY = 23,
    PullOperand = 24,
    SuppressedPush = 25,     // dummy read of the stack, s -= 1
    DummyReadPcInc = 26,     // dummy read of pc, pc += 1
    IncDummyReadStack = 27,  // pc += 1, dummy read of the stack
    Jump = 28,               // read pc + 1 into pc high, pc low = operand
    Call = 29,               // read pc into pc high, pc low = operand
    AbsoluteIndirect = 30,   // address low = operand; pc += 1; read pc into address high
    ReadTargetLow = 31,
    ReadTargetHighInPage = 32,
    ReadTargetHighFixed = 33,
    ReadTargetHighNext = 34,
    Absolute = 35,           // address low = operand; read pc + 1 into address high; pc += 2
    ZeroPage = 36,           // pc += 1; address = operand
    ZeroPageX = 37,          // pc += 1; address = (operand + x) & 0xFF; dummy read of operand
    ZeroPageY = 38,
    IndexXMaybe = 39,        // index; dummy read of pc - 1 only on a page change
    IndexYMaybe = 40,
    TakeIndexed = 41,        // address = nextAddress
    IndexXAlways = 42,       // index; always a dummy read of pc - 1
    IndexYAlways = 43,
    IncPc = 44,
    ReadAddress = 45,        // read address into operand
    WriteAddress = 46,       // write operand to address
    IndirectLow = 47,        // pc += 1; read zero page at operand into address low
    IndirectXLow = 48,       // operand = operand + x; read zero page at operand into address low
    IndirectHigh = 49,       // operand += 1; read zero page at operand into address high
    ReadPcAlways = 50,       // read pc into operand (interrupt and reset sequences)
    ImmediateAdc = 51,       // pc += 1; address = the decimal extra cycle's address of ADC #
    IndirectZeroLow = 52,    // read zero page at operand into address low
    Ora = 53,
    And = 54,
    Eor = 55,
    ImmediateSbc = 56,       // pc += 1; address = the decimal extra cycle's address of SBC #
    Adc = 57,
    Sbc = 58,
    Cmp = 59,
    Cpx = 60,
    Cpy = 61,
    Bit = 62,
    BitImmediate = 63,
    Lda = 64,
    Ldx = 65,
    Ldy = 66,
    OperandToA = 68,
    StoreA = 69,
    StoreX = 70,
    StoreY = 71,
    StoreZero = 72,
    Asl = 78,
    Rol = 80,
    Lsr = 82,
    Ror = 85,
    Clc = 87,
    Cli = 88,
    Clv = 89,
    Cld = 90,
    Sec = 91,
    Sei = 92,
    Sed = 93,
    Trb = 96,
    Tsb = 97,
    IncOperand = 98,
    DecOperand = 99,
    Inx = 100,
    Dex = 101,
    Iny = 102,
    Dey = 103,
    IncA = 104,
    DecA = 105,
    Bpl = 106,
    Bmi = 107,
    Bvc = 108,
    Bvs = 109,
    Bcc = 110,
    Bcs = 111,
    Bne = 112,
    Beq = 113,
    Bra = 114,
    Txa = 116,
    Tya = 117,
    Txs = 118,
    Tay = 119,
    Tax = 120,
    Tsx = 121,
    BranchTarget = 129,      // the taken branch's last step
    FlagsFromOperand = 132,
    FlagsToOperandBreak = 133,
    FlagsToOperand = 134,
    FlagsFromA = 135,
    FlagsFromX = 136,
    FlagsFromY = 137,
};
}  // namespace uop

struct W65C02MicroOpTable {
    static constexpr int kPrograms = 263;
    static constexpr int kSteps = 12;
    static constexpr std::uint16_t kFetch = 256;
    static constexpr std::uint16_t kReset = 257;
    static constexpr std::uint16_t kIrq = 258;
    static constexpr std::uint16_t kNmi = 259;
    static constexpr std::uint16_t kTakenBranch = 260;
    // 261 and 262 belong to the bit-branch instructions this variant lacks;
    // they only end, and no program ever continues with them.
    std::array<std::array<std::uint8_t, kSteps>, kPrograms> programs{};
};

inline bool operator==(const W65C02BusOperation& l, const W65C02BusOperation& r) {
    return l.type == r.type && l.address == r.address && l.value == r.value && l.cycle == r.cycle;
}

// The programs as the core's table holds them after a build.
const W65C02MicroOpTable& w65c02ProgramTable();

// Bits of W65C02Core's requests byte.
enum W65C02Request : std::uint8_t {
    kRequestResetLine = 0x80,
    kRequestPowerOn = 0x10,
    kRequestNmi = 0x20,
    kRequestIrq = 0x04,
};

// The core's state one cycle after an opcode fetch, taken and applied by the
// scheduler's checkpoints.
struct W65C02BoundaryRecord {
    std::uint16_t pc = 0;
    std::uint16_t opcodeAddress = 0;
    std::uint8_t s = 0;
    std::uint8_t flags = 0;  // as pushed, bits 4 and 5 set
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    W65C02BusOperation lastOperation{};
    std::uint64_t cycleCount = 0;
    std::uint16_t address = 0;
    std::uint16_t nextAddress = 0;
    std::uint16_t busAddress = 0;
    std::uint8_t operation = 0;
    std::uint8_t operand = 0;
    std::uint8_t requests = 0;
    std::uint8_t irqLevel = 0;
    std::uint8_t irqLatch = 0;
    std::uint8_t scratch = 0;
    std::uint8_t nmiLine = 0;
    std::uint8_t reserved = 0;
    bool operator==(const W65C02BoundaryRecord&) const = default;
};

// The saved state, field for field in the order the state file stores it.
struct W65C02State {
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint16_t kNoProgram = 0xFFFF;  // at an instruction boundary
    std::uint16_t version = kVersion;
    std::uint16_t pc = 0;
    std::uint16_t opcodeAddress = 0;
    std::uint8_t s = 0;
    std::uint8_t flags = 0;
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t lastOperationValid = 0;
    W65C02BusOperation lastOperation{};  // stored only when lastOperationValid is 1
    std::uint64_t cycleCount = 0;
    std::uint16_t address = 0;
    std::uint16_t nextAddress = 0;
    std::uint16_t busAddress = 0;
    std::uint16_t program = kNoProgram;
    std::uint8_t step = 0;
    std::uint8_t operation = 0;
    std::uint8_t operand = 0;
    std::uint8_t requests = 0;
    std::uint8_t irqLevel = 0;
    std::uint8_t irqLatch = 0;
    std::uint8_t scratch = 0;
    std::uint8_t halt = 0;
    std::array<std::uint8_t, 2> reserved{};
    std::uint8_t wait = 0;
    std::uint8_t stop = 0;
    std::uint8_t nmiLine = 0;
    std::uint8_t reservedLast = 0;
    std::uint8_t valid = 0;
    bool operator==(const W65C02State&) const = default;
};

class W65C02Core {
public:
    using BusFunction = std::uint8_t (*)(void* context, const W65C02BusOperation& operation);

    explicit W65C02Core(W65C02Bus& bus);
    W65C02Core(const W65C02Core&) = delete;
    W65C02Core& operator=(const W65C02Core&) = delete;

    // Performs one bus cycle; answers the cycles performed (0 when the core
    // is not running).
    int run() {
        if (!isRunning()) return 0;
        const std::uint64_t before = cycleCount_;
        cycle();
        return static_cast<int>(cycleCount_ - before);
    }

    // Starts the reset program at once, dropping every pending request.
    void resetNow();
    // The inputs as levels: only a change does anything (the scheduler sets
    // both at every sound-clock edge).
    void setResetLine(std::uint8_t bit) {
        if (resetLineState_ != (bit ? 1 : 0)) changeResetLine(bit ? 1 : 0);
    }
    void setIrqLine(std::uint8_t bit) {
        if (irqLineState_ != (bit ? 1 : 0)) changeIrqLine(bit ? 1 : 0);
    }
    // An NMI request for the next instruction end; the line stays raised
    // until releaseNmiLine().
    void raiseNmi();
    void releaseNmiLine() { nmiLine_ = 0; }

    // True exactly one cycle after an opcode fetch (the instruction's first
    // cycle after its fetch is next).
    bool atInstructionBoundary() const;
    std::optional<W65C02BoundaryRecord> exportBoundaryRecord() const;
    // The same record written straight into `out` (emptied on a refusal).
    bool exportBoundaryRecord(std::optional<W65C02BoundaryRecord>& out) const;
    // The same into a plain record (its contents unspecified on a refusal).
    bool exportBoundaryRecord(W65C02BoundaryRecord& out) const;
    bool importBoundaryRecord(const W65C02BoundaryRecord& record);
    bool applyBoundaryRecord(const W65C02BoundaryRecord& record);

    std::optional<W65C02State> captureState() const;
    bool restoreState(const W65C02State& state);
    // The checks restoreState applies before it touches anything.
    static bool isRestorable(const W65C02State& state);

    // Sends every cycle straight to Bus::performBusOperation (no virtual
    // dispatch). `bus` must be the bus the core was created on.
    template <class Bus>
    void connectDirectBus(Bus& bus) {
        busContext_ = &bus;
        busFunction_ = [](void* context, const W65C02BusOperation& operation) -> std::uint8_t {
            return static_cast<Bus*>(context)->Bus::performBusOperation(operation);
        };
        directBus_ = true;
    }
    bool hasDirectBus() const { return directBus_; }

    // Rebuilds the micro-operation table and puts every field back to its
    // power-on value (registers X 0x80, everything else 0, power-on request).
    void reinitialize();

    bool isRunning() const { return valid_ == 1 && halt_ == 0; }
    std::uint64_t cycleCount() const { return cycleCount_; }
    bool lastOperationValid() const { return lastOperationValid_ != 0; }
    const W65C02BusOperation& lastOperation() const { return lastOperation_; }
    std::uint8_t irqLevel() const { return irqLevel_; }
    std::uint8_t requests() const { return requests_; }
    std::uint8_t nmiLine() const { return nmiLine_; }
    const W65C02MicroOpTable& table() const { return table_; }

    // Registers as the program sees them.
    std::uint16_t pc() const { return pc_; }
    std::uint8_t a() const { return a_; }
    std::uint8_t x() const { return x_; }
    std::uint8_t y() const { return y_; }
    std::uint8_t s() const { return s_; }
    std::uint8_t flags() const;  // N V 1 B D I Z C as PHP pushes them (bits 4 and 5 set)
    // Loads the registers and drops every pending request, so that the next
    // cycle fetches the opcode at pc (test programs and tools start here).
    void loadRegistersAtBoundary(std::uint16_t pc, std::uint8_t a, std::uint8_t x, std::uint8_t y, std::uint8_t s,
                                 std::uint8_t flags);

    friend void buildW65C02MicroOpTable(W65C02Core& core);

private:
    std::uint8_t access(std::uint8_t type, std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address) { return access(W65C02BusOperation::Read, address, 0); }
    void write(std::uint16_t address, std::uint8_t value) { access(W65C02BusOperation::Write, address, value); }
    void pushByte(std::uint8_t value);
    std::uint8_t pullByte();
    void cycle();
    const std::uint8_t* nextProgram();
    void setNZ(std::uint8_t value) { negativeResult_ = value; zeroResult_ = value; }
    void loadFlags(std::uint8_t flags);
    std::uint8_t flagsByte(std::uint8_t breakBit) const;
    template <class Record>
    void storeCommon(Record& record) const;
    template <class Record>
    void loadCommon(const Record& record);
    void addWithCarry();
    void subtractWithBorrow();
    bool branch(bool taken);
    const std::uint8_t* positionOf(std::uint16_t program, std::uint8_t step) const {
        return &table_.programs[program][step];
    }

    void* busContext_;
    BusFunction busFunction_;
    bool directBus_ = false;

    W65C02MicroOpTable table_;
    const std::uint8_t* position_ = nullptr;  // next micro-operation; none at a boundary

    W65C02BusOperation lastOperation_{};
    std::uint8_t lastOperationValid_ = 0;
    std::uint64_t cycleCount_ = 0;
    std::uint8_t valid_ = 0;

    std::uint16_t pc_ = 0;
    std::uint16_t opcodeAddress_ = 0;
    std::uint8_t a_ = 0, x_ = 0, y_ = 0, s_ = 0;
    std::uint8_t negativeResult_ = 0, zeroResult_ = 0, carry_ = 0, decimal_ = 0, overflow_ = 0;
    std::uint8_t inverseInterrupt_ = 0;
    std::uint8_t operation_ = 0, operand_ = 0;
    std::uint16_t address_ = 0, nextAddress_ = 0, busAddress_ = 0;
    std::uint8_t scratch_ = 0;
    std::uint8_t requests_ = 0;
    std::uint8_t irqLevel_ = 0, irqLatch_ = 0;
    std::uint8_t nmiLine_ = 0;
    // Only a saved state sets the halt flag; a reset clears it. (This 65C02
    // has no WAI or STP, so a saved state never waits or stops.)
    std::uint8_t halt_ = 0;
    std::uint8_t reserved_ = 0;
    void changeResetLine(std::int8_t state);
    void changeIrqLine(std::int8_t state);
    // Last values given to setResetLine and setIrqLine; -1 while unknown.
    std::int8_t resetLineState_ = -1;
    std::int8_t irqLineState_ = -1;
};

// Fills the core's micro-operation table and resets its fields to their
// power-on values.
void buildW65C02MicroOpTable(W65C02Core& core);

std::unique_ptr<W65C02Core> createW65C02Core(W65C02Bus& bus);

}  // namespace qira::cpu
