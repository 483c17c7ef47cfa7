// The scheduler: the 68000 drives time. Every cycle it reports comes here,
// and every other part of the console is brought to the same master tick,
// event by event: the UM6618 beam and frame composer, the audio stream, the
// UM6619 timer and the sound-interrupt status, the I/O timer, the 68000's
// interrupt levels, and the 65C02, which runs one cycle at every edge of the
// 4,474,431 Hz sound clock. Nothing else in the machine advances time. A
// check that fails stops the machine with a sync fault code (6 to 11) and
// the details of what disagreed.
#include <algorithm>
#include <limits>

#include "machine/MachineSession.h"
#include "machine/SoundClock.h"

namespace qira::session {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// The look-back replays only cycles that read plain RAM (no I/O page
// access whose effect could not be undone).
bool readsPlainRam(const cpu::W65C02BusOperation& operation) {
    return operation.type <= cpu::W65C02BusOperation::OpcodeFetch && (operation.address & 0xFF00) != 0x0400;
}

}  // namespace

// ---- Faults ------------------------------------------------------------

bool MachineSession::syncFailed(std::uint8_t code) {
    syncFault.code = code;
    return false;
}

// The 65C02, the UM6619 timer or the audio stream failed.
bool MachineSession::soundSideFailed() {
    syncFault.soundCpuCycle = soundCycles;
    return syncFailed(kFaultSoundSide);
}

// A fault recorded by the sound-processor bus during a 65C02 cycle.
bool MachineSession::soundBusFailed() {
    const hardware::SoundBusFaultRecord& record = soundBus.fault();
    syncFault.soundBusFault = record.code;
    syncFault.soundFaultAddress = record.address;
    syncFault.soundCpuCycle = soundBus.faulted() ? record.cycle : soundCycles;
    return syncFailed(kFaultSoundSide);
}

bool MachineSession::ioTimerFailed(std::uint8_t ioTimerFault) {
    syncFault.ioTimerFault = ioTimerFault;
    syncFault.soundCpuCycle = soundCycles;
    return syncFailed(kFaultIoTimer);
}

bool MachineSession::videoTimingFailed(std::uint8_t videoFault) {
    syncFault.videoFault = videoFault;
    return syncFailed(kFaultVideoTiming);
}

bool MachineSession::noProgress(std::uint8_t syncDetail) {
    syncFault.syncDetail = syncDetail;
    return syncFailed(kFaultNoProgress);
}

void MachineSession::updateSoundIrqStatus() {
    soundBus.setUm6619Requests(um6619.timerFired(), um6619.channelEndFlag());
}

// ---- One synchronisation -------------------------------------------------

// Every step of a synchronisation is compiled into this one call, the
// 68000's most frequent.
[[gnu::flatten]] cpu::SyncAnswer MachineSession::onCpuSync(const cpu::SyncRequest& request) {
    if (syncFault.code != 0 || !synchronise(request)) return {1, syncFault.code};
    return {0, 0};
}

bool MachineSession::synchronise(const cpu::SyncRequest& request) {
    if (request.cycles < 0 || request.startClock < 0 || request.startClock != syncedClock ||
        request.startClock > std::numeric_limits<std::int64_t>::max() - request.cycles ||
        request.endClock != request.startClock + request.cycles) {
        return syncFailed(kFaultSyncRequest);
    }
    const auto cycles = static_cast<std::uint64_t>(request.cycles);
    if (cycles > kMax64 - cyclesTotal || cycles > kMax64 - cyclesThisStep) return syncFailed(kFaultCounterLimit);
    const std::uint64_t ticks = cycles * kTicksPer68000Cycle;
    const std::uint64_t now = events.currentTick;
    if (now > tickLimit || tickLimit - now < ticks) return syncFailed(kFaultCounterLimit);
    const std::uint8_t videoState = videoTiming.error();
    if (videoState != 0 || videoTiming.elapsedTicks != now || videoTiming.elapsedTicks > kMax64 - ticks) {
        return videoTimingFailed(videoState != 0 ? videoState : 3);
    }
    if (!updateSoundRunState() || !runEvents(ticks)) return false;
    cyclesTotal += cycles;
    cyclesThisStep += cycles;
    syncedClock = request.endClock;
    return true;
}

