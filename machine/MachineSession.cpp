#include "machine/MachineSession.h"

#include <limits>

#include "machine/SoundClock.h"

namespace qira::session {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// The beam's state, read straight from the generator's fields by the same
// rule as Um6618Timing::nextEvent, so the scheduler's fast path makes no
// call for it.
std::uint8_t videoError(const hardware::Um6618Timing& timing) {
    return timing.active == 0 ? hardware::kTimingNotStarted : timing.state;
}

}  // namespace

MachineSession::MachineSession()
    : soundBus(bus.soundRam.data(), &um6619, this),
      w65c02(cpu::createW65C02Core(soundBus)),
      cpu(bus, this, this) {
    video.composer.buffers = hardware::allocateFrameBufferSet();
    bus.video.timingSource = this;
    bus.attachSoundHostPort(&soundBus);
}

MachineSession::~MachineSession() {
    cpu::resetMoiraImpl(cpu);
    hardware::freeFrameBufferSet(video.composer.buffers);
    resetPendingEventList(events);
    w65c02.reset();
}

void destroyMachineSession(MachineSession* session) { delete session; }

// ---- Interrupts --------------------------------------------------------

int interruptLevelOfMask(std::uint8_t mask) {
    for (int level = 7; level >= 3; --level) {
        if ((mask & (1u << level)) != 0) return level;
    }
    return 0;
}

void setInterruptLevelFromMask(cpu::MoiraM68000& holder, std::uint8_t mask) {
    cpu::MoiraM68000::Impl& impl = holder.impl();
    const int level = interruptLevelOfMask(mask);
    if (level == impl.currentLevel) return;
    const int previous = impl.currentLevel;
    impl.currentLevel = level;
    if (level == 7 && previous != 7) impl.level7Latch = true;
    impl.presentLevel(level);
}

int MachineSession::acknowledgeInterrupt(int level) {
    if (level >= 3 && level <= 7 && (pendingMask & (1u << level)) != 0) {
        pendingMask = static_cast<std::uint8_t>(pendingMask & ~(1u << level));
        if (level == 3) bus.timer.pending = false;
    }
    return interruptLevelOfMask(pendingMask);
}

void MachineSession::onStatusRead() {
    pendingMask &= 0x7F;
    cpu::MoiraM68000::Impl& impl = cpu.impl();
    impl.currentLevel = interruptLevelOfMask(pendingMask);
    impl.presentLevel(impl.currentLevel);
}

std::uint16_t MachineSession::readController(int index) {
    return index == 0 || index == 1 ? controllers[static_cast<std::size_t>(index)] : 0xFFFF;
}

// ---- Beam and display hooks -------------------------------------------

std::uint64_t MachineSession::beamPosition() {
    if (!videoTiming.isRunning()) return 12ull << 48;
    return std::uint64_t{videoTiming.line} | ((videoTiming.tickInLine / 30) & 0xFFFF) << 16 |
           (videoTiming.line >= 240 ? 1ull : 0ull) << 32 | (videoTiming.displayStartCount & 1) << 40;
}

std::uint8_t MachineSession::setDisplayMode(std::uint16_t word) {
    if (!videoTiming.isRunning()) {
        syncFault.videoFault = videoTiming.active == 0 ? 1 : videoTiming.state;
        return 12;
    }
    videoTiming.requestedMode = word;
    // A change of the timing set (bits 8-9) waits for a frame end.
    if (((word ^ videoTiming.appliedMode) & 0x0300) == 0) videoTiming.appliedMode = word;
    return 0;
}

std::uint8_t MachineSession::postLineRequest(int slot, std::uint16_t value) {
    LineRequest& request = lineRequests[slot == 0 ? 0 : 1];
    if ((value & 0x8000) == 0) {
        request.armed = 0;
        return 0;
    }
    if (lineSequence == kMax64) {
        // Numbering ran out: the armed slots become 1 (and 2), earlier first.
        LineRequest* first = &lineRequests[0];
        LineRequest* second = &lineRequests[1];
        if (second->armed && (!first->armed || second->sequence < first->sequence)) std::swap(first, second);
        lineSequence = 0;
        if (first->armed) first->sequence = ++lineSequence;
        if (second->armed) second->sequence = ++lineSequence;
    }
    request.sequence = ++lineSequence;
    request.line = static_cast<std::uint8_t>(value);  // 8 bits: lines 256-261 cannot be requested
    request.armed = 1;
    return 0;
}

