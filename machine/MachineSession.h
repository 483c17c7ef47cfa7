#pragma once
// One running console: every chip of the emulated machine, the master clock
// they all follow, the fault record through which the machine reports that
// it stopped, and the flags that say whether it may run. Everything runs on
// one thread; nothing here locks.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "machine/Interfaces.h"
#include "machine/MasterClock.h"
#include "machine/PendingEventList.h"
#include "machine/SystemBus.h"
#include "machine/cpu/MoiraM68000.h"
#include "machine/cpu/W65C02Core.h"
#include "machine/sound/AudioSampleStream.h"
#include "machine/sound/SoundCpuBus.h"
#include "machine/sound/Um6619.h"
#include "machine/video/FrameComposer.h"
#include "machine/video/Um6618Timing.h"

namespace qira::session {

// Session fault codes.
enum SessionFault : std::uint8_t {
    kFaultNone = 0,
    kFaultNotLoaded = 1,
    kFaultNotColdReset = 2,
    kFaultNotAtBoundary = 3,
    kFaultBus = 4,
    kFaultOtherAbort = 5,
    kFaultSyncRequest = 6,
    kFaultCounterLimit = 7,
    kFaultNoProgress = 8,
    kFaultVideoTiming = 9,
    kFaultIoTimer = 10,
    kFaultSoundSide = 11,
    kFaultInterruptLevel = 12,
    kFaultStateRollback = 13,  // a saved state failed to apply and so did putting the game back
    kFaultColdBootEntry = 14,
};

// The name of a session fault code ("bus fault", ...); "unknown" for a code
// that is not one.
const char* sessionFaultName(std::uint8_t code);

// The outcome of one 68000 step or of the cold reset; also the shape of the
// session's fault record.
struct StepResult {
    std::uint8_t sessionFault = 0;
    std::uint8_t cpuFault = 0;  // 1 not at a boundary, 2 bus access, 3 other abort
    std::uint8_t busFault = 0;
    std::uint8_t syncDetail = 0;
    std::uint8_t videoFault = 0;
    std::uint8_t ioTimerFault = 0;
    std::uint8_t soundBusFault = 0;
    std::uint8_t um6619Fault = 0;
    std::uint8_t audioFault = 0;
    std::uint8_t audioSynthesisFault = 0;
    std::uint8_t audioDetailByte = 0xFF;  // 0xFF: no detail
    std::uint32_t audioDetailWord = 0;
    std::uint32_t faultAddress = 0;
    std::uint8_t faultIsWrite = 0;
    std::uint8_t faultWidth = 0;
    std::uint32_t pc = 0;
    std::uint16_t opcode = 0;
    std::uint32_t cycles = 0;
    std::uint64_t ticks = 0;
    std::uint64_t masterTick = 0;
    std::uint64_t soundCpuCycle = 0;
    std::uint8_t stopped = 0;
};

struct ColdBootResult {
    std::uint8_t outcome = 2;  // 0 handed over to the cartridge, 1 no hand-over, 2 fault
    StepResult last{};
    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;
    std::uint64_t ticks = 0;
};

inline constexpr std::uint64_t kColdBootInstructionLimit = 250'000;

// One emulated frame has the shape of the cold boot's result: outcome 0 the
// frame completed, 1 the instruction limit passed without a new frame, 2 the
// session faulted or could not run (the reason in `last`).
using FrameResult = ColdBootResult;
inline constexpr std::uint8_t kFrameCompleted = 0;
inline constexpr std::uint8_t kFrameLimitReached = 1;
inline constexpr std::uint8_t kFrameFaulted = 2;
inline constexpr std::uint64_t kFrameInstructionLimit = 250'000;

// The fault found by the scheduler; its details become StepResult fields.
struct SyncFaultRecord {
    std::uint8_t code = 0;
    std::uint8_t syncDetail = 0;
    std::uint8_t videoFault = 0;
    std::uint8_t ioTimerFault = 0;
    std::uint8_t soundBusFault = 0;
    std::uint8_t um6619Fault = 0;
    std::uint8_t audioFault = 0;
    std::uint8_t audioSynthesisFault = 0;
    std::uint8_t audioDetailByte = 0xFF;
    std::uint32_t audioDetailWord = 0;
    std::uint32_t soundFaultAddress = 0;
    std::uint64_t soundCpuCycle = 0;
};

struct LineRequest {
    std::uint64_t sequence = 0;
    std::uint8_t line = 0;
    std::uint8_t armed = 0;
};

// The 65C02's instruction starts at the latest two sound-clock edges, kept
// for the host-interrupt look-back. The two slots trade roles at each edge
// instead of being copied.
class SoundCheckpoints {
public:
    // Checkpoint A: the instruction start at the latest edge; B: checkpoint
    // A of the edge before; null where there is none.
    const cpu::W65C02BoundaryRecord* a() const { return held_[latest_] ? &records_[latest_] : nullptr; }
    const cpu::W65C02BoundaryRecord* b() const { return held_[latest_ ^ 1] ? &records_[latest_ ^ 1] : nullptr; }
    // The 65C02's last access before the latest edge (kept while B is).
    const cpu::W65C02BusOperation* savedOperation() const { return savedHeld_ ? &saved_ : nullptr; }

