#pragma once
// Our own 68000 core: the plain 68000 (no other model), cycle-exact, with the
// prefetch queue (IRD, IRC) modelled as on the processor.
//
// The core is a class template over the subclass that supplies its hooks
// (static dispatch: no virtual call per bus access). The subclass derives as
//     class Impl : public qira::m68k::Core<Impl> { ... };
// and provides, as accessible members (public, or friend Core<Impl>):
//     void sync(int cycles);                          // advance time; must call Core::sync(cycles)
//     std::uint8_t read8(std::uint32_t address);      // 24-bit address
//     std::uint16_t read16(std::uint32_t address);    // even address
//     void write8(std::uint32_t address, std::uint8_t value);
//     void write16(std::uint32_t address, std::uint16_t value);
//     int interruptAckWait(std::int64_t clock);       // wait cycles of an autovectored acknowledge
//     void onInterruptAcknowledge(int level);         // told the level being acknowledged
// The template definitions live in "machine/m68k/CoreImpl.h", which the
// subclass's source file includes once.
//
// Timing contract: the core keeps a signed 64-bit cycle clock that only sync
// advances. Every bus access is preceded by a sync of all cycles spent since
// the last synchronisation plus the first 2 cycles of its 4-cycle bus cycle;
// the remaining 2 cycles and any idle cycles are synchronised before the next
// access or, at the latest, before reset() or execute() returns. The syncs of
// one call therefore add up exactly to the clock's advance, and an access
// issued at instruction cycle t sees the clock at start + t + 2. Long-word
// accesses are two word accesses in the 68000's order. An access that faults
// with an address error (odd word address) is not issued to the hooks; its 4
// cycles pass as idle time.
//
// Interrupt entry (44 cycles plus the acknowledge wait): 6 idle cycles, the
// push of the low PC word, then the acknowledge cycle: the core synchronises
// up to its middle, synchronises interruptAckWait(clock) further cycles, calls
// onInterruptAcknowledge(level), and then enters supervisor mode with the
// mask set to the level; 4 idle cycles, the pushes of SR and the high PC word,
// the autovector (24 + level) read and the refill of the prefetch queue.
//
// An exception thrown by a hook propagates out of reset() or execute()
// unchanged; after such an abort the core is used again only after reset().

#include "machine/m68k/Decode.h"

#include <array>
#include <cstdint>

namespace qira::m68k {

// Execution flags (bits 0-9 of CoreRegisters::flags). Bits 3 and 5-9 are
// not used: the core never sets them, and a saved state's are kept as
// written.
enum CoreFlag : std::uint16_t {
    kFlagHalted = 1u << 0,          // double fault: the processor stopped until reset
    kFlagStopped = 1u << 1,         // STOP: waiting for an interrupt or trace
    kFlagTracePending = 1u << 2,    // a trace exception follows the current instruction
    kFlagLevel7Edge = 1u << 4,      // level 7 was presented and is not yet taken (edge of the NMI)
};

// The whole register set, read and written for saved states. Fields that the
// plain 68000 does not have are kept exactly as last written (reset clears
// them) so that they round-trip; the core never reads them:
// msp, control, readAhead, libraryState, functionCodeState and vectorMode
// (0, autovector: the only interrupt vector mode of this core).
struct CoreRegisters {
    std::array<std::uint32_t, 8> d{};
    std::array<std::uint32_t, 8> a{};   // a[7] is the active stack pointer
    std::uint32_t pc = 0;               // address of the next prefetch
    std::uint32_t instructionPc = 0;    // address of the current instruction
    std::uint32_t usp = 0;
    std::uint32_t ssp = 0;
    std::uint32_t msp = 0;                     // not on the 68000
    std::array<std::uint32_t, 5> control{};    // not on the 68000; [1] and [2] at most 7
    std::uint16_t sr = 0;                      // T1 15, S 13, mask 10-8, XNZVC 4-0
    std::uint16_t ird = 0;                     // opcode of the current instruction
    std::uint16_t irc = 0;                     // the prefetched next word
    std::array<std::uint16_t, 2> readAhead{};
    std::int64_t clock = 0;
    std::array<std::uint32_t, 3> libraryState{};
    std::uint16_t flags = 0;                   // CoreFlag bits 0-9
    std::uint8_t sampledLevel = 0;             // at most 7: the level examined at the last boundary
    std::uint8_t inputLevel = 0;               // the interrupt level input, at most 7
    std::array<std::uint8_t, 2> functionCodeState{};  // at most 3 and 2
    std::uint8_t vectorMode = 0;               // 0 autovector
};

// One bus cycle as a test harness sees it (see ObservesBusCycles).
struct BusCycle {
    enum Kind : std::uint8_t { Read, Write, ReadAddressError, WriteAddressError };
    Kind kind = Read;
    std::uint8_t functionCode = 0;  // 1 user data, 2 user program, 5 supervisor data, 6 supervisor program
    std::uint32_t address = 0;      // 24 bits, as issued (odd for a byte, or for an address error)
    bool upperStrobe = false;       // UDS: the byte at the even address
    bool lowerStrobe = false;       // LDS: the byte at the odd address
    std::int64_t clock = 0;         // the cycle clock 2 cycles into the bus cycle
    std::uint16_t data = 0;         // what a write drives (set for WriteAddressError only)
};

// A subclass that declares `static constexpr bool kObservesBusCycles = true`
// and provides `void observeBusCycle(const BusCycle&)` is told of every bus
// cycle just before its read or write hook, and of every cycle that an
// address error stops before it reaches the hooks. The console's adapter
// declares nothing and pays nothing for it.
template <class D>
concept ObservesBusCycles = requires { requires D::kObservesBusCycles; };

template <class Derived>
class Core {
public:
    // The reset sequence: supervisor mode, mask 7, trace off, SSP from long 0,
    // PC from long 4 (bit 0 of each cleared), then the two prefetch words; 34
    // cycles in all (10 idle cycles, then the six reads).
    void reset();