void serviceLineRequests(MachineSession& session, std::uint16_t line) {
    LineRequest& slot0 = session.lineRequests[0];
    LineRequest& slot1 = session.lineRequests[1];
    const bool match0 = slot0.armed != 0 && slot0.line == line;
    const bool match1 = slot1.armed != 0 && slot1.line == line;
    if (!match0 && !match1) return;
    bool raise = match0;
    if (match0 && match1) raise = slot0.sequence >= slot1.sequence;  // the later post wins
    if (match0) slot0.armed = 0;
    if (match1) slot1.armed = 0;
    session.pendingMask = static_cast<std::uint8_t>(raise ? session.pendingMask | 0x20 : session.pendingMask & ~0x20);
    setInterruptLevelFromMask(session.cpu, session.pendingMask);
}

// Draws the lines the beam has passed with the register values still in
// force, so that a register change shows from the line the beam is on.
std::uint8_t MachineSession::beforeRegisterWrite(std::uint16_t, std::uint16_t) {
    video.beforeRegisterWrite(bus.video, videoTiming);
    return 0;
}

hardware::PresentationDescriptor buildPresentationDescriptor(const MachineSession& session) {
    return hardware::buildPresentationDescriptor(session.bus.video, session.videoTiming);
}

// ---- Reset -------------------------------------------------------------

void resetSession(MachineSession& session) {
    resetPendingEventList(session.events);
    session.videoTiming.reset();
    session.faultRecord = StepResult{};
    session.syncFault = SyncFaultRecord{};
    session.stepStartTick = 0;
    session.cyclesTotal = 0;
    session.cyclesThisStep = 0;
    session.ioTimerMark = 0;
    session.deferredFrameEnd = false;
    session.deferredFrameTick = 0;
    cpu::MoiraM68000::Impl& impl = session.cpu.impl();
    session.syncedClock = impl.clock();
    session.soundCycles = 0;
    session.checkpointA.reset();
    session.checkpointB.reset();
    session.savedOperation.reset();
    session.bus.soundCpuCycles = 0;
    session.nextSoundEdge = 0;
    session.nextSoundEdgeValid = false;
    session.soundEdgePhase = 0;
    session.firstSoundEdge.reset();
    session.lastSoundEdge.reset();
    session.runEdgeMark = 0;
    session.nmiServed = 0;
    session.audio.reset();
    session.video.reset();
    session.coldBootWatch = false;
    session.pendingMask = 0;
    session.lineRequests = {};
    session.lineSequence = 0;
    impl.currentLevel = 0;
    impl.presentLevel(0);
    session.soundClockRunning = false;
    session.coldResetDone = false;
    session.stopped = false;
}

// ---- Scheduler ---------------------------------------------------------

cpu::SyncAnswer MachineSession::fail(std::uint8_t code) {
    syncFault.code = code;
    return {1, code};
}

bool MachineSession::failSound(std::uint8_t soundBusFault) {
    syncFault.soundBusFault = soundBusFault;
    syncFault.soundCpuCycle = soundCycles;
    fail(kFaultSoundSide);
    return false;
}

// A fault recorded by the sound-processor bus during a 65C02 cycle.
bool MachineSession::failSoundBus() {
    const hardware::SoundBusFaultRecord& record = soundBus.fault();
    syncFault.soundBusFault = record.code;
    syncFault.soundFaultAddress = record.address;
    syncFault.soundCpuCycle = soundBus.faulted() ? record.cycle : soundCycles;
    fail(kFaultSoundSide);
    return false;
}

void MachineSession::updateSoundIrqStatus() {
    soundBus.setUm6619Requests(um6619.timerFired(), um6619.channelEndFlag());
}

cpu::SyncAnswer MachineSession::onCpuSync(const cpu::SyncRequest& request) {
    if (syncFault.code != 0) return {1, syncFault.code};
    if (request.cycles < 0 || request.startClock < 0 || request.startClock != syncedClock ||
        request.startClock > std::numeric_limits<std::int64_t>::max() - request.cycles ||
        request.endClock != request.startClock + request.cycles) {
        return fail(kFaultSyncRequest);
    }
    const auto cycles = static_cast<std::uint64_t>(request.cycles);
    if (cycles > kMax64 - cyclesTotal || cycles > kMax64 - cyclesThisStep) return fail(kFaultCounterLimit);
    const std::uint64_t ticks = cycles * kTicksPer68000Cycle;
    const std::uint64_t now = events.currentTick;
    if (now > tickLimit || tickLimit - now < ticks) return fail(kFaultCounterLimit);
    const std::uint8_t videoState = videoError(videoTiming);
    if (videoState != 0 || videoTiming.elapsedTicks != now || videoTiming.elapsedTicks > kMax64 - ticks) {
        syncFault.videoFault = videoState != 0 ? videoState : 3;
        return fail(kFaultVideoTiming);
    }
    if (!updateSoundRunState() || !runEvents(ticks)) return {1, syncFault.code};
    cyclesTotal += cycles;
    cyclesThisStep += cycles;
    syncedClock = request.endClock;
    return {0, 0};
}

