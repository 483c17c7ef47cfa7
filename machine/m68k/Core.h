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
//
// Timing contract: the core keeps a signed 64-bit cycle clock that only sync
// advances. Every bus access is preceded by a sync of all cycles spent since
// the last synchronisation plus the first 2 cycles of its 4-cycle bus cycle;
// the remaining 2 cycles and any idle cycles are synchronised before the next
// access or, at the latest, before reset() or execute() returns. The syncs of
// one call therefore add up exactly to the clock's advance, and an access
// issued at instruction cycle t sees the clock at start + t + 2. Long-word
// accesses are two word accesses in the 68000's order.
//
// An exception thrown by a hook propagates out of reset() or execute()
// unchanged; after such an abort the core is used again only after reset().

#include <array>
#include <cstdint>

namespace qira::m68k {

// Execution flags (bits 0-9 of CoreRegisters::flags).
enum CoreFlag : std::uint16_t {
    kFlagHalted = 1u << 0,          // double fault: the processor stopped until reset
    kFlagStopped = 1u << 1,         // STOP: waiting for an interrupt or trace
    kFlagTracePending = 1u << 2,    // a trace exception follows the current instruction
    kFlagInterruptCheck = 1u << 3,  // re-examine the interrupt input before the next instruction
};

// The whole register set, read and written for saved states. Fields that the
// plain 68000 does not have keep fixed values (see the core's documentation
// of each) so that they round-trip.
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
    std::uint8_t sampledLevel = 0;             // at most 7
    std::uint8_t inputLevel = 0;               // the interrupt level input, at most 7
    std::array<std::uint8_t, 2> functionCodeState{};  // at most 3 and 2
    std::uint8_t vectorMode = 0;               // 0 autovector
};

template <class Derived>
class Core {
public:
    // The reset sequence: supervisor mode, mask 7, trace off, SSP from long 0,
    // PC from long 4, then the two prefetch words; 34 cycles in all.
    void reset();

    // One instruction; a pending trace or interrupt exception is taken instead
    // of an instruction; a stopped or halted processor spends 2 cycles.
    void execute();

    // The interrupt level input (0-7) and the flag that makes the core
    // re-examine it before the next instruction. An interrupt is taken when
    // the level exceeds the mask, or when level 7 is presented (edge).
    void setInterruptLevel(int level);
    int interruptLevel() const;
    void requestInterruptCheck();

    std::int64_t clock() const { return clock_; }
    std::uint32_t instructionPc() const;
    std::uint16_t ird() const;
    bool halted() const;
    bool stopped() const;

    CoreRegisters registers() const;
    void setRegisters(const CoreRegisters& registers);

protected:
    Core() = default;
    ~Core() = default;

    // Default time hook; the subclass's sync calls it first.
    void sync(int cycles) { clock_ += cycles; }

    std::int64_t clock_ = 0;

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace qira::m68k