    // One instruction; a pending trace or interrupt exception is taken instead
    // of an instruction; a stopped or halted processor spends 2 cycles.
    void execute();

    // The interrupt level input (0-7), examined at every instruction
    // boundary: an interrupt is taken when the level exceeds the mask, or
    // when level 7 is presented (edge).
    void setInterruptLevel(int level);
    int interruptLevel() const { return inputLevel_; }

    std::int64_t clock() const { return clock_; }
    std::uint32_t instructionPc() const { return instructionPc_; }
    std::uint16_t ird() const { return ird_; }
    bool halted() const { return (flags_ & kFlagHalted) != 0; }
    bool stopped() const { return (flags_ & kFlagStopped) != 0; }

    CoreRegisters registers() const;
    void setRegisters(const CoreRegisters& registers);

protected:
    Core() = default;
    ~Core() = default;

    // Default time hook; the subclass's sync calls it first.
    void sync(int cycles) { clock_ += cycles; }

    std::int64_t clock_ = 0;

private:
    // Raised inside the core when an access faults; caught by execute().
    struct AddressErrorSignal {};

    Derived& self() { return static_cast<Derived&>(*this); }

    // Time and bus.
    void idle(int cycles) { pending_ += cycles; }
    void flush();
    std::uint16_t busRead16(std::uint32_t address, bool program);
    std::uint8_t busRead8(std::uint32_t address, bool program = false);
    void busWrite16(std::uint32_t address, std::uint16_t value);
    void busWrite8(std::uint32_t address, std::uint8_t value);
    // `value` is what a write would have driven.
    [[noreturn]] void addressError(std::uint32_t address, bool read, bool program, std::uint16_t value = 0);
    void observe(BusCycle::Kind kind, std::uint8_t functionCode, std::uint32_t address, bool word,
                 std::int64_t clock, std::uint16_t data = 0) {
        if constexpr (ObservesBusCycles<Derived>) {
            const bool odd = (address & 1) != 0;
            self().observeBusCycle(
                BusCycle{kind, functionCode, address & 0xFFFFFF, word || !odd, word || odd, clock, data});
        }
    }
    std::uint32_t read(int size, std::uint32_t address);
    void write(int size, std::uint32_t address, std::uint32_t value);
    void writeBack(int size, std::uint32_t address, std::uint32_t value);
    std::uint32_t readLong(std::uint32_t address);
    void writeLong(std::uint32_t address, std::uint32_t value);
    std::uint16_t fetchWord();         // IRC out, next word in
    std::uint32_t fetchLong();
    void prefetch();                   // IRD <- IRC, next word in
    void fillQueue();                  // two words from a new PC: np n np
    void jumpFill(std::uint32_t target);
    void push16(std::uint16_t value);
    void push32(std::uint32_t value);
    std::uint16_t pop16();
    std::uint32_t pop32();
    std::uint8_t programFc() const { return (sr_ & 0x2000) ? 6 : 2; }
    std::uint8_t dataFc() const { return (sr_ & 0x2000) ? 5 : 1; }