// Starts, stops or restarts the 65C02 as the sound bus's lines say, then
// gives a host interrupt raised just now to the 65C02 from the instruction
// it had only begun.
bool MachineSession::updateSoundRunState() {
    const bool irqLineBefore = soundBus.irqLine();
    cpu::W65C02Core& core = *w65c02;
    const std::uint64_t now = events.currentTick;
    if (!soundBus.resetDone() || soundBus.resetHeld()) {
        if (soundClockRunning) core.setResetLine(1);
        soundClockRunning = false;
        nextSoundEdgeValid = false;
        soundEdgePhase = 0;
        checkpointA.reset();
        checkpointB.reset();
        savedOperation.reset();
        return true;
    }
    if (soundBus.runEdgeCount() != runEdgeMark) {
        // The 68000 started the 65C02 since the last synchronisation.
        core.resetNow();
        checkpointA.reset();
        checkpointB.reset();
        savedOperation.reset();
        bus.soundCpuCycles = 0;
        core.setResetLine(0);
        core.setIrqLine(soundBus.irqLine() ? 1 : 0);
        core.releaseNmiLine();
        runEdgeMark = soundBus.runEdgeCount();
        nmiServed = soundBus.vblankCount();
        const std::uint64_t faultsBefore = soundBus.faultCount();
        if (core.run() != 1 || !core.isRunning()) return failSound(0);
        if (soundBus.faultCount() != faultsBefore) return failSoundBus();
        if (soundCycles == kMax64) {
            fail(kFaultCounterLimit);
            return false;
        }
        soundCycles += 1;
        bus.soundCpuCycles = 1;
        const SoundEdge ran = soundEdgeAtOrBefore(now >= 20 ? now - 20 : 0);
        if (!ran.valid) {
            fail(kFaultCounterLimit);
            return false;
        }
        if (!firstSoundEdge) firstSoundEdge = ran.tick;
        lastSoundEdge = ran.tick;
    }
    // The sound clock starts only here, where the 65C02 may run.
    if (!soundClockRunning) {
        const SoundEdge next = nextSoundEdgeAfter(now);
        if (!next.valid) {
            fail(kFaultCounterLimit);
            return false;
        }
        soundClockRunning = true;
        nextSoundEdge = next.tick;
        nextSoundEdgeValid = true;
        soundEdgePhase = next.phase;
    }
    return lookBackForHostInterrupt(irqLineBefore);
}

namespace {

bool readsPlainRam(const cpu::W65C02BusOperation& operation) {
    return operation.type <= cpu::W65C02BusOperation::OpcodeFetch && (operation.address & 0xFF00) != 0x0400;
}

}  // namespace

