// The three operations through which the rest of the system runs the 68000:
// the cold reset of the whole machine, one instruction, and the verified
// cold boot that runs the BIOS until it hands over to the cartridge.
#include "machine/MachineSession.h"

namespace qira::session {

namespace {

using cpu::AbortKind;

// Shared by the cold reset and the step.
void startStep(MachineSession& session) {
    session.stepStartTick = session.events.currentTick;
    session.cyclesThisStep = 0;
    session.ioTimerMark = session.bus.timer.writeCount;
    session.deferredFrameEnd = false;
    session.syncedClock = session.cpu.impl().clock();
    // Only a failed synchronisation (with its code) or a refused display
    // mode (with its video fault) writes the record.
    if (session.syncFault.code != 0 || session.syncFault.videoFault != 0) session.syncFault = SyncFaultRecord{};
    session.cpu.impl().clearAbortRecords();
}

void stopSession(MachineSession& session, StepResult& result) {
    result.stopped = 1;
    session.coldResetDone = false;
    session.stopped = true;
    session.faultRecord = result;
}

std::uint32_t instructionPc(const MachineSession& session) {
    return session.cpu.impl().instructionPc() & 0xFFFFFF;
}

// "Inside the cartridge image" for the cold-boot watch: the low cartridge
// window below the image's size. The high window does not count even where
// it shows the cartridge, since the BIOS hands over from there with exactly
// the jump the watch looks for.
bool insideCartridgeImage(const hardware::SystemBus& bus, std::uint32_t pc) {
    return bus.cartridgePresent && pc < bus.cartridge.size();
}

// Fills the cpu fault of an abort; answers whether the interrupt record
// holds a level (which turns the session fault into 12).
bool describeAbort(const MachineSession& session, AbortKind kind, StepResult& result) {
    const cpu::MoiraM68000::Impl& impl = session.cpu.impl();
    if (kind == AbortKind::Bus && impl.busFault.seen) {
        result.cpuFault = 2;
        result.busFault = impl.busFault.code;
        result.faultAddress = impl.busFault.address & 0xFFFFFF;
        result.faultWidth = impl.busFault.width;
        result.faultIsWrite = impl.busFault.isWrite;
        return false;
    }
    result.cpuFault = 3;
    return kind == AbortKind::Interrupt && impl.interruptAbort.seen;
}

// The scheduler's fault details in a step's result.
void copySyncFault(const SyncFaultRecord& fault, StepResult& result) {
    result.syncDetail = fault.syncDetail;
    result.videoFault = fault.videoFault;
    result.ioTimerFault = fault.ioTimerFault;
    result.soundBusFault = fault.soundBusFault;
    result.um6619Fault = fault.um6619Fault;
    result.audioFault = fault.audioFault;
    result.audioSynthesisFault = fault.audioSynthesisFault;
    result.audioDetailByte = fault.audioDetailByte;
    result.audioDetailWord = fault.audioDetailWord;
    result.soundCpuCycle = fault.soundCpuCycle;
    if (fault.soundBusFault != 0) result.faultAddress = fault.soundFaultAddress;
}

std::uint8_t sessionFaultOf(const StepResult& result, bool interruptLevelFault) {
    switch (result.cpuFault) {
        case 1: return kFaultNotAtBoundary;
        case 2: return kFaultBus;
        default: return interruptLevelFault ? kFaultInterruptLevel : kFaultOtherAbort;
    }
}

}  // namespace

bool finishInstructionBoundary(MachineSession& session, std::uint64_t cycles, StepResult& result) {
    const SyncFaultRecord& fault = session.syncFault;
    result.masterTick = session.events.currentTick;
    result.ticks = session.events.currentTick - session.stepStartTick;
    if (fault.code != 0 || fault.videoFault != 0) copySyncFault(fault, result);
    if (cycles >= (1ull << 32)) {
        result.sessionFault = kFaultSyncRequest;
        return false;
    }
    result.cycles = static_cast<std::uint32_t>(cycles);
    if (fault.code != 0) {
        result.sessionFault = fault.code;
        return false;
    }
    if (cycles != session.cyclesThisStep) {
        result.sessionFault = kFaultSyncRequest;
        return false;
    }
    if (session.deferredFrameEnd) {
        session.video.endDeferredFrame(session.deferredFrameTick, session.bus.video, session.videoTiming);
    }
    return true;
}

void coldReset68000(StepResult& result, MachineSession& session) {
    result = StepResult{};
    cpu::MoiraM68000::Impl& impl = session.cpu.impl();
    if (!session.machineLoaded) {
        result.sessionFault = kFaultNotLoaded;
        result.pc = instructionPc(session);
        result.masterTick = session.events.currentTick;
        return;
    }
    // The core's clock restarts with the session's cycle totals, so that
    // the two agree from every cold reset on (saved states require it).
    impl.setClock(0);
    const bool soundReady = session.bus.coldReset();
    resetSession(session);
    if (!soundReady) {
        result.sessionFault = kFaultSoundSide;
        result.soundBusFault = 2;
        result.pc = instructionPc(session);
        result.masterTick = session.events.currentTick;
        stopSession(session, result);
        return;
    }
    // The 65C02 as at power-on, held in reset until the 68000 starts it.
    cpu::W65C02Core& soundCpu = *session.w65c02;
    soundCpu.reinitialize();
    soundCpu.setResetLine(1);
    soundCpu.setIrqLine(0);

    startStep(session);
    session.cpu.ready = false;
    impl.level7Latch = false;
    impl.currentLevel = 0;
    impl.presentLevel(0);
    const std::int64_t before = impl.clock();
    const AbortKind kind = impl.resetCatching();
    result.pc = instructionPc(session);
    bool interruptLevelFault = false;
    if (kind != AbortKind::None) interruptLevelFault = describeAbort(session, kind, result);
    if (!finishInstructionBoundary(session, static_cast<std::uint64_t>(impl.clock() - before), result)) {
        if (result.sessionFault == 0) result.sessionFault = kFaultOtherAbort;
        stopSession(session, result);
        return;
    }
    if (kind != AbortKind::None) {
        result.sessionFault = sessionFaultOf(result, interruptLevelFault);
        stopSession(session, result);
        return;
    }
    session.cpu.ready = true;
    result.cpuFault = 0;
    result.opcode = impl.ird();
    session.coldResetDone = true;
}

void stepInstruction(StepResult& result, MachineSession& session) {
    cpu::MoiraM68000::Impl& impl = session.cpu.impl();
    if (session.stopped) {
        result = session.faultRecord;
        result.pc = instructionPc(session);
        result.masterTick = session.events.currentTick;
        result.cycles = 0;
        result.ticks = 0;
        result.stopped = 1;
        return;
    }
    result = StepResult{};
    if (!session.machineLoaded || !session.coldResetDone) {
        result.sessionFault = session.machineLoaded ? kFaultNotColdReset : kFaultNotLoaded;
        result.pc = instructionPc(session);
        result.masterTick = session.events.currentTick;
        return;
    }
    startStep(session);
    const std::uint32_t pc = instructionPc(session);
    result.pc = pc;
    if (!session.cpu.ready) {
        result.cpuFault = 1;
        result.sessionFault = kFaultNotAtBoundary;
        result.masterTick = session.events.currentTick;
        stopSession(session, result);
        return;
    }
    const std::uint16_t opcode = impl.ird();
    const std::int64_t before = impl.clock();
    const AbortKind kind = impl.executeCatching();
    bool interruptLevelFault = false;
    if (kind != AbortKind::None) {
        interruptLevelFault = describeAbort(session, kind, result);
        session.cpu.ready = false;
    } else if (impl.busFault.seen) {
        describeAbort(session, AbortKind::Bus, result);
    } else {
        result.opcode = opcode;
    }
    // A timer programmed during the instruction counts its period from the
    // instruction boundary.
    if (session.bus.timer.writeCount != session.ioTimerMark) hardware::restartIoTimerPeriod(session.bus.timer);

    if (!finishInstructionBoundary(session, static_cast<std::uint64_t>(impl.clock() - before), result)) {
        if (result.sessionFault == 0) result.sessionFault = kFaultOtherAbort;
        stopSession(session, result);
        return;
    }
    if (result.cpuFault != 0) {
        result.sessionFault = sessionFaultOf(result, interruptLevelFault);
        stopSession(session, result);
        return;
    }
    if (impl.halted()) {
        // A double fault halts the processor for good: stop with the PC at
        // which it halted instead of running on silently.
        result.sessionFault = kFaultOtherAbort;
        result.pc = instructionPc(session);
        stopSession(session, result);
        return;
    }
    // A jump back to the cartridge entry from inside the cartridge clears
    // work RAM, as the BIOS's own hand-over finds it.
    if (session.coldBootWatch && pc != session.coldBootEntry && session.bus.lowOverlayOff &&
        insideCartridgeImage(session.bus, pc) && instructionPc(session) == session.coldBootEntry) {
        session.bus.workRam.fill(0);
    }
}

namespace {

// A stopped, unloaded or not cold-reset session runs nothing: one step
// reports why (the stored fault, or session fault 1 or 2). Answers whether
// the session may run.
bool mayRun(ColdBootResult& result, MachineSession& session) {
    if (session.stopped || !session.machineLoaded || !session.coldResetDone) {
        stepInstruction(result.last, session);
        return false;
    }
    return true;
}

// One step of a bounded run, its cycles and ticks added to the run's; false
// when the step faulted (the instruction is then not counted).
bool countedStep(ColdBootResult& result, MachineSession& session) {
    stepInstruction(result.last, session);
    result.cycles += result.last.cycles;
    result.ticks += result.last.ticks;
    if (result.last.sessionFault != 0) return false;
    ++result.instructions;
    return true;
}

// A bounded run that used up its instructions: outcome 1 at the current
// instruction and tick.
void passedLimit(ColdBootResult& result, const MachineSession& session) {
    result.outcome = 1;
    result.last.pc = instructionPc(session);
    result.last.masterTick = session.events.currentTick;
}

}  // namespace

void verifyColdBoot(ColdBootResult& result, MachineSession& session, std::uint32_t entry) {
    result = ColdBootResult{};
    if (entry >= (1u << 24)) {
        result.last.sessionFault = kFaultColdBootEntry;
        result.last.pc = instructionPc(session);
        result.last.masterTick = session.events.currentTick;
        return;
    }
    if (!mayRun(result, session)) return;
    session.coldBootEntry = entry;
    session.coldBootWatch = true;
    for (std::uint64_t i = 0; i < kColdBootInstructionLimit; ++i) {
        if (!countedStep(result, session)) return;
        if (result.last.pc >= 0xF80000 && result.last.pc <= 0xF80FFF && result.last.opcode == 0x4ED0 &&
            instructionPc(session) == entry && session.bus.lowOverlayOff && session.bus.highOverlayOff) {
            result.outcome = 0;
            return;
        }
    }
    passedLimit(result, session);
}

void runFrame(FrameResult& result, MachineSession& session) {
    result = FrameResult{};
    if (!mayRun(result, session)) return;
    const hardware::Um6618Timing& timing = session.videoTiming;
    if (!timing.isRunning()) {
        // Without a running beam no frame can ever end: stop instead of
        // spinning through the instruction limit.
        StepResult& fault = result.last;
        fault.sessionFault = kFaultVideoTiming;
        fault.videoFault = timing.error();
        fault.audioDetailByte = 0xFF;
        fault.pc = instructionPc(session);
        fault.masterTick = session.events.currentTick;
        stopSession(session, fault);
        return;
    }
    const std::uint64_t frame = timing.displayStartCount;
    for (std::uint64_t i = 0; i < kFrameInstructionLimit; ++i) {
        if (!countedStep(result, session)) return;
        if (timing.displayStartCount != frame) {
            result.outcome = kFrameCompleted;
            return;
        }
    }
    passedLimit(result, session);
}

}  // namespace qira::session