    // Status register.
    void setSr(std::uint16_t value);
    void setCcr(std::uint8_t value) { sr_ = static_cast<std::uint16_t>((sr_ & 0xFF00) | (value & 0x1F)); }
    bool condition(int code) const;
    void setLogicFlags(int size, std::uint32_t result);
    std::uint32_t add(int size, std::uint32_t s, std::uint32_t d, std::uint32_t x, bool extend);
    std::uint32_t sub(int size, std::uint32_t s, std::uint32_t d, std::uint32_t x, bool extend, bool setX);
    std::uint32_t bcdAdd(std::uint32_t s, std::uint32_t d);
    std::uint32_t bcdSubtract(std::uint32_t s, std::uint32_t d);
    void setBcdFlags(std::uint32_t r, bool carry, bool overflow);
    void setArithFlags(std::uint16_t f, int size, std::uint32_t r, bool extend);

    // Effective addresses.
    std::uint32_t indexed(std::uint32_t base);
    std::uint32_t address(int mode, int reg, int size, bool predecIdle = true);
    std::uint32_t readEa(int mode, int reg, int size);
    std::uint32_t readImmediate(int size);
    std::uint32_t regValue(int mode, int reg) const { return mode == 0 ? d_[reg] : a_[reg]; }
    void writeDataReg(int size, int reg, std::uint32_t value);

    // Exceptions.
    void exception(int vector, std::uint32_t pushedPc, int idleBefore);
    void exceptionFrame(std::uint16_t oldSr, int vector, std::uint32_t pushedPc, int idleBefore);
    void groupZero();
    void interrupt(int level);
    void trap(int vector, int idleBefore) { exception(vector, pc_ - 2, idleBefore); }
    void privilegeViolation();
    bool interruptPending() const;

    // Instruction handlers (one per decoded operation).
    void opIllegal();
    void opLineA();
    void opLineF();
    void opMove();
    void opMovea();
    void opMoveq();
    void opAluToReg();      // ADD/SUB/AND/OR/CMP <ea>,Dn
    void opAluToMem();      // ADD/SUB/AND/OR/EOR Dn,<ea>
    void opEorReg();        // EOR Dn,Dn
    void opAddaSubaCmpa();
    void opImmediate();     // ORI/ANDI/SUBI/ADDI/EORI/CMPI
    void opImmediateSr();   // ORI/ANDI/EORI to CCR and SR
    void opQuick();         // ADDQ/SUBQ
    void opExtended();      // ADDX/SUBX/ABCD/SBCD
    void opCmpm();
    void opUnary();         // NEGX/CLR/NEG/NOT
    void opTst();
    void opNbcd();
    void opTas();
    void opScc();
    void opDbcc();
    void opBcc();
    void opBsr();
    void opJmp();
    void opJsr();
    void opLea();
    void opPea();
    void opRts();
    void opRte();
    void opRtr();
    void opLink();
    void opUnlk();
    void opTrap();
    void opTrapv();
    void opChk();
    void opSwap();
    void opExt();
    void opExg();
    void opMoveFromSr();
    void opMoveToCcr();
    void opMoveToSr();
    void opMoveUsp();
    void opNop();
    void opReset();
    void opStop();
    void opMovemToMem();
    void opMovemToReg();
    void opMovep();
    void opBitDynamic();
    void opBitStatic();
    void bitOperation(std::uint32_t bit);
    void opShiftReg();
    void opShiftMem();
    void opMul();
    void opDiv();

    using Handler = void (Core::*)();
    static const Handler handlers_[];
    const Operation* operations_ = operationTable();

    std::array<std::uint32_t, 8> d_{};
    std::array<std::uint32_t, 8> a_{};
    std::uint32_t otherSp_ = 0;        // USP in supervisor mode, SSP in user mode
    std::uint32_t pc_ = 0;
    std::uint32_t instructionPc_ = 0;
    std::uint16_t sr_ = 0x2700;
    std::uint16_t ird_ = 0;
    std::uint16_t irc_ = 0;
    std::uint16_t flags_ = 0;
    std::uint8_t inputLevel_ = 0;
    std::uint8_t sampledLevel_ = 0;
    int pending_ = 0;                  // cycles spent and not yet synchronised

    // The fault being raised (address error bookkeeping).
    std::uint32_t faultAddress_ = 0;
    std::uint16_t faultStatus_ = 0;
    std::uint32_t faultPc_ = 0;
    std::uint16_t opcode_ = 0;         // IRD when the instruction began
    bool inGroupZero_ = false;
    bool traceAfter_ = false;          // the instruction began with T set

    // Saved-state fields the plain 68000 does not use (kept as written).
    std::uint32_t msp_ = 0;
    std::array<std::uint32_t, 5> control_{};
    std::array<std::uint16_t, 2> readAhead_{};
    std::array<std::uint32_t, 3> libraryState_{};
    std::array<std::uint8_t, 2> functionCodeState_{};
    std::uint8_t vectorMode_ = 0;
};

}  // namespace qira::m68k