// When the 68000 raised the host interrupt while the 65C02 had just begun an
// instruction that only read plain RAM, the one or two cycles it ran since
// are undone and replayed with the IRQ input asserted, so the 65C02 takes
// the interrupt from that instruction's boundary.
bool MachineSession::lookBackForHostInterrupt(bool irqLineBefore) {
    if (!irqLineBefore || (!checkpointA && !checkpointB) || (soundBus.irqStatus() & 0x20) == 0 || !lastSoundEdge) {
        return true;
    }
    cpu::W65C02Core& core = *w65c02;
    const std::optional<cpu::W65C02State> state = core.captureState();
    if (!state || state->irqLevel != 0 || state->lastOperationValid == 0) return true;
    const std::uint64_t now = events.currentTick;
    const std::uint64_t horizon = now >= 44 ? now - 44 : 0;
    if (*lastSoundEdge <= horizon) return true;
    int back = 0;
    for (std::uint64_t edge = *lastSoundEdge; back < 2 && edge > 0;) {
        const SoundEdge earlier = soundEdgeAtOrBefore(edge - 1);
        if (!earlier.valid) return true;
        if (earlier.tick <= horizon) break;
        ++back;
        edge = earlier.tick;
    }
    if (!readsPlainRam(state->lastOperation)) return true;
    const cpu::W65C02BoundaryRecord* from = nullptr;
    if (back == 0 && checkpointA && checkpointA->cycleCount + 1 == state->cycleCount) {
        from = &*checkpointA;
    } else if (back == 1 && checkpointB && checkpointB->cycleCount + 2 == state->cycleCount && savedOperation &&
               readsPlainRam(*savedOperation)) {
        from = &*checkpointB;
    }
    if (from == nullptr) return true;

    // Replay with the same checkpoint bookkeeping as the edge step.
    std::optional<cpu::W65C02BoundaryRecord> replayA = back == 0 ? checkpointB : std::nullopt;
    std::optional<cpu::W65C02BoundaryRecord> replayB;
    std::optional<cpu::W65C02BusOperation> replaySaved;
    if (!core.importBoundaryRecord(*from)) return failSound(0);
    core.setResetLine(0);
    core.setIrqLine(1);
    const std::uint64_t faultsBefore = soundBus.faultCount();
    for (int cycle = 0; cycle <= back; ++cycle) {
        replayB = replayA;
        replaySaved.reset();
        if (replayB && core.lastOperationValid()) replaySaved = core.lastOperation();
        replayA.reset();
        if (core.atInstructionBoundary()) {
            replayA = core.exportBoundaryRecord();
            if (!replayA) return failSound(0);
        }
        if (core.run() != 1 || !core.isRunning() || soundBus.faultCount() != faultsBefore) return failSound(0);
    }
    if (core.cycleCount() != state->cycleCount) return failSound(0);
    checkpointA = replayA;
    checkpointB = replayB;
    savedOperation = replaySaved;
    return true;
}

// One cycle of the 65C02 at the sound-clock edge that falls now.
bool MachineSession::soundEdgeStep() {
    cpu::W65C02Core& core = *w65c02;
    const std::uint64_t now = events.currentTick;
    core.setResetLine(soundBus.resetHeld() ? 1 : 0);
    core.setIrqLine(soundBus.irqLine() ? 1 : 0);
    bool nmiRaised = false;
    if (nmiServed < soundBus.vblankCount()) {
        core.raiseNmi();
        ++nmiServed;
        nmiRaised = true;
    }
    checkpointB = checkpointA;
    savedOperation.reset();
    if (checkpointB && core.lastOperationValid()) savedOperation = core.lastOperation();
    checkpointA.reset();
    if (core.atInstructionBoundary()) {
        if (!core.exportBoundaryRecord(checkpointA)) {
            checkpointB.reset();
            return failSound(0);
        }
    }
    const std::uint64_t faultsBefore = soundBus.faultCount();
    const int ran = core.run();
    if (nmiRaised) core.releaseNmiLine();
    const auto cycles = static_cast<std::uint64_t>(ran < 0 ? 0 : ran);
    if (cycles > kMax64 - soundCycles || cycles > kMax64 - bus.soundCpuCycles) {
        fail(kFaultCounterLimit);
        return false;
    }
    soundCycles += cycles;
    bus.soundCpuCycles += cycles;
    if (cycles > 0) {
        lastSoundEdge = now;
        if (!firstSoundEdge) firstSoundEdge = now;
    }
    if (!advanceSoundEdge(nextSoundEdge, soundEdgePhase)) {
        fail(kFaultCounterLimit);
        return false;
    }
    if (ran != 1 || !core.isRunning()) return failSound(0);
    if (soundBus.faultCount() != faultsBefore) return failSoundBus();
    if (soundBus.takeHostAttention()) {
        pendingMask |= 0x40;
        setInterruptLevelFromMask(cpu, pendingMask);
    }
    return true;
}

// The fast path's step: nothing happens inside it, every clock moves on.
void MachineSession::passTicks(std::uint64_t ticks) {
    videoTiming.elapsedTicks += ticks;
    videoTiming.tickInLine += ticks;
    if (videoTiming.rasterArmed != 0) videoTiming.rasterTicks -= ticks;
    audio.addPendingTicks(ticks);
    um6619.passTicks(ticks);
    hardware::IoTimer& timer = bus.timer;
    timer.clock += ticks;
    if (timer.numerator != 0) {
        timer.elapsed += ticks;
        timer.remaining -= ticks;
    }
    events.currentTick += ticks;
}

