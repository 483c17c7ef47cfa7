#include "media/state/MachineSnapshot.h"

#include <new>

#include "machine/SoundClock.h"
#include "media/state/RestoreSeam.h"
#include "media/state/SectionCodecs.h"

namespace qira::state {

namespace {

bool isRunning(const session::MachineSession& s) { return s.machineLoaded && s.coldResetDone && !s.stopped; }

// The highest master tick from which one more sound edge still fits.
constexpr std::uint64_t kLastTickWithEdge = ~0ull - 24;

SchedulerState captureScheduler(const session::MachineSession& s) {
    SchedulerState r;
    r.cpuCycles = s.cyclesTotal;
    r.soundCpuCycles = s.soundCycles;
    if (s.nextSoundEdgeValid) r.nextSoundEdge = s.nextSoundEdge;
    r.firstSoundCpuEdge = s.firstSoundEdge;
    r.lastSoundCpuEdge = s.lastSoundEdge;
    r.runLineEdgeMark = s.runEdgeMark;
    r.nmiRequestsServed = s.nmiServed;
    r.controllerWords = s.controllers;
    for (std::size_t i = 0; i < 2; ++i) {
        if (s.lineRequests[i].armed != 0) r.lineRequests[i] = SavedLineRequest{s.lineRequests[i].sequence, s.lineRequests[i].line};
    }
    r.nextLineRequestSequence = s.lineSequence;
    r.soundClockRunning = s.soundClockRunning;
    r.videoOutputInvalid = s.video.invalid;
    return r;
}

void restoreScheduler(session::MachineSession& s, const SchedulerState& r) {
    s.cyclesTotal = r.cpuCycles;
    s.soundCycles = r.soundCpuCycles;
    s.checkpoints.reset();
    s.nextSoundEdgeValid = r.nextSoundEdge.has_value();
    s.nextSoundEdge = r.nextSoundEdge.value_or(0);
    s.soundEdgePhase = 0;
    if (r.nextSoundEdge) {
        const session::SoundEdge edge = session::nextSoundEdgeAfter(s.events.currentTick);
        if (edge.valid && edge.tick == *r.nextSoundEdge) s.soundEdgePhase = edge.phase;
    }
    s.firstSoundEdge = r.firstSoundCpuEdge;
    s.lastSoundEdge = r.lastSoundCpuEdge;
    s.runEdgeMark = r.runLineEdgeMark;
    s.nmiServed = r.nmiRequestsServed;
    s.controllers = r.controllerWords;
    for (std::size_t i = 0; i < 2; ++i) {
        s.lineRequests[i] = session::LineRequest{};
        if (r.lineRequests[i]) s.lineRequests[i] = session::LineRequest{r.lineRequests[i]->sequence, r.lineRequests[i]->line, 1};
    }
    s.lineSequence = r.nextLineRequestSequence;
    s.soundClockRunning = r.soundClockRunning;
    s.video.invalid = r.videoOutputInvalid;
}

// The step bookkeeping of a session that resumes at the snapshot's boundary.
void resumeAtBoundary(session::MachineSession& s) {
    s.faultRecord = session::StepResult{};
    s.stepStartTick = s.events.currentTick;
    s.cyclesThisStep = 0;
    s.deferredFrameEnd = false;
    s.deferredFrameTick = 0;
    s.syncedClock = s.cpu.impl().clock();
    s.syncFault = session::SyncFaultRecord{};
    s.machineLoaded = true;
    s.coldResetDone = true;
    s.stopped = false;
}

// What a failed rollback leaves: a session that no step runs until a cold
// reset, with a fault record that says why.
void stopAfterFailedRollback(session::MachineSession& s) {
    s.faultRecord = session::StepResult{};
    s.faultRecord.sessionFault = session::kFaultStateRollback;
    s.faultRecord.pc = s.cpu.impl().registers().instructionPc & 0xFFFFFF;
    s.faultRecord.masterTick = s.events.currentTick;
    s.faultRecord.stopped = 1;
    s.coldResetDone = false;
    s.stopped = true;
}

bool dryRunsPass(const session::MachineSession& session, const MachineSnapshot& snapshot) {
    if (checkUm6619Section(snapshot.um6619) != SectionStatus::Ok) return false;
    if (checkAudioSection(snapshot.audio) != SectionStatus::Ok) return false;
    if (check65C02Section(snapshot.soundCpu) != SectionStatus::Ok) return false;
    session::PendingEventList events;
    events.capacity = session.events.capacity;
    if (!session::installPendingEventList(events, snapshot.events)) return false;
    if (checkVideoTimingSection(snapshot.videoTiming) != SectionStatus::Ok) return false;
    if (check68000Section(snapshot.cpu) != SectionStatus::Ok) return false;
    return checkInterruptMaskSection(snapshot.interruptMask) == SectionStatus::Ok;
}

}  // namespace

void initMachineSnapshot(MachineSnapshot& s) {
    s.bus.reset();
    s.video.reset();
    s.um6619 = hardware::Um6619State{};
    s.audio = hardware::AudioStreamState{};
    s.soundBus = hardware::SoundBusState{};
    s.soundCpu = cpu::W65C02State{};
    s.soundCpu.valid = 1;
    s.events = session::PendingEventList{};
    s.videoTiming = hardware::VideoTimingState{};
    s.videoTiming.state = hardware::kTimingNotStarted;
    s.cpu = cpu::M68000State{};
    s.interruptMask = 0;
    s.scheduler = SchedulerState{};
    s.version = 1;
}

void replaceSnapshot(MachineSnapshotPointer& owner, MachineSnapshotPointer& source) {
    MachineSnapshotPointer old = std::move(owner);
    owner = std::move(source);
}

bool newVideoOutputSnapshot(std::unique_ptr<hardware::VideoOutputSnapshot>& out) {
    try {
        out = std::make_unique<hardware::VideoOutputSnapshot>();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool newSystemBusSnapshot(std::unique_ptr<hardware::SystemBusSnapshot>& out) {
    try {
        out = std::make_unique<hardware::SystemBusSnapshot>();
        out->umc6650Index = 0x7F;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::uint8_t captureSnapshot(const session::MachineSession& session, MachineSnapshot& snapshot) {
    if (!isRunning(session)) return kCaptureNotRunning;
    try {
        MachineSnapshot local;
        initMachineSnapshot(local);
        if (!newSystemBusSnapshot(local.bus) || !newVideoOutputSnapshot(local.video)) return kCaptureUnavailable;
        hardware::captureSystemBusSnapshot(session.bus, *local.bus);
        if (!hardware::captureVideoOutputSnapshot(session.video.composer, *local.video)) {
            local.video->composingFrame.fill(kOpaqueBlack);
            local.video->lastCompletedFrame.fill(kOpaqueBlack);
        }
        local.um6619 = session.um6619.captureState();
        local.soundBus = session.soundBus.captureState();
        local.soundBus.version = 1;
        local.videoTiming = hardware::captureVideoTimingState(session.videoTiming);
        local.cpu = cpu::capture68000State(session.cpu);
        local.interruptMask = session.pendingMask;
        if (!session.audio.hasBuffer()) return kCaptureUnavailable;
        local.audio = session.audio.captureState();
        std::optional<cpu::W65C02State> soundCpu = session.w65c02->captureState();
        if (!soundCpu) return kCaptureUnavailable;
        local.soundCpu = *soundCpu;
        local.events.currentTick = session.events.currentTick;
        local.events.nextSequence = session.events.nextSequence;
        local.events.sequenceExhausted = session.events.sequenceExhausted;
        local.events.entries = session.events.entries;
        local.scheduler = captureScheduler(session);
        if (!validateSnapshot(session, local)) return kCaptureInvalid;
        snapshot = std::move(local);
        return kCaptured;
    } catch (const std::bad_alloc&) {
        return kCaptureUnavailable;
    }
}

bool checkSnapshotConsistency(const MachineSnapshot& s) {
    if (s.version != 1) return false;
    if (!s.bus || !s.video) return false;
    const hardware::SystemBusSnapshot& bus = *s.bus;
    const hardware::VideoOutputSnapshot& video = *s.video;
    const SchedulerState& sched = s.scheduler;
    if (bus.cartridgePresent != 1) return false;
    if (s.cpu.ready == 0 || !s.soundBus.resetDone || s.soundCpu.valid == 0) return false;
    if (!checkSchedulerRules(sched)) return false;
    const std::uint64_t master = s.events.currentTick;
    if (s.videoTiming.elapsedTicks != master || bus.timer.clock != master || s.um6619.timerNow != master) return false;
    if (s.cpu.clock < 0 || static_cast<std::uint64_t>(s.cpu.clock) != sched.cpuCycles) return false;
    if (s.soundCpu.cycleCount != sched.soundCpuCycles || bus.soundCpuCycles > sched.soundCpuCycles) return false;
    if (s.cpu.interruptLevel != session::interruptLevelOfMask(s.interruptMask)) return false;
    if (sched.firstSoundCpuEdge && (*sched.firstSoundCpuEdge > master || *sched.lastSoundCpuEdge > master)) return false;
    if (sched.soundClockRunning && !sched.nextSoundEdge && master < kLastTickWithEdge) return false;
    if (sched.runLineEdgeMark != s.soundBus.runEdgeCount || sched.nmiRequestsServed > s.soundBus.vblankCount ||
        sched.soundClockRunning != s.soundBus.runLine) {
        return false;
    }
    // The reset request is pending exactly while the sound clock is stopped.
    if (((s.soundCpu.requests & cpu::kRequestResetLine) != 0) == sched.soundClockRunning) return false;
    if (s.soundCpu.nmiLine != 0 || s.soundBus.vblankHold) return false;
    // The bus's IRQ line and the 65C02's sampled IRQ input are not compared:
    // the core samples the line at the next sound-clock edge, so the two
    // differ after any change of the line until that edge (the restore keeps
    // both as they were, and the next edge brings them together as it would
    // have). The sampled level itself is checked by the 65C02's dry run.
    const hardware::Um6618TimingWords& timing = s.videoTiming.timing;
    if (video.frameCompleted == 1 && video.previousFrameNumber > s.videoTiming.displayStartCount) return false;
    if (video.frameOpen == 1) {
        const hardware::DisplayRect active{timing[1], timing[2], timing[4], timing[5]};
        if (video.frameNumber != s.videoTiming.displayStartCount || video.displayRect != active) return false;
        if (video.lineReached < active[2] || video.lineReached > active[3]) return false;
    }
    return hardware::checkSoundBusState(s.soundBus) && hardware::checkVideoOutputSnapshot(video);
}

bool validateSnapshot(const session::MachineSession& session, const MachineSnapshot& s) {
    if (!isRunning(session)) return false;
    if (s.events.currentTick > session.tickLimit) return false;
    if (!checkSnapshotConsistency(s)) return false;
    if (s.scheduler.nextSoundEdge) {
        const std::uint64_t master = s.events.currentTick;
        const session::SoundEdge edge = session::nextSoundEdgeAfter(master);
        if (*s.scheduler.nextSoundEdge < master || !edge.valid || edge.tick != *s.scheduler.nextSoundEdge) return false;
    }
    if (!session.video.composer.hasBuffers()) return false;
    if (!hardware::checkSystemBusSnapshot(session.bus, *s.bus)) return false;
    if (!hardware::checkSoundBusStateForMachine(session.soundBus.registerPort(), session.soundBus.imageLoaded(),
                                                s.soundBus)) {
        return false;
    }
    try {
        return dryRunsPass(session, s);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool applySnapshot(session::MachineSession& session, const MachineSnapshot& s) {
    if (!s.bus || !s.video || !hardware::checkSystemBusSnapshot(session.bus, *s.bus)) return false;
    const bool applied = [&] {
        if (!hardware::applySystemBusSnapshot(session.bus, *s.bus)) return false;
        if (!hardware::applyUm6619State(session.um6619, s.um6619)) return false;
        if (!session.soundBus.imageLoaded() || s.soundBus.version != 1) return false;
        if (!session.soundBus.applyState(s.soundBus)) return false;
        if (!session.audio.restore(s.audio)) return false;
        if (!session.w65c02->restoreState(s.soundCpu)) return false;
        if (!hardware::applyVideoTimingState(session.videoTiming, s.videoTiming)) return false;
        if (!hardware::restoreVideoOutputSnapshot(session.video.composer, *s.video)) return false;
        if (!cpu::restore68000State(session.cpu, s.cpu)) return false;
        if ((s.interruptMask & 0x07) != 0) return false;
        session.pendingMask = s.interruptMask;
        return true;
    }();
    if (!applied) {
        session.video.latched = false;
        return false;
    }
    if (s.video->frameCompleted == 1) {
        session.video.latchedDescriptor = session::buildPresentationDescriptor(session);
        session.video.latched = true;
    } else {
        session.video.latched = false;
    }
    session.w65c02->releaseNmiLine();
    return true;
}

std::uint8_t restoreSnapshot(session::MachineSession& session, const MachineSnapshot& snapshot) {
    return detail::restoreSnapshotApplyingWith(session, snapshot, applySnapshot);
}

std::uint8_t detail::restoreSnapshotApplyingWith(session::MachineSession& session, const MachineSnapshot& snapshot,
                                                 ApplySnapshotFunction apply) {
    if (!isRunning(session)) return kRestoreNotRunning;
    if (!validateSnapshot(session, snapshot)) return kRestoreInvalid;
    MachineSnapshot backup;
    initMachineSnapshot(backup);
    const std::uint8_t captured = captureSnapshot(session, backup);
    if (captured != kCaptured) return captured;
    if (!apply(session, snapshot) || !session::installPendingEventList(session.events, snapshot.events)) {
        if (!apply(session, backup)) {
            stopAfterFailedRollback(session);
            return kRestoreRollbackFailed;
        }
        return kRestoreRolledBack;
    }
    restoreScheduler(session, snapshot.scheduler);
    resumeAtBoundary(session);
    return kRestored;
}

}  // namespace qira::state