    void reset() {
        held_ = {false, false};
        savedHeld_ = false;
    }
    // Only `a` as checkpoint A (none when null).
    void startFrom(const cpu::W65C02BoundaryRecord* a) {
        reset();
        if (a != nullptr) {
            records_[latest_] = *a;
            held_[latest_] = true;
        }
    }
    // An edge is about to run a cycle of `core`: A becomes B and the core's
    // instruction start, when it stands at one, becomes A. False (and both
    // emptied) when the core stands at a boundary it cannot export.
    bool atEdge(const cpu::W65C02Core& core) {
        latest_ ^= 1;
        savedHeld_ = held_[latest_ ^ 1] && core.lastOperationValid();
        if (savedHeld_) saved_ = core.lastOperation();
        if (!core.atInstructionBoundary()) {
            held_[latest_] = false;
            return true;
        }
        held_[latest_] = core.exportBoundaryRecord(records_[latest_]);
        if (!held_[latest_]) held_[latest_ ^ 1] = false;
        return held_[latest_];
    }

    friend bool operator==(const SoundCheckpoints& l, const SoundCheckpoints& r) {
        const auto same = [](const auto* x, const auto* y) { return x == nullptr ? y == nullptr : y != nullptr && *x == *y; };
        return same(l.a(), r.a()) && same(l.b(), r.b()) && same(l.savedOperation(), r.savedOperation());
    }

private:
    std::array<cpu::W65C02BoundaryRecord, 2> records_{};
    std::array<bool, 2> held_{};
    std::uint8_t latest_ = 0;
    bool savedHeld_ = false;
    cpu::W65C02BusOperation saved_{};
};

class MachineSession final : public cpu::MoiraM68000SyncSink,
                             public cpu::MoiraM68000InterruptAcknowledgeSink,
                             public hardware::SoundControllerInput,
                             public hardware::Um6618TimingSource {
public:
    MachineSession();
    ~MachineSession() override;
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

    // The scheduler: brings every chip to the 68000's time.
    cpu::SyncAnswer onCpuSync(const cpu::SyncRequest& request) override;
    int acknowledgeInterrupt(int level) override;
    std::uint16_t readController(int index) override;
    std::uint64_t beamPosition() override;
    std::uint8_t beforeRegisterWrite(std::uint16_t wordOffset, std::uint16_t value) override;
    std::uint8_t setDisplayMode(std::uint16_t word) override;
    std::uint8_t postLineRequest(int slot, std::uint16_t value) override;
    void onStatusRead() override;

    std::uint64_t masterTick() const { return events.currentTick; }
    hardware::VideoTimingSnapshot videoTimingSnapshot() const { return videoTiming.snapshot(); }

    // Members, in order.
    std::uint64_t tickLimit = ~0ull;
    hardware::SystemBus bus;
    hardware::Um6619 um6619;
    hardware::AudioSampleStream audio;
    hardware::SoundCpuBus soundBus;
    std::unique_ptr<cpu::W65C02Core> w65c02;
    PendingEventList events;
    hardware::Um6618Timing videoTiming;
    // Frame buffers, composer, latched descriptor and the video-output-invalid flag.
    hardware::VideoOutput video;
    cpu::MoiraM68000 cpu;
    StepResult faultRecord{};
    // Step bookkeeping.
    std::uint64_t stepStartTick = 0;
    std::uint64_t cyclesTotal = 0;  // 68000 cycles synchronised since reset
    std::uint64_t cyclesThisStep = 0;
    std::uint64_t ioTimerMark = 0;
    bool deferredFrameEnd = false;
    std::uint64_t deferredFrameTick = 0;
    std::int64_t syncedClock = 0;  // the 68000 clock the next request must start at
    SyncFaultRecord syncFault{};
    // Sound-processor bookkeeping.
    std::uint64_t soundCycles = 0;  // 65C02 cycles since reset
    SoundCheckpoints checkpoints;
    std::uint64_t nextSoundEdge = 0;
    bool nextSoundEdgeValid = false;
    std::uint32_t soundEdgePhase = 0;
    std::optional<std::uint64_t> firstSoundEdge;  // first and latest edges at which the 65C02 ran
    std::optional<std::uint64_t> lastSoundEdge;
    std::uint64_t runEdgeMark = 0;
    std::uint64_t nmiServed = 0;
    std::array<std::uint16_t, 2> controllers{0xFFFF, 0xFFFF};
    std::uint8_t pendingMask = 0;  // bits 3-7 = interrupt levels 3-7
    std::array<LineRequest, 2> lineRequests{};
    std::uint64_t lineSequence = 0;  // the last sequence number given out
    std::uint32_t coldBootEntry = 0;
    bool coldBootWatch = false;
    bool soundClockRunning = false;
    bool machineLoaded = false;
    bool coldResetDone = false;
    bool stopped = false;

private:
    friend void resetSession(MachineSession& session);

    // The scheduler (Scheduler.cpp).
    enum class QuietStretch : std::uint8_t {
        Fault,        // a check failed; the sync fault record says why
        NothingRan,   // the loop must judge the next step itself
        Ran,          // time passed or an edge ran; the loop goes on
        TicksUsedUp,  // every clock stands at the request's end
    };
    bool synchronise(const cpu::SyncRequest& request);
    bool syncFailed(std::uint8_t code);
    bool soundSideFailed();
    bool soundBusFailed();
    bool ioTimerFailed(std::uint8_t ioTimerFault);
    bool videoTimingFailed(std::uint8_t videoFault);
    bool noProgress(std::uint8_t syncDetail);
    bool updateSoundRunState();
    bool lookBackForHostInterrupt(bool irqLineBefore);
    bool runEvents(std::uint64_t ticks);
    bool serveDueUm6619Timer();
    QuietStretch runQuietly(std::uint64_t& left);
    void passQuietTicks(std::uint64_t ticks);
    bool soundEdgeStep();
    std::uint64_t quietLimit(std::uint64_t now, std::uint64_t horizon) const;
    bool stepLength(std::uint64_t left, std::uint64_t& step);
    bool slowStep(std::uint64_t step);
    void lineEnded(std::uint64_t beamEvents);
    void raiseTimerInterrupt();
    void updateSoundIrqStatus();
};

// Releases a session (the shell's one way to end a game).
void destroyMachineSession(MachineSession* session);

// The display state from which the renderer draws one picture.
hardware::PresentationDescriptor buildPresentationDescriptor(const MachineSession& session);

// The level of a pending mask: its highest set bit among 3-7, or 0.
int interruptLevelOfMask(std::uint8_t mask);
// Presents the mask's level to the 68000 (with the level-7 latch).
void setInterruptLevelFromMask(cpu::MoiraM68000& cpu, std::uint8_t mask);
// Acts on the line requests that match the line just reached.
void serviceLineRequests(MachineSession& session, std::uint16_t line);

// Back to power-on, keeping the loaded images and the machine-loaded flag.
void resetSession(MachineSession& session);

bool finishInstructionBoundary(MachineSession& session, std::uint64_t cycles, StepResult& result);
void coldReset68000(StepResult& result, MachineSession& session);
void stepInstruction(StepResult& result, MachineSession& session);
void verifyColdBoot(ColdBootResult& result, MachineSession& session, std::uint32_t entry);
// Steps the session one 68000 instruction at a time until the UM6618's
// display-start count changes (the next displayed frame has begun), at most
// kFrameInstructionLimit instructions, stopping at the first fault. A session
// whose video timing is not running is stopped with session fault 9. This is
// the one frame loop: the shell's frame driver and the tools call it alike.
void runFrame(FrameResult& result, MachineSession& session);

}  // namespace qira::session