// Runs the event loop's quiet stretch: the sound edge due now, the fast
// path's steps to the following edges and at last through the ticks left,
// for as long as nothing else can happen before the step's end: the video
// event, the next native sample and the I/O timer's expiry lie beyond it,
// and so does the UM6619 timer's (re-read after every edge, since the 65C02
// may start or stop that timer). These are exactly the loop's own steps,
// without its checks between them; the loop takes over at the first point
// it must judge itself. Answers -1 on a fault, 0 when nothing was run, 1
// when time passed or an edge ran, 2 when the ticks are used up (with the
// edge at their end run): the clocks all stand at that tick and the UM6619
// timer is not due, so the loop has nothing left to do.
int MachineSession::runQuietly(std::uint64_t& left) {
    const hardware::IoTimer& timer = bus.timer;
    std::uint64_t now = events.currentTick;
    const std::uint64_t end = now + left;
    std::uint64_t horizon = now + videoTiming.distanceToEvent();
    if (!audio.hasBuffer()) horizon = now;
    if (audio.ticksToNextSample() < horizon - now) horizon = now + audio.ticksToNextSample();
    if (timer.numerator != 0 && timer.remaining < horizon - now) horizon = now + timer.remaining;
    int ran = 0;
    for (;;) {
        const bool edges = soundClockRunning && nextSoundEdgeValid;
        if (edges && nextSoundEdge == now) {
            if (!soundEdgeStep()) return -1;
            ran = 1;
        }
        if (now == end) return ran != 0 ? 2 : 0;
        std::uint64_t limit = horizon;
        if (um6619.timerArmed() && um6619.nextExpiry() < limit) limit = um6619.nextExpiry();
        if (um6619.timerRunning() && !um6619.timerArmed()) limit = now;
        std::uint64_t target = end;
        if (edges && nextSoundEdge < end) {
            if (nextSoundEdge <= now) return ran;  // the loop reports the edge behind
            target = nextSoundEdge;
        }
        if (target >= limit) return ran;
        passTicks(target - now);
        left -= target - now;
        now = target;
        ran = 1;
    }
}

bool MachineSession::runEvents(std::uint64_t left) {
    hardware::IoTimer& timer = bus.timer;
    for (;;) {
        const std::uint64_t now = events.currentTick;
        if (timer.clock != now) {
            syncFault.ioTimerFault = 2;
            syncFault.soundCpuCycle = soundCycles;
            fail(kFaultIoTimer);
            return false;
        }
        if (um6619.timerNow() != now) return failSound(0);
        if (um6619.timerArmed() && um6619.nextExpiry() <= now) {
            if (um6619.nextExpiry() < now) {
                syncFault.um6619Fault = 1;
                return failSound(0);
            }
            const hardware::Um6619TimerStep stepped = um6619.stepTimer(0);
            if (stepped.code != 0) {
                syncFault.um6619Fault = stepped.code;
                return failSound(0);
            }
            updateSoundIrqStatus();
            continue;
        }
        const int quiet = runQuietly(left);
        if (quiet < 0) return false;
        if (quiet == 2) return true;
        if (quiet > 0) continue;
        if (left == 0) return true;

        std::uint64_t step = left;
        const std::uint8_t videoState = videoError(videoTiming);
        if (videoState != 0) {
            syncFault.videoFault = videoState;
            fail(kFaultVideoTiming);
            return false;
        }
        const std::uint64_t toVideoEvent = videoTiming.distanceToEvent();
        if (toVideoEvent < step) step = toVideoEvent;
        if (soundClockRunning) {
            if (!nextSoundEdgeValid || nextSoundEdge < now) {
                syncFault.syncDetail = 1;
                fail(kFaultNoProgress);
                return false;
            }
            if (nextSoundEdge - now < step) step = nextSoundEdge - now;
        }
        if (um6619.timerArmed()) {
            if (um6619.nextExpiry() < now) {
                syncFault.um6619Fault = 1;
                return failSound(0);
            }
            if (um6619.nextExpiry() - now < step) step = um6619.nextExpiry() - now;
        }
        const bool timerHasPeriod = timer.numerator != 0;
        if (timerHasPeriod && timer.remaining < step) step = timer.remaining;
        if (step == 0) {
            syncFault.syncDetail = 1;
            fail(kFaultNoProgress);
            return false;
        }

        // Fast path: nothing can happen inside the step, every clock moves on.
        // (The master tick plus the request fits below the tick limit, so the
        // beam's elapsed ticks cannot overflow here.)
        if (step < toVideoEvent && audio.hasBuffer() && audio.ticksToNextSample() > step &&
            um6619.timerNow() <= kMax64 - step &&
            (!um6619.timerRunning() || (um6619.timerArmed() && um6619.nextExpiry() > now + step)) &&
            (!timerHasPeriod || timer.remaining > step) && timer.clock <= kMax64 - step) {
            passTicks(step);
            left -= step;
            continue;
        }
        if (!slowStep(step)) return false;
        left -= step;
    }
}

