/*
 * Builds the adapter's Impl on top of the core. When the bus and sink are exactly the console's
 * SystemBus and MachineSession, Impl calls them directly and holds reported cycles back until
 * sendSync hands them over in one request. Failed syncs, bus faults and out-of-range acknowledge
 * answers each throw a private abort type. runCatching turns these into an AbortKind for
 * resetCatching and executeCatching. The saved-state pair copies registers, the level-7 latch and
 * ready between the core and M68000State, and restore checks every field before writing any.
 */
#include "machine/cpu/MoiraM68000.h"

#include "machine/MachineSession.h"
#include "machine/SystemBus.h"
#include "machine/m68k/CoreImpl.h"

// Every member of the core for this adapter is made here, so that other
// files may call the core's operations through the adapter's Impl.
template class qira::m68k::Core<qira::cpu::MoiraM68000::Impl>;

namespace qira::cpu {

namespace {

// The three ways a hook leaves the core. Only the session's reset and step
// catch them (through resetCatching and executeCatching).
struct SyncCallbackAbort {};
struct InterruptCallbackAbort {};
struct BusCallbackAbort {};

}  // namespace

MoiraM68000::MoiraM68000(core::AddressBus& bus, MoiraM68000SyncSink* syncSink,
                         MoiraM68000InterruptAcknowledgeSink* acknowledgeSink)
    : impl_(std::make_unique<Impl>(bus, syncSink, acknowledgeSink)) {}

MoiraM68000::~MoiraM68000() = default;

void resetMoiraImpl(MoiraM68000& holder) { holder.impl_.reset(); }

// Cycles are held back only when both casts succeed; with any other bus or sink, each sync is sent
// at once.
MoiraM68000::Impl::Impl(core::AddressBus& addressBus, MoiraM68000SyncSink* sink,
                        MoiraM68000InterruptAcknowledgeSink* acknowledge)
    : bus(&addressBus),
      systemBus(dynamic_cast<hardware::SystemBus*>(&addressBus)),
      syncSink(sink),
      session(dynamic_cast<session::MachineSession*>(sink)),
      acknowledgeSink(acknowledge),
      holdsSyncs_(systemBus != nullptr && session != nullptr) {}

// The core's sync runs first so clock_ already includes these cycles when sendSync builds its
// request; with no sink nothing is held, so flushSync never sends.
void MoiraM68000::Impl::sync(int cycles) {
    m68k::Core<Impl>::sync(cycles);
    if (syncSink == nullptr) return;
    heldCycles_ += cycles;
    if (!holdsSyncs_) sendSync();
}

void MoiraM68000::Impl::sendSync() {
    // The request gives the start, length and end of the held span: with 12 cycles held and clock_
    // at 100 it is {88, 12, 100}.
    const SyncRequest request{clock_ - heldCycles_, heldCycles_, clock_};
    heldCycles_ = 0;
    // SystemBus and MachineSession are final: these calls are direct.
    const SyncAnswer answer = session != nullptr ? session->onCpuSync(request) : syncSink->onCpuSync(request);
    if (answer.abort != 0) {
        // Only the first sync abort is kept until clearAbortRecords empties the records.
        if (!syncAbort.seen) syncAbort = {true, request, answer.code};
        throw SyncCallbackAbort{};
    }
}

void MoiraM68000::Impl::recordBusFault(std::uint8_t code, std::uint32_t address, std::uint8_t width, bool isWrite) {
    busFault = {true, code, address, width, static_cast<std::uint8_t>(isWrite ? 1 : 0)};
    throw BusCallbackAbort{};
}

int MoiraM68000::Impl::interruptAckWait(std::int64_t clock) {
    // The wait for the next E-clock phase of an autovectored acknowledge.
    const int r = static_cast<int>(((clock % 10) + 10) % 10);
    return r < 7 ? 11 - r : 21 - r;
}

void MoiraM68000::Impl::onInterruptAcknowledge(int level) {
    // The session must see every cycle up to the acknowledge before it answers.
    flushSync();
    if (acknowledgeSink != nullptr) {
        const int answer = acknowledgeSink->acknowledgeInterrupt(level);
        // A bad answer aborts before the latch or currentLevel change.
        if (answer < 0 || answer > 7) {
            if (!interruptAbort.seen) interruptAbort = {true, level, answer};
            throw InterruptCallbackAbort{};
        }
        // Acknowledging level 7 releases the latch, so presentLevel below shows the answered level
        // instead of 7.
        if (level == 7) level7Latch = false;
        currentLevel = answer;
    } else if (level == 7) {
        level7Latch = false;
    }
    presentLevel(currentLevel);
}

void MoiraM68000::Impl::presentLevel(int level) {
    const int input = level7Latch ? 7 : level;
    // setInterruptLevel is called only on a change of the input.
    if (input != interruptLevel()) setInterruptLevel(input);
}

namespace {

template <class Operation>
AbortKind runCatching(Operation&& operation) {
    try {
        operation();
    } catch (const BusCallbackAbort&) {
        return AbortKind::Bus;
    } catch (const InterruptCallbackAbort&) {
        return AbortKind::Interrupt;
    } catch (const SyncCallbackAbort&) {
        return AbortKind::Sync;
    } catch (...) {
        // Any exception other than the three aborts maps to Other.
        return AbortKind::Other;
    }
    return AbortKind::None;
}

}  // namespace

AbortKind MoiraM68000::Impl::resetCatching() {
    return runCatching([this] {
        reset();
        // The final flush hands over cycles still held at the end; if the session rejects them,
        // that too returns Sync.
        flushSync();
    });
}

AbortKind MoiraM68000::Impl::executeCatching() {
    return runCatching([this] {
        execute();
        flushSync();
    });
}

// ---- Saved state -----------------------------------------------------------

M68000State capture68000State(const MoiraM68000& holder) {
    const MoiraM68000::Impl& impl = holder.impl();
    const m68k::CoreRegisters r = impl.registers();
    M68000State state;
    for (int i = 0; i < 8; ++i) {
        state.d[i] = r.d[i];
        state.a[i] = r.a[i];
    }
    state.pc = r.pc;
    state.instructionPc = r.instructionPc;
    state.usp = r.usp;
    state.ssp = r.ssp;
    state.msp = r.msp;
    for (int i = 0; i < 5; ++i) state.control[i] = r.control[i];
    state.sr = r.sr;
    state.ird = r.ird;
    state.irc = r.irc;
    state.readAhead[0] = r.readAhead[0];
    state.readAhead[1] = r.readAhead[1];
    state.clock = r.clock;
    for (int i = 0; i < 3; ++i) state.libraryState[i] = r.libraryState[i];
    // Bits 0-9 carry the core's flags and bit 15 the latch. For example, core flags 0x0005 with
    // the latch set save as 0x8005.
    state.flags = static_cast<std::uint16_t>((r.flags & 0x03FF) | (impl.level7Latch ? kM68000StateLatchBit : 0));
    state.sampledLevel = r.sampledLevel;
    state.interruptLevel = static_cast<std::uint8_t>(impl.currentLevel);
    state.functionCodeState[0] = r.functionCodeState[0];
    state.functionCodeState[1] = r.functionCodeState[1];
    state.vectorMode = r.vectorMode;
    state.ready = holder.ready ? 1 : 0;
    return state;
}

bool restore68000State(MoiraM68000& holder, const M68000State& state) {
    // Every check comes before the first write, so a rejected state leaves the core, latch and
    // ready untouched.
    if (state.clock < 0) return false;
    // Bits 14 (T0) and 12 (M) do not exist on the plain 68000 either: the
    // core could not keep them.
    if ((state.sr & 0x58E0) != 0) return false;
    // A7 is the active stack pointer: the saved one of the mode must agree
    // with it, or one of the two would be lost.
    if (state.a[7] != ((state.sr & 0x2000) != 0 ? state.ssp : state.usp)) return false;
    // Bits 10-14 must be clear; bit 15 is the latch and is allowed.
    if ((state.flags & 0x7C00) != 0) return false;
    if (state.sampledLevel > 7 || state.interruptLevel > 7) return false;
    if (state.functionCodeState[0] > 3 || state.functionCodeState[1] > 2) return false;
    if (state.vectorMode > 3) return false;
    if (state.control[1] > 7 || state.control[2] > 7) return false;

    MoiraM68000::Impl& impl = holder.impl();
    const bool latch = (state.flags & kM68000StateLatchBit) != 0;
    m68k::CoreRegisters r;
    for (int i = 0; i < 8; ++i) {
        r.d[i] = state.d[i];
        r.a[i] = state.a[i];
    }
    r.pc = state.pc;
    r.instructionPc = state.instructionPc;
    r.usp = state.usp;
    r.ssp = state.ssp;
    r.msp = state.msp;
    for (int i = 0; i < 5; ++i) r.control[i] = state.control[i];
    r.sr = state.sr;
    r.ird = state.ird;
    r.irc = state.irc;
    r.readAhead = {state.readAhead[0], state.readAhead[1]};
    r.clock = state.clock;
    for (int i = 0; i < 3; ++i) r.libraryState[i] = state.libraryState[i];
    r.flags = static_cast<std::uint16_t>(state.flags & 0x03FF);
    r.sampledLevel = state.sampledLevel;
    // The core's input is 7 while the latch is set, as presentLevel would make it.
    r.inputLevel = latch ? 7 : state.interruptLevel;
    r.functionCodeState = {state.functionCodeState[0], state.functionCodeState[1]};
    r.vectorMode = state.vectorMode;
    impl.setRegisters(r);
    impl.level7Latch = latch;
    impl.currentLevel = state.interruptLevel;
    // Drops cycles held back and abort records left from before the restore, so none is sent or
    // reported against the loaded state.
    impl.clearAbortRecords();
    holder.ready = state.ready != 0;
    return true;
}

}  // namespace qira::cpu
