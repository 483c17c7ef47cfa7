// Capture, validation and transactional restore on the running busy
// cartridge: result codes, rollback, determinism across a restore, and a
// soak that saves at a dense sample of instruction boundaries.

#include <gtest/gtest.h>

#include "StateRig.h"
#include "media/state/RestoreSeam.h"
#include "media/state/RuntimeStatePayload.h"

namespace {

using namespace qira;
using namespace qira::state;
using qira::test::bootBusySession;
using qira::test::capturePayload;
using qira::test::runFrame;

std::unique_ptr<session::MachineSession> busyAfter(int frames) {
    auto machine = bootBusySession();
    if (!machine) return nullptr;
    for (int i = 0; i < frames; ++i) {
        if (!runFrame(*machine)) return nullptr;
    }
    return machine;
}

MachineSnapshotPointer captured(const session::MachineSession& machine) {
    auto snapshot = std::make_unique<MachineSnapshot>();
    initMachineSnapshot(*snapshot);
    EXPECT_EQ(captureSnapshot(machine, *snapshot), kCaptured);
    return snapshot;
}

TEST(Snapshot, StoppedOrUnloadedSessionsAreNotCapturedNorRestored) {
    auto machine = busyAfter(3);
    ASSERT_TRUE(machine);
    const MachineSnapshotPointer valid = captured(*machine);
    MachineSnapshot untouched;
    initMachineSnapshot(untouched);
    machine->stopped = true;
    EXPECT_EQ(captureSnapshot(*machine, untouched), kCaptureNotRunning);
    EXPECT_EQ(restoreSnapshot(*machine, *valid), kRestoreNotRunning);
    machine->stopped = false;
    machine->coldResetDone = false;
    EXPECT_EQ(captureSnapshot(*machine, untouched), kCaptureNotRunning);
    machine->coldResetDone = true;
    EXPECT_FALSE(untouched.bus);
    EXPECT_EQ(restoreSnapshot(*machine, *valid), kRestored);
}

TEST(Snapshot, CaptureWithoutAudioBufferChangesNothing) {
    auto machine = busyAfter(2);
    ASSERT_TRUE(machine);
    MachineSnapshotPointer kept = captured(*machine);
    const RuntimeStateBytes before = encodeRuntimeStatePayload(*kept);
    machine->audio = hardware::AudioSampleStream(false);
    EXPECT_EQ(captureSnapshot(*machine, *kept), kCaptureUnavailable);
    EXPECT_TRUE(encodeRuntimeStatePayload(*kept).bytes == before.bytes);
}

// Snapshots that are consistent on their own but cannot be loaded into the
// live session, each refused by validation before anything changes.
TEST(Snapshot, ValidationRefusesWhatThisSessionCannotTake) {
    auto machine = busyAfter(5);
    ASSERT_TRUE(machine);
    const std::vector<std::uint8_t> live = capturePayload(*machine);
    struct Case {
        const char* name;
        std::function<void(MachineSnapshot&)> change;
    };
    const std::vector<Case> cases = {
        {"another cartridge size", [](MachineSnapshot& s) { s.bus->cartridgeSize = 8192; }},
        {"UMC6650 present", [](MachineSnapshot& s) { s.bus->umc6650Present = 1; }},
        {"master tick past the limit", [&](MachineSnapshot&) { machine->tickLimit = machine->events.currentTick - 1; }},
        {"next sound edge one tick late", [](MachineSnapshot& s) { *s.scheduler.nextSoundEdge += 1; }},
        {"68000 level 5 with mask 0x40",
         [](MachineSnapshot& s) {
             s.cpu.interruptLevel = 5;
             s.interruptMask = 0x40;
         }},
        {"frame open with another display rectangle", [](MachineSnapshot& s) { s.video->displayRect[1] -= 8; }},
    };
    for (const Case& c : cases) {
        MachineSnapshotPointer snapshot = captured(*machine);
        ASSERT_TRUE(snapshot->scheduler.nextSoundEdge && snapshot->video->frameOpen == 1);
        c.change(*snapshot);
        EXPECT_FALSE(validateSnapshot(*machine, *snapshot)) << c.name;
        EXPECT_EQ(restoreSnapshot(*machine, *snapshot), kRestoreInvalid) << c.name;
        machine->tickLimit = ~0ull;
        EXPECT_TRUE(capturePayload(*machine) == live) << c.name;
    }
}

// Apply steps that break off part-way: the first call writes the work RAM
// and fails; a second call (the rollback) applies for real, or fails too.
int applyCalls = 0;
bool applyHalfway(session::MachineSession& session, const MachineSnapshot& snapshot) {
    ++applyCalls;
    session.bus.workRam = snapshot.bus->workRam;
    session.bus.workRam[applyCalls] ^= 0xFF;
    return false;
}
bool applyHalfwayOnce(session::MachineSession& session, const MachineSnapshot& snapshot) {
    return applyCalls == 0 ? applyHalfway(session, snapshot) : applySnapshot(session, snapshot);
}

TEST(Snapshot, FailedApplyRollsBackToTheBackup) {
    auto machine = busyAfter(4);
    ASSERT_TRUE(machine);
    const std::vector<std::uint8_t> before = capturePayload(*machine);
    const MachineSnapshotPointer earlier = captured(*machine);
    ASSERT_TRUE(runFrame(*machine));
    const std::vector<std::uint8_t> live = capturePayload(*machine);
    ASSERT_FALSE(live == before);
    applyCalls = 0;
    EXPECT_EQ(detail::restoreSnapshotApplyingWith(*machine, *earlier, applyHalfwayOnce), kRestoreRolledBack);
    EXPECT_TRUE(capturePayload(*machine) == live);
    EXPECT_TRUE(runFrame(*machine));
}

// A restore leaves nothing of the live run that the state does not carry:
// no line request the state has not armed, and no look-back checkpoint.
TEST(Snapshot, RestoreDropsLiveLineRequestsAndCheckpoints) {
    auto machine = busyAfter(2);
    ASSERT_TRUE(machine);
    const std::vector<std::uint8_t> before = capturePayload(*machine);
    const MachineSnapshotPointer snapshot = captured(*machine);
    ASSERT_FALSE(machine->lineRequests[0].armed != 0 && machine->lineRequests[1].armed != 0);
    ASSERT_EQ(machine->bus.write16(0xF0000A, 0x8000 | 100), 0);  // both line requests armed
    ASSERT_EQ(machine->bus.write16(0xF0000C, 0x8000 | 101), 0);
    const qira::cpu::W65C02BoundaryRecord record{};
    machine->checkpoints.startFrom(&record);
    ASSERT_EQ(restoreSnapshot(*machine, *snapshot), kRestored);
    EXPECT_TRUE(capturePayload(*machine) == before);
    EXPECT_EQ(machine->checkpoints.a(), nullptr);
    EXPECT_EQ(machine->checkpoints.b(), nullptr);
}

// When applying the backup fails as well, the game is stopped with a fault
// instead of being reported unchanged: nothing runs until a cold reset.
TEST(Snapshot, FailedRollbackStopsTheSession) {
    auto machine = busyAfter(4);
    ASSERT_TRUE(machine);
    const MachineSnapshotPointer earlier = captured(*machine);
    ASSERT_TRUE(runFrame(*machine));
    applyCalls = 0;
    EXPECT_EQ(detail::restoreSnapshotApplyingWith(*machine, *earlier, applyHalfway), kRestoreRollbackFailed);
    EXPECT_EQ(applyCalls, 2);
    EXPECT_TRUE(machine->stopped);
    session::StepResult step;
    session::stepInstruction(step, *machine);
    EXPECT_EQ(step.sessionFault, session::kFaultStateRollback);
    EXPECT_EQ(step.stopped, 1);
    MachineSnapshot none;
    initMachineSnapshot(none);
    EXPECT_EQ(captureSnapshot(*machine, none), kCaptureNotRunning);
    EXPECT_EQ(restoreSnapshot(*machine, *earlier), kRestoreNotRunning);
}

// Frames and sound of a run restored from a state equal those of the run
// that was never interrupted. The controller words change every frame, so
// they are part of what is carried over. The state is taken at a frame
// start with no host interrupt pending at the sound processor: that keeps
// it outside the look-back window, whose two checkpoints a saved state does
// not carry (a state taken within 44 ticks of a host interrupt may let the
// restored 65C02 take the interrupt one instruction later).
TEST(Snapshot, RestoredRunMatchesTheUninterruptedRun) {
    constexpr int kStateFrame = 21;
    constexpr int kLastFrame = 72;  // across a hold and restart of the sound processor
    auto pads = [](session::MachineSession& m, int frame) {
        m.controllers = {static_cast<std::uint16_t>(0xFFFF ^ (frame << 4)), static_cast<std::uint16_t>(0xFF0F | frame)};
    };
    auto uninterrupted = bootBusySession();
    ASSERT_TRUE(uninterrupted);
    std::vector<std::uint8_t> state;
    test::RunHashes whole;
    for (int frame = 0; frame < kLastFrame; ++frame) {
        if (frame == kStateFrame) {
            ASSERT_EQ(uninterrupted->soundBus.irqStatus() & 0x20, 0) << "outside the look-back window";
            state = capturePayload(*uninterrupted);
            whole = {};
        }
        pads(*uninterrupted, frame);
        ASSERT_TRUE(runFrame(*uninterrupted, &whole));
    }
    ASSERT_FALSE(state.empty());

    // Restored into a machine that ran elsewhere for a while.
    auto restored = busyAfter(3);
    ASSERT_TRUE(restored);
    DecodedRuntimeState decoded = decodeRuntimeStatePayload(state.data(), state.size());
    ASSERT_EQ(decoded.code, 0);
    ASSERT_EQ(restoreSnapshot(*restored, *decoded.snapshot), kRestored);
    test::RunHashes resumed;
    for (int frame = kStateFrame; frame < kLastFrame; ++frame) {
        pads(*restored, frame);
        ASSERT_TRUE(runFrame(*restored, &resumed));
    }
    EXPECT_EQ(resumed.frames, whole.frames);
    EXPECT_EQ(resumed.audio, whole.audio);
    EXPECT_TRUE(capturePayload(*restored) == capturePayload(*uninterrupted));
}

// The same at many boundaries inside frames, not one frame start: a state
// taken at any of them and restored into a machine that ran elsewhere runs
// on to exactly the machine of the run that was never interrupted: every
// frame and its sound from the restore on (the frame it was taken in
// included, whose first lines were drawn before the save), and at the end
// its whole state byte for byte. The states are taken outside the
// look-back window, as above.
TEST(Snapshot, RestoresAtManyMidFrameBoundariesMatchTheUninterruptedRun) {
    constexpr std::uint64_t kEvery = 7'919;  // instructions apart: the states fall anywhere in their frames
    constexpr std::size_t kStates = 12;
    constexpr int kLastFrame = 9;  // the twelfth state falls in frame 7
    auto uninterrupted = bootBusySession();
    ASSERT_TRUE(uninterrupted);
    std::vector<std::vector<std::uint8_t>> states;
    std::vector<int> stateFrames;         // the frame each state was taken in
    std::vector<std::uint64_t> phases;    // the master tick into that frame
    std::vector<test::RunHashes> frames;  // each frame's picture and sound
    std::uint64_t boundary = 0;
    std::uint64_t frameStart = 0;
    for (int frame = 0; frame < kLastFrame; ++frame) {
        frameStart = uninterrupted->masterTick();
        frames.emplace_back();
        ASSERT_TRUE(runFrame(*uninterrupted, &frames.back(), [&] {
            ++boundary;
            if (frame < 2 || boundary % kEvery != 0 || states.size() == kStates) return;
            if ((uninterrupted->soundBus.irqStatus() & 0x20) != 0) return;
            states.push_back(capturePayload(*uninterrupted));
            stateFrames.push_back(frame);
            phases.push_back(uninterrupted->masterTick() - frameStart);
        }));
    }
    ASSERT_EQ(states.size(), kStates);
    const std::vector<std::uint8_t> end = capturePayload(*uninterrupted);

    auto restored = busyAfter(1);
    ASSERT_TRUE(restored);
    for (std::size_t i = 0; i < states.size(); ++i) {
        const DecodedRuntimeState decoded = decodeRuntimeStatePayload(states[i].data(), states[i].size());
        ASSERT_EQ(decoded.code, 0);
        ASSERT_EQ(restoreSnapshot(*restored, *decoded.snapshot), kRestored) << "state " << i;
        for (int frame = stateFrames[i]; frame < kLastFrame; ++frame) {
            test::RunHashes hashes;
            ASSERT_TRUE(runFrame(*restored, &hashes));
            EXPECT_EQ(hashes, frames[frame]) << "state " << i << ", taken " << phases[i]
                                             << " ticks into frame " << stateFrames[i] << ": frame " << frame;
        }
        EXPECT_TRUE(capturePayload(*restored) == end)
            << "state " << i << ", taken " << phases[i] << " ticks into its frame";
    }
}

// Every sampled boundary of a running machine can be saved: the capture
// passes its own validation, encodes, decodes and validates again; at a
// sparser sample the state is restored and captured again, byte for byte.
void soak(int frames, int every, int roundTripEvery) {
    auto machine = bootBusySession();
    ASSERT_TRUE(machine);
    std::uint64_t boundary = 0;
    int failures = 0;
    for (int frame = 0; frame < frames && failures < 5; ++frame) {
        ASSERT_TRUE(runFrame(*machine, nullptr, [&] {
            ++boundary;
            if (boundary % every != 0 || failures >= 5) return;
            MachineSnapshot snapshot;
            initMachineSnapshot(snapshot);
            const std::uint8_t code = captureSnapshot(*machine, snapshot);
            if (code != kCaptured) {
                ADD_FAILURE() << "capture " << int(code) << " at boundary " << boundary;
                ++failures;
                return;
            }
            const RuntimeStateBytes payload = encodeRuntimeStatePayload(snapshot);
            const DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload.bytes.data(), payload.bytes.size());
            if (payload.code != 0 || decoded.code != 0 || !validateSnapshot(*machine, *decoded.snapshot)) {
                ADD_FAILURE() << "payload " << int(payload.code) << " decode " << int(decoded.code) << " at boundary "
                              << boundary;
                ++failures;
                return;
            }
            if (boundary % roundTripEvery == 0) {
                const std::uint8_t restored = restoreSnapshot(*machine, *decoded.snapshot);
                if (restored != kRestored || !(capturePayload(*machine) == payload.bytes)) {
                    ADD_FAILURE() << "round trip " << int(restored) << " at boundary " << boundary;
                    ++failures;
                }
            }
        }));
    }
}

// Under Wine every megabyte-sized block of a capture is fresh memory from the
// system, so the Windows build samples more sparsely; the native build
// covers the dense sample.
#if defined(_WIN32)
constexpr int kSoakEvery = 467;
#else
constexpr int kSoakEvery = 31;
#endif

TEST(Snapshot, SoakSavesADenseSampleOfBoundaries) { soak(24, kSoakEvery, kSoakEvery * 101); }

// Every boundary of a long run; outside the default suite
// (--gtest_also_run_disabled_tests).
TEST(Snapshot, DISABLED_SoakSavesEveryBoundary) { soak(120, 1, 1'009); }

}  // namespace