bool MachineSession::slowStep(std::uint64_t step) {
    const hardware::Um6618AdvanceResult advanced = videoTiming.advance(step);
    if (advanced.code != 0) {
        syncFault.videoFault = advanced.code;
        fail(kFaultVideoTiming);
        return false;
    }
    const bool displayStart = (advanced.events & hardware::kEventDisplayStart) != 0;
    if (advanced.lineEnded != 0 || displayStart) {
        const hardware::Um6618NextEvent next = videoTiming.nextEvent();
        if (next.error != 0) {
            syncFault.videoFault = next.error;
            fail(kFaultVideoTiming);
            return false;
        }
    }
    if (displayStart) video.onDisplayStart(bus.video, videoTiming);
    if (advanced.lineEnded != 0) {
        const auto line = static_cast<std::uint16_t>(advanced.events & hardware::kEventLineMask);
        if ((advanced.events & hardware::kEventDisplayEnd) != 0) {
            deferredFrameEnd = true;
            deferredFrameTick = videoTiming.displayStartCount;
        }
        serviceLineRequests(*this, line);
        if ((advanced.events & hardware::kEventSettledLine) != 0 && line >= 1 && line <= 239 &&
            (bus.interruptEnable & 0x10) != 0) {
            pendingMask |= 0x10;
        }
        if ((advanced.events & hardware::kEventVerticalBlank) != 0 && (bus.interruptEnable & 0x80) != 0) {
            pendingMask |= 0x80;
            soundBus.countVerticalBlank();
        }
        setInterruptLevelFromMask(cpu, pendingMask);
    }

    const bool timerFiredBefore = um6619.timerFired();
    const bool channelEndBefore = um6619.channelEndFlag();
    if (audio.hasBuffer() && audio.ticksToNextSample() > step) {
        audio.addPendingTicks(step);
    } else {
        const hardware::AudioStreamRunResult sound =
            audio.run(step, um6619.synth(), bus.soundRam.data(), bus.soundRam.size());
        if (sound.code != 0) {
            syncFault.audioFault = sound.code;
            syncFault.audioSynthesisFault = sound.synthesisCode;
            syncFault.audioDetailByte = sound.synthesisChannel;
            syncFault.audioDetailWord = sound.synthesisPosition;
            return failSound(0);
        }
    }
    const hardware::Um6619TimerStep stepped = um6619.stepTimer(step);
    if (stepped.code != 0) {
        syncFault.um6619Fault = stepped.code;
        return failSound(0);
    }
    if (um6619.timerFired() != timerFiredBefore || um6619.channelEndFlag() != channelEndBefore) {
        updateSoundIrqStatus();
    }

    const hardware::IoTimerStepResult timed = bus.stepTimer(step);
    if (timed.fault != 0) {
        syncFault.ioTimerFault = timed.fault;
        syncFault.soundCpuCycle = soundCycles;
        fail(kFaultIoTimer);
        return false;
    }
    if (timed.expired != 0) {
        pendingMask |= 0x08;
        setInterruptLevelFromMask(cpu, pendingMask);
    }
    if (displayStart) {
        const hardware::DisplayStartTimerResult counted = bus.stepDisplayStartTimer();
        if (counted.fault != 0) {
            syncFault.ioTimerFault = counted.fault;
            syncFault.soundCpuCycle = soundCycles;
            fail(kFaultIoTimer);
            return false;
        }
        if (counted.expired != 0) {
            pendingMask |= 0x08;
            setInterruptLevelFromMask(cpu, pendingMask);
        }
    }
    if (events.currentTick > kMax64 - step) {
        syncFault.syncDetail = 2;
        fail(kFaultNoProgress);
        return false;
    }
    events.currentTick += step;
    return true;
}

}  // namespace qira::session