// ---- The 65C02's run state ---------------------------------------------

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
        checkpoints.reset();
        return true;
    }
    if (soundBus.runEdgeCount() != runEdgeMark) {
        // The 68000 started the 65C02 since the last synchronisation.
        core.resetNow();
        checkpoints.reset();
        bus.soundCpuCycles = 0;
        core.setResetLine(0);
        core.setIrqLine(soundBus.irqLine() ? 1 : 0);
        core.releaseNmiLine();
        runEdgeMark = soundBus.runEdgeCount();
        nmiServed = soundBus.vblankCount();
        const std::uint64_t faultsBefore = soundBus.faultCount();
        if (core.run() != 1 || !core.isRunning()) return soundSideFailed();
        if (soundBus.faultCount() != faultsBefore) return soundBusFailed();
        if (soundCycles == kMax64) return syncFailed(kFaultCounterLimit);
        soundCycles += 1;
        bus.soundCpuCycles = 1;
        const SoundEdge ran = soundEdgeAtOrBefore(now >= 20 ? now - 20 : 0);
        if (!ran.valid) return syncFailed(kFaultCounterLimit);
        if (!firstSoundEdge) firstSoundEdge = ran.tick;
        lastSoundEdge = ran.tick;
    }
    // The sound clock starts only here, where the 65C02 may run.
    if (!soundClockRunning) {
        const SoundEdge next = nextSoundEdgeAfter(now);
        if (!next.valid) return syncFailed(kFaultCounterLimit);
        soundClockRunning = true;
        nextSoundEdge = next.tick;
        nextSoundEdgeValid = true;
        soundEdgePhase = next.phase;
    }
    return !irqLineBefore || lookBackForHostInterrupt(irqLineBefore);
}

