#include "machine/MachineSession.h"

#include <limits>

namespace qira::session {

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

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

const char* sessionFaultName(std::uint8_t code) {
    switch (code) {
    case kFaultNone: return "none";
    case kFaultNotLoaded: return "no machine loaded";
    case kFaultNotColdReset: return "not cold-reset";
    case kFaultNotAtBoundary: return "68000 not at an instruction boundary";
    case kFaultBus: return "68000 bus fault";
    case kFaultOtherAbort: return "other abort";
    case kFaultSyncRequest: return "malformed synchronisation";
    case kFaultCounterLimit: return "counter limit";
    case kFaultNoProgress: return "no progress";
    case kFaultVideoTiming: return "video timing";
    case kFaultIoTimer: return "I/O timer";
    case kFaultSoundSide: return "sound side";
    case kFaultInterruptLevel: return "interrupt level above 7";
    case kFaultStateRollback: return "saved-state rollback failed";
    case kFaultColdBootEntry: return "cold-boot entry above 24 bits";
    default: return "unknown";
    }
}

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
        if (level == 3) bus.acknowledgeTimer();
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
        syncFault.videoFault = videoTiming.error();
        return 12;
    }
    videoTiming.requestMode(word);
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
    session.checkpoints.reset();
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

}  // namespace qira::session