// When the 68000 raised the host interrupt while the 65C02 had just begun an
// instruction that only read plain RAM, the one or two cycles it ran since
// are undone and replayed with the IRQ input asserted, so the 65C02 takes
// the interrupt from that instruction's boundary.
bool MachineSession::lookBackForHostInterrupt(bool irqLineBefore) {
    if (!irqLineBefore || (checkpoints.a() == nullptr && checkpoints.b() == nullptr) || (soundBus.irqStatus() & 0x20) == 0 || !lastSoundEdge) {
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
    const cpu::W65C02BoundaryRecord* a = checkpoints.a();
    const cpu::W65C02BoundaryRecord* b = checkpoints.b();
    const cpu::W65C02BusOperation* saved = checkpoints.savedOperation();
    const cpu::W65C02BoundaryRecord* from = nullptr;
    if (back == 0 && a != nullptr && a->cycleCount + 1 == state->cycleCount) {
        from = a;
    } else if (back == 1 && b != nullptr && b->cycleCount + 2 == state->cycleCount && saved != nullptr &&
               readsPlainRam(*saved)) {
        from = b;
    }
    if (from == nullptr) return true;

    // Replay with the same checkpoint bookkeeping as the edge step.
    SoundCheckpoints replay;
    replay.startFrom(back == 0 ? b : nullptr);
    if (!core.importBoundaryRecord(*from)) return soundSideFailed();
    core.setResetLine(0);
    core.setIrqLine(1);
    const std::uint64_t faultsBefore = soundBus.faultCount();
    for (int cycle = 0; cycle <= back; ++cycle) {
        if (!replay.atEdge(core)) return soundSideFailed();
        if (core.run() != 1 || !core.isRunning() || soundBus.faultCount() != faultsBefore) return soundSideFailed();
    }
    if (core.cycleCount() != state->cycleCount) return soundSideFailed();
    checkpoints = replay;
    return true;
}

// ---- The event loop ----------------------------------------------------

bool MachineSession::runEvents(std::uint64_t left) {
    for (;;) {
        const std::uint64_t now = events.currentTick;
        if (bus.timer.clock != now) return ioTimerFailed(2);
        if (um6619.timerNow() != now) return soundSideFailed();
        if (um6619.timerArmed() && um6619.nextExpiry() <= now) {
            if (!serveDueUm6619Timer()) return false;
            continue;
        }
        switch (runQuietly(left)) {
        case QuietStretch::Fault: return false;
        case QuietStretch::TicksUsedUp: return true;
        case QuietStretch::Ran: continue;
        case QuietStretch::NothingRan: break;
        }
        if (left == 0) return true;
        std::uint64_t step = 0;
        if (!stepLength(left, step) || !slowStep(step)) return false;
        left -= step;
    }
}

// The UM6619 timer is due now (it may have been started or restarted by the
// 65C02 at this very tick): it expires, and the sound IRQ status follows.
bool MachineSession::serveDueUm6619Timer() {
    if (um6619.nextExpiry() < events.currentTick) {
        syncFault.um6619Fault = 1;
        return soundSideFailed();
    }
    const hardware::Um6619TimerStep stepped = um6619.stepTimer(0);
    if (stepped.code != 0) {
        syncFault.um6619Fault = stepped.code;
        return soundSideFailed();
    }
    updateSoundIrqStatus();
    return true;
}

// The quiet stretch, the loop's fast path: the sound edge due now, then
// steps that move every clock on together, to the following edges and at
// last through the ticks left, for as long as nothing else can happen
// before a step's end: the video event, the next native sample and the I/O
// timer's expiry lie beyond it, and so does the UM6619 timer's. These are
// exactly the loop's own steps, without its checks between them; the loop
// takes over at the first point it must judge itself. When the ticks are
// used up (with the edge at their end run) the clocks all stand at that
// tick and the UM6619 timer is not due, so the loop has nothing left to do.
//
// Inside the stretch only a 65C02 access to the I/O page can change what
// the 65C02's edges depend on (its IRQ line, the UM6619 timer, host
// attention, a fault): the checks of soundEdgeStep are made at the first
// edge and again after each such access, and the edges between are a cycle
// each. The master tick and the UM6619 timer's clock follow every step; the
// beam, the audio stream and the I/O timer, which the 65C02 cannot see, are
// moved on when the stretch ends. The checkpoints of the host-interrupt
// look-back are kept only at the edges within kCheckpointReach ticks of the
// request's end: its last two edges always lie there, and the checkpoints
// of earlier edges are overwritten before anything reads them.
MachineSession::QuietStretch MachineSession::runQuietly(std::uint64_t& left) {
    constexpr std::uint64_t kCheckpointReach = 50;  // two gaps of at most 25 ticks
    const hardware::IoTimer& timer = bus.timer;
    std::uint64_t now = events.currentTick;
    const std::uint64_t end = now + left;
    std::uint64_t horizon = now + videoTiming.distanceToEvent();
    if (!audio.hasBuffer()) horizon = now;
    if (audio.ticksToNextSample() < horizon - now) horizon = now + audio.ticksToNextSample();
    if (timer.numerator != 0 && timer.remaining < horizon - now) horizon = now + timer.remaining;
    std::uint64_t limit = quietLimit(now, horizon);
    if (!soundClockRunning || !nextSoundEdgeValid) {
        if (now == end || end >= limit) return QuietStretch::NothingRan;
        passQuietTicks(end - now);
        left = 0;
        return QuietStretch::TicksUsedUp;
    }

    cpu::W65C02Core& core = *w65c02;
    // Cycles are counted one by one (soundEdgeStep) when the counters could
    // pass their range within the request or the core does not run.
    const std::uint64_t most = end - now + 1;
    const bool oneCycleAnEdge =
        core.isRunning() && kMax64 - soundCycles >= most && kMax64 - bus.soundCpuCycles >= most;
    const std::uint64_t checkpointsAfter = end > kCheckpointReach ? end - kCheckpointReach : 0;
    const std::uint64_t faultsBefore = soundBus.faultCount();
    std::uint64_t ioMark = soundBus.ioAccessCount();
    std::uint64_t uncounted = 0;  // cycles run and not yet counted
    std::uint64_t lastRun = 0;    // the edge of the latest of them
    std::uint64_t behind = 0;     // ticks the beam, audio stream and I/O timer are behind
    bool linesKnown = false;
    QuietStretch ran = QuietStretch::NothingRan;
    // Counts the cycles run and brings every clock to the master tick.
    const auto settle = [&] {
        if (uncounted != 0) {
            soundCycles += uncounted;
            bus.soundCpuCycles += uncounted;
            lastSoundEdge = lastRun;
            uncounted = 0;
        }
        if (behind != 0) {
            videoTiming.passTicks(behind);
            audio.addPendingTicks(behind);
            hardware::passIoTimerTicks(bus.timer, behind);
            left -= behind;
            behind = 0;
        }
    };
    for (;;) {
        if (nextSoundEdge == now) {
            if (!oneCycleAnEdge) {
                settle();
                if (!soundEdgeStep()) return QuietStretch::Fault;
                limit = quietLimit(now, horizon);
            } else {
                bool nmiRaised = false;
                if (!linesKnown) {
                    core.setResetLine(soundBus.resetHeld() ? 1 : 0);
                    core.setIrqLine(soundBus.irqLine() ? 1 : 0);
                    if (nmiServed < soundBus.vblankCount()) {
                        core.raiseNmi();
                        ++nmiServed;
                        nmiRaised = true;
                    }
                    linesKnown = true;
                }
                if (now > checkpointsAfter && !checkpoints.atEdge(core)) {
                    settle();
                    soundSideFailed();
                    return QuietStretch::Fault;
                }
                core.run();
                if (nmiRaised) core.releaseNmiLine();
                if (!firstSoundEdge) firstSoundEdge = now;
                ++uncounted;
                lastRun = now;
                if (!advanceSoundEdge(nextSoundEdge, soundEdgePhase)) {
                    settle();
                    syncFailed(kFaultCounterLimit);
                    return QuietStretch::Fault;
                }
                if (soundBus.ioAccessCount() != ioMark) {
                    ioMark = soundBus.ioAccessCount();
                    if (soundBus.faultCount() != faultsBefore) {
                        settle();
                        soundBusFailed();
                        return QuietStretch::Fault;
                    }
                    if (soundBus.takeHostAttention()) {
                        pendingMask |= 0x40;
                        setInterruptLevelFromMask(cpu, pendingMask);
                    }
                    limit = quietLimit(now, horizon);
                    linesKnown = false;
                }
            }
            ran = QuietStretch::Ran;
        }
        std::uint64_t target = end;
        if (now == end || nextSoundEdge <= now) {
            target = now;  // used up, or the loop reports the edge behind
        } else if (nextSoundEdge < end) {
            target = nextSoundEdge;
        }
        if (target == now || target >= limit) {
            settle();
            if (now == end) return ran == QuietStretch::Ran ? QuietStretch::TicksUsedUp : QuietStretch::NothingRan;
            return ran;
        }
        um6619.passTicks(target - now);
        behind += target - now;
        events.currentTick = target;
        now = target;
        ran = QuietStretch::Ran;
    }
}

// How far the quiet stretch may go from `now`: to the horizon or the UM6619
// timer's expiry, whichever comes first; not at all while that timer runs
// unarmed.
std::uint64_t MachineSession::quietLimit(std::uint64_t now, std::uint64_t horizon) const {
    std::uint64_t limit = horizon;
    if (um6619.timerArmed() && um6619.nextExpiry() < limit) limit = um6619.nextExpiry();
    if (um6619.timerRunning() && !um6619.timerArmed()) limit = now;
    return limit;
}

// One step of the quiet stretch: nothing happens inside it, every clock
// moves on through its own operation.
void MachineSession::passQuietTicks(std::uint64_t ticks) {
    videoTiming.passTicks(ticks);
    audio.addPendingTicks(ticks);
    um6619.passTicks(ticks);
    hardware::passIoTimerTicks(bus.timer, ticks);
    events.currentTick += ticks;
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
    if (!checkpoints.atEdge(core)) return soundSideFailed();
    const std::uint64_t faultsBefore = soundBus.faultCount();
    const int ran = core.run();
    if (nmiRaised) core.releaseNmiLine();
    const auto cycles = static_cast<std::uint64_t>(ran < 0 ? 0 : ran);
    if (cycles > kMax64 - soundCycles || cycles > kMax64 - bus.soundCpuCycles) return syncFailed(kFaultCounterLimit);
    soundCycles += cycles;
    bus.soundCpuCycles += cycles;
    if (cycles > 0) {
        lastSoundEdge = now;
        if (!firstSoundEdge) firstSoundEdge = now;
    }
    if (!advanceSoundEdge(nextSoundEdge, soundEdgePhase)) return syncFailed(kFaultCounterLimit);
    if (ran != 1 || !core.isRunning()) return soundSideFailed();
    if (soundBus.faultCount() != faultsBefore) return soundBusFailed();
    if (soundBus.takeHostAttention()) {
        pendingMask |= 0x40;
        setInterruptLevelFromMask(cpu, pendingMask);
    }
    return true;
}

// The length of the next step: up to the nearest of the ticks left, the
// video event, the next sound edge, the UM6619 timer's expiry and the I/O
// timer's. A step of 0 cannot make progress.
bool MachineSession::stepLength(std::uint64_t left, std::uint64_t& step) {
    const std::uint64_t now = events.currentTick;
    const std::uint8_t videoState = videoTiming.error();
    if (videoState != 0) return videoTimingFailed(videoState);
    step = std::min(left, videoTiming.distanceToEvent());
    if (soundClockRunning) {
        if (!nextSoundEdgeValid || nextSoundEdge < now) return noProgress(1);
        step = std::min(step, nextSoundEdge - now);
    }
    if (um6619.timerArmed()) {
        if (um6619.nextExpiry() < now) {
            syncFault.um6619Fault = 1;
            return soundSideFailed();
        }
        step = std::min(step, um6619.nextExpiry() - now);
    }
    if (bus.timer.numerator != 0) step = std::min(step, bus.timer.remaining);
    if (step == 0) return noProgress(1);
    return true;
}

// A step inside which something happens: each part is advanced in turn and
// its events are acted on.
bool MachineSession::slowStep(std::uint64_t step) {
    const hardware::Um6618AdvanceResult advanced = videoTiming.advance(step);
    if (advanced.code != 0) return videoTimingFailed(advanced.code);
    const bool displayStart = (advanced.events & hardware::kEventDisplayStart) != 0;
    if (advanced.lineEnded != 0 || displayStart) {
        const hardware::Um6618NextEvent next = videoTiming.nextEvent();
        if (next.error != 0) return videoTimingFailed(next.error);
    }
    if (displayStart) video.onDisplayStart(bus.video, videoTiming);
    if (advanced.lineEnded != 0) lineEnded(advanced.events);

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
            return soundSideFailed();
        }
    }
    const hardware::Um6619TimerStep stepped = um6619.stepTimer(step);
    if (stepped.code != 0) {
        syncFault.um6619Fault = stepped.code;
        return soundSideFailed();
    }
    if (um6619.timerFired() != timerFiredBefore || um6619.channelEndFlag() != channelEndBefore) {
        updateSoundIrqStatus();
    }

    const hardware::IoTimerStepResult timed = bus.stepTimer(step);
    if (timed.fault != 0) return ioTimerFailed(timed.fault);
    if (timed.expired != 0) raiseTimerInterrupt();
    if (displayStart) {
        const hardware::DisplayStartTimerResult counted = bus.stepDisplayStartTimer();
        if (counted.fault != 0) return ioTimerFailed(counted.fault);
        if (counted.expired != 0) raiseTimerInterrupt();
    }
    if (events.currentTick > kMax64 - step) return noProgress(2);
    events.currentTick += step;
    return true;
}

// The line the beam just finished: the frame end deferred to the instruction
// boundary, the line requests, and the line and vertical-blank interrupts.
void MachineSession::lineEnded(std::uint64_t beamEvents) {
    const auto line = static_cast<std::uint16_t>(beamEvents & hardware::kEventLineMask);
    if ((beamEvents & hardware::kEventDisplayEnd) != 0) {
        deferredFrameEnd = true;
        deferredFrameTick = videoTiming.displayStartCount;
    }
    serviceLineRequests(*this, line);
    if ((beamEvents & hardware::kEventSettledLine) != 0 && line >= 1 && line <= 239 &&
        (bus.interruptEnable & 0x10) != 0) {
        pendingMask |= 0x10;
    }
    if ((beamEvents & hardware::kEventVerticalBlank) != 0 && (bus.interruptEnable & 0x80) != 0) {
        pendingMask |= 0x80;
        soundBus.countVerticalBlank();
    }
    setInterruptLevelFromMask(cpu, pendingMask);
}

// An I/O timer expiry: interrupt level 3.
void MachineSession::raiseTimerInterrupt() {
    pendingMask |= 0x08;
    setInterruptLevelFromMask(cpu, pendingMask);
}

}  // namespace qira::session
