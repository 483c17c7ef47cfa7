/*
 * Drives the save and load state commands against a booted machine session, an in-memory file
 * store and a host that records every status, operation message and front-end step. Each fixture
 * test starts a real background writer and fills a StateCommandTarget. saveState captures the
 * machine and leaves the pending write in job. loadState or collectSaveStateResult consumes that
 * future before anything else happens. The tests check the exact texts, the order of the
 * resynchronisation steps, and that refused or rolled-back loads leave the master tick and work
 * RAM as they were.
 */
#include "tools/StateCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MemoryMediaHost.h"
#include "MemoryWriteHost.h"
#include "StateRig.h"
#include "media/state/RestoreSeam.h"
#include "media/state/RuntimeStateFile.h"
#include "media/state/RuntimeStatePayload.h"

namespace qira::tools {
namespace {

using state::PathKind;

// Executable folder used by every path here; slot files are expected under its save subfolder, for
// example C:\zorv\save\<hex digest>.0.rts for slot 0.
const std::wstring kFolder = L"C:\\zorv";

// Every byte of the identity equals fill, so different fills give different games; the other-game
// case wraps a payload under identityOf(0x11) while the fixture uses 0x5A.
state::GameId identityOf(std::uint8_t fill) {
    state::GameId id{};
    id.fill(fill);
    return id;
}

// The application as the state commands see it: English texts, the status
// strip as two lists, the state files in memory and every front-end step
// recorded by name.
class FakeStateHost final : public StateCommandHost {
public:
    // Holds the file store by reference, so it must outlive the host; the identity is copied and
    // used for every path lookup and file read.
    FakeStateHost(test::MemoryMediaHost& files, const state::GameId& identity) : files_(files), identity_(identity) {}

    // Returns the English text as given and ignores the first argument, so tests can compare the
    // exact expected messages.
    std::wstring text(const wchar_t*, const wchar_t* english) override { return english; }
    // Failures and warnings land here, while successful outcomes go to operations; several tests
    // tell a load's success from its failure only by which list grew.
    void showStatus(std::wstring text) override { statuses.push_back(std::move(text)); }
    void showOperationMessage(std::wstring text) override { operations.push_back(std::move(text)); }

    // Path resolution and reading go through the real state functions over the in-memory files, so
    // the legacy fallback and the header checks behave as they do in the application.
    state::SavePathResult runtimeStatePath(std::uint8_t slot, bool legacy) override {
        return state::runtimeStatePath(files_, kFolder, identity_, slot, legacy);
    }
    PathKind probePath(const std::wstring& path) override { return files_.probePath(path); }
    state::RuntimeStateBytes readRuntimeStateFile(const std::wstring& path) override {
        return state::readRuntimeStateFile(files_, path, identity_);
    }
    // Uses the base class's transactional restore unless a test has set restoreWith to inject a
    // failing or altering restore.
    std::uint8_t restore(session::MachineSession& session, const state::MachineSnapshot& snapshot) override {
        return restoreWith ? restoreWith(session, snapshot) : StateCommandHost::restore(session, snapshot);
    }

    void scheduleCartridgeSaveCheck() override { calls.push_back("scheduleCartridgeSaveCheck"); }
    // Logs the query as well as answering it, so its position inside the resynchronisation order
    // is checked too.
    bool recordingActive() override {
        calls.push_back("recordingActive");
        return recording;
    }
    // Clears the recording flag and returns whatever result the test preset; by default the finish
    // succeeds with a path and no error text.
    output::RecordingResult stopRecording() override {
        calls.push_back("stopRecording");
        recording = false;
        return recordingResult;
    }
    void rearmAudioAfterLoad() override { calls.push_back("rearmAudioAfterLoad"); }
    void resumeFrontEnd() override { calls.push_back("resumeFrontEnd"); }
    void pushPadWords() override { calls.push_back("pushPadWords"); }
    void handOffFrameAudio() override { calls.push_back("handOffFrameAudio"); }
    void anchorFrameClock() override { calls.push_back("anchorFrameClock"); }
    // Returning false here is what ends the resynchronisation before presentFrame, as the picture
    // snapshot test checks.
    bool snapshotVideoFrame() override {
        calls.push_back("snapshotVideoFrame");
        return snapshotWorks;
    }
    void presentFrame() override { calls.push_back("presentFrame"); }
    void stopGame() override { calls.push_back("stopGame"); }

    std::vector<std::wstring> statuses;
    std::vector<std::wstring> operations;
    std::vector<std::string> calls;
    bool recording = false;
    output::RecordingResult recordingResult{true, L"C:\\zorv\\record\\game.mp4", {}};
    bool snapshotWorks = true;
    // In place of the transactional restore when set.
    std::function<std::uint8_t(session::MachineSession&, const state::MachineSnapshot&)> restoreWith;

private:
    test::MemoryMediaHost& files_;
    state::GameId identity_;
};

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool startsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

// Steps a successful load makes, in this exact order; a test with an active recording inserts
// stopRecording right after recordingActive, and a restore that cannot be undone makes only
// stopGame.
const std::vector<std::string> kResyncOrder = {
    "scheduleCartridgeSaveCheck", "recordingActive",  "rearmAudioAfterLoad", "resumeFrontEnd", "pushPadWords",
    "handOffFrameAudio",          "anchorFrameClock", "snapshotVideoFrame",  "presentFrame"};

class StateCommandsTest : public ::testing::Test {
protected:
    // Every test starts with a session that has already run, the exe folder present in the file
    // store and a started writer, so a save completes without more set-up.
    void SetUp() override {
        session = test::bootBusySession();
        ASSERT_NE(session, nullptr);
        files.folders.insert(kFolder);
        writer.start();
        target.session = session.get();
        target.gameLoaded = true;
        target.identity = identity;
        target.exeFolder = kFolder;
    }

    // Saves the running machine into the target's slot and waits for the file.
    std::wstring saveNow() {
        // Passing true to collectSaveStateResult waits for the write; the stored path is then cut
        // out of the last operation message after its prefix, and an empty result means the save
        // failed so callers can ASSERT on it.
        saveState(target, job, writer, host);
        EXPECT_TRUE(collectSaveStateResult(job, true, host));
        EXPECT_FALSE(host.operations.empty());
        const std::wstring stored = L"Save state stored safely: ";
        if (host.operations.empty() || !startsWith(host.operations.back(), stored)) return {};
        return host.operations.back().substr(stored.size());
    }

    // Advances the machine so its tick and RAM move away from any state saved earlier, giving a
    // load something visible to undo.
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(test::runFrame(*session));
    }

    state::GameId identity = identityOf(0x5A);
    std::unique_ptr<session::MachineSession> session;
    test::MemoryMediaHost files;
    // Members initialise in declaration order: files comes first because writes, writer and host
    // all hold references to it.
    test::MemoryWriteHost writes{files};
    state::RuntimeStateWriter writer{files, writes};
    FakeStateHost host{files, identity};
    StateCommandTarget target;
    // The pending background write; while it is valid a second save press is ignored and a load
    // waits for it before reading the slot file.
    std::future<state::RuntimeStateSaveResult> job;
};

TEST_F(StateCommandsTest, SaveThenLoadPutsTheSavedMachineBackAndResynchronisesInOrder) {
    runFrames(3);
    // Kept to prove that the load brings back exactly the machine captured by the save below.
    const auto savedRam = session->bus.workRam;
    const std::uint64_t savedTick = session->masterTick();
    session->bus.sramDirty = false;  // so that the saved state holds a clean SRAM
    saveState(target, job, writer, host);
    // The save only captures and queues; completion is reported later by whichever command
    // collects job.
    ASSERT_EQ(host.operations, std::vector<std::wstring>{L"Save state captured; writing it safely in the background."});
    EXPECT_TRUE(job.valid());
    runFrames(4);
    ASSERT_NE(session->masterTick(), savedTick);

    // The load waits for the write still in progress, then reads its file.
    session->bus.sramDirty = false;
    // The load first collects the pending write, which adds the stored message as operations[1],
    // then restores and adds operations[2].
    loadState(target, job, host);
    EXPECT_TRUE(host.statuses.empty());
    // Slot 0 of the fixture game: folder, save subfolder, hex digest of identity 0x5A, then
    // .0.rts.
    const std::wstring path = kFolder + L"\\save\\" + state::digestToHex(identity) + L".0.rts";
    ASSERT_EQ(host.operations.size(), 3u);
    EXPECT_EQ(host.operations[1], L"Save state stored safely: " + path);
    EXPECT_EQ(host.operations[2], L"Save state restored completely: " + path);
    EXPECT_EQ(host.calls, kResyncOrder);
    EXPECT_EQ(session->masterTick(), savedTick);
    EXPECT_EQ(session->bus.workRam, savedRam);
    // The restored SRAM goes to the cartridge save although the state saved
    // it clean.
    const std::vector<std::uint8_t>& file = files.files.at(path);
    // Skips the first 96 bytes, the part before the payload as these tests slice the file, and
    // decodes the payload alone.
    const state::DecodedRuntimeState saved = state::decodeRuntimeStatePayload(file.data() + 96, file.size() - 96);
    ASSERT_TRUE(saved.snapshot);
    EXPECT_EQ(saved.snapshot->bus->sramDirty, 0);
    EXPECT_TRUE(session->bus.sramDirty);
    // The load consumed the future, so no write stays pending.
    EXPECT_FALSE(job.valid());
}

TEST_F(StateCommandsTest, SavingIsRefusedWithoutAGameAndLeavesTheMachineAlone) {
    // A copy with no session, then a copy that says no game is loaded; both are refused with the
    // same text and neither starts a write.
    StateCommandTarget none = target;
    none.session = nullptr;
    saveState(none, job, writer, host);
    loadState(none, job, host);
    StateCommandTarget noIdentity = target;
    noIdentity.gameLoaded = false;
    saveState(noIdentity, job, writer, host);
    EXPECT_EQ(host.statuses, (std::vector<std::wstring>{L"Save state failed: no game is currently running.",
                                                        L"Load state failed: no game is currently running.",
                                                        L"Save state failed: no game is currently running."}));
    EXPECT_FALSE(job.valid());
}

TEST_F(StateCommandsTest, ARepeatedPressWhileTheWriteIsPendingIsIgnored) {
    state::RuntimeStateWriter idle{files, writes};  // never started: the first request stays pending
    saveState(target, job, idle, host);
    ASSERT_TRUE(job.valid());
    // The second press finds job valid, reports an operation message rather than an error, and
    // keeps the first future.
    saveState(target, job, idle, host);
    EXPECT_EQ(host.operations.back(),
              L"The previous save state is still being written safely; this repeated press was ignored.");
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_TRUE(job.valid());
    // A zero wait times out because the idle writer was never started, so the first write has
    // still not run.
    EXPECT_EQ(job.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST_F(StateCommandsTest, AWriterThatRefusesTheRequestIsReportedWithItsText) {
    // A stopped writer rejects the request; its own reason is appended after the fixed prefix and
    // job stays empty.
    writer.stop();
    saveState(target, job, writer, host);
    EXPECT_EQ(host.statuses,
              std::vector<std::wstring>{L"Could not start the background save-state write: The runtime-state writer is "
                                        L"stopping."});
    EXPECT_FALSE(job.valid());
}

TEST_F(StateCommandsTest, ACaptureFailureIsReportedByItsCode) {
    // A stopped session fails the capture before anything is queued.
    session->stopped = true;
    saveState(target, job, writer, host);
    EXPECT_EQ(host.statuses,
              std::vector<std::wstring>{L"Save state failed: the game has stopped; restart it or load the ROM again."});
    EXPECT_FALSE(job.valid());

    const std::pair<std::uint8_t, std::wstring> cases[] = {
        {state::kCaptureUnavailable, L"Save state failed: the machine could not be captured right now (memory is low, "
                                     L"or the sound processor is between states); please try again."},
        {state::kCaptureInvalid, L"Save state failed: the whole-machine state failed validation."},
        {9, L"Save state failed: the machine is not at a safe CPU instruction boundary."},
    };
    // Streamed as int so a failure prints the code as a number rather than as a character.
    for (const auto& [code, text] : cases) EXPECT_EQ(captureFailureText(code, host), text) << int{code};
}

TEST_F(StateCommandsTest, ABadSlotFileLeavesTheRunningGameUnchanged) {
    const std::wstring path = saveNow();
    ASSERT_FALSE(path.empty());
    const std::vector<std::uint8_t> good = files.files.at(path);
    // The same payload wrapped under identity 0x11, so the file is well formed but names another
    // game.
    std::vector<std::uint8_t> otherGame = state::buildRuntimeStateFile(
        files, identityOf(0x11), std::vector<std::uint8_t>(good.begin() + 96, good.end())).bytes;
    std::vector<std::uint8_t> badPayload(good.begin() + 96, good.end());
    badPayload[3] = 'X';  // the payload's magic
    // Wrapped with the right identity, so the header checks pass and only decoding the payload
    // fails.
    const std::vector<std::uint8_t> undecodable = state::buildRuntimeStateFile(files, identity, badPayload).bytes;
    std::vector<std::uint8_t> flipped = good;
    // Flips one bit 70,000 bytes into the payload without rebuilding the header, so the integrity
    // check fails; this needs the payload to be longer than that.
    flipped[96 + 70'000] ^= 0x01;
    // Whole and consistent, but for a cartridge of another size: refused by
    // the check against the running machine, before the restore.
    const state::DecodedRuntimeState decoded =
        state::decodeRuntimeStatePayload(good.data() + 96, good.size() - 96);
    ASSERT_TRUE(decoded.snapshot);
    // The bus is reached through a pointer, so this field can change although decoded is const;
    // the re-encoded file is whole but no longer matches the running cartridge.
    decoded.snapshot->bus->cartridgeSize = 8192;
    const std::vector<std::uint8_t> otherSize =
        state::buildRuntimeStateFile(files, identity, state::encodeRuntimeStatePayload(*decoded.snapshot).bytes).bytes;

    const std::wstring unchanged = L"Load state failed; the running game is unchanged: ";
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::wstring expected;
        // True where only the prefix is fixed and some reason must follow it, as for the file cut
        // off after 96 bytes.
        bool prefixOnly;
    } cases[] = {
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 96), unchanged, true},
        {"another game", otherGame, unchanged + L"The runtime state belongs to a different normalized ROM.", false},
        {"one flipped byte", flipped, unchanged + L"The runtime-state integrity check failed.", false},
        {"undecodable payload", undecodable,
         L"Load state failed: this build cannot safely restore the complete state; the running game is unchanged.",
         false},
        {"another cartridge size", otherSize,
         L"Load state failed: this build cannot safely restore the complete state; the running game is unchanged.",
         false},
    };
    runFrames(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the slot file in place, so every load reads only that case's bytes.
        files.files[path] = c.file;
        host.statuses.clear();
        host.calls.clear();
        const auto ram = session->bus.workRam;
        const std::uint64_t tick = session->masterTick();
        loadState(target, job, host);
        ASSERT_EQ(host.statuses.size(), 1u);
        if (c.prefixOnly) {
            EXPECT_TRUE(startsWith(host.statuses[0], c.expected));
            EXPECT_GT(host.statuses[0].size(), c.expected.size());
        } else {
            EXPECT_EQ(host.statuses[0], c.expected);
        }
        // A refused load makes no front-end step at all, and the tick and RAM checks below show
        // the machine was not touched.
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(session->masterTick(), tick);
        EXPECT_EQ(session->bus.workRam, ram);
        ASSERT_TRUE(test::runFrame(*session));  // the game goes on
    }
}

TEST_F(StateCommandsTest, SlotZeroFallsBackToTheLegacyNameOnlyWhenItsOwnFileIsMissing) {
    const std::wstring slotted = saveNow();
    ASSERT_FALSE(slotted.empty());
    const std::wstring legacy = kFolder + L"\\save\\" + state::digestToHex(identity) + L".rts";
    // Both names now hold the same good file, so only the reported path shows which one was read.
    files.files[legacy] = files.files.at(slotted);

    // With both present, slot 0 reads its own file.
    loadState(target, job, host);
    EXPECT_EQ(host.operations.back(), L"Save state restored completely: " + slotted);

    files.files.erase(slotted);
    // With its own file gone, slot 0 reads the legacy name.
    loadState(target, job, host);
    EXPECT_EQ(host.operations.back(), L"Save state restored completely: " + legacy);

    // Other slots never read the legacy name.
    target.slot = 1;
    host.statuses.clear();
    // Slot 1 has no file of its own and does not fall back, so the load fails with the
    // unchanged-game prefix.
    loadState(target, job, host);
    ASSERT_EQ(host.statuses.size(), 1u);
    EXPECT_TRUE(startsWith(host.statuses[0], L"Load state failed; the running game is unchanged: "));

    // Expected fallback decisions: only slot 0 whose own path is Absent reads the legacy name, and
    // only when that name is a File or a Directory; an Unreadable own file or an existing one
    // keeps the legacy name unread.
    const struct {
        std::uint8_t slot;
        PathKind slotted, legacy;
        bool reads;
    } rules[] = {
        {0, PathKind::Absent, PathKind::File, true},       {0, PathKind::Absent, PathKind::Directory, true},
        {0, PathKind::Absent, PathKind::Absent, false},    {0, PathKind::Absent, PathKind::Unreadable, false},
        {0, PathKind::Unreadable, PathKind::File, false},  {0, PathKind::File, PathKind::File, false},
        {1, PathKind::Absent, PathKind::File, false},
    };
    for (const auto& r : rules) {
        EXPECT_EQ(readsLegacyStateFile(r.slot, r.slotted, r.legacy), r.reads)
            << int{r.slot} << " " << int(r.slotted) << " " << int(r.legacy);
    }
}

// A recording that a load finishes adds nothing to the message, which stays
// an operation message; one that could not be finished makes it an error.
TEST_F(StateCommandsTest, ALoadDuringARecordingStopsItAndTellsOnlyAFailedFinish) {
    const std::wstring path = saveNow();
    ASSERT_FALSE(path.empty());
    std::vector<std::string> withRecording = kResyncOrder;
    // Index 2 puts stopRecording right after recordingActive.
    withRecording.insert(withRecording.begin() + 2, "stopRecording");

    host.recording = true;
    host.operations.clear();
    loadState(target, job, host);
    EXPECT_EQ(host.calls, withRecording);
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(host.operations, std::vector<std::wstring>{L"Save state restored completely: " + path});

    host.recording = true;
    // A finish that fails moves the whole load message from operations into statuses, with the
    // recording remark appended.
    host.recordingResult = {false, {}, L"The AVI index could not be written."};
    host.calls.clear();
    host.operations.clear();
    loadState(target, job, host);
    EXPECT_EQ(host.calls, withRecording);
    EXPECT_TRUE(host.operations.empty());
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Save state restored completely: " + path +
                                                       L"; the previous recording could not be completed safely"});
}

// Apply steps for the restore: the first call writes the work RAM and
// fails; the second (the rollback) applies for real, or fails as well.
int applyCalls = 0;
bool applyOnlySecond(session::MachineSession& session, const state::MachineSnapshot& snapshot) {
    // The first call overwrites the work RAM and then fails, so the rollback has real damage to
    // undo.
    if (++applyCalls == 1) {
        session.bus.workRam = snapshot.bus->workRam;
        return false;
    }
    // The second call applies the pre-load snapshot for real, so the rollback succeeds.
    return state::applySnapshot(session, snapshot);
}
bool applyNever(session::MachineSession& session, const state::MachineSnapshot& snapshot) {
    // Writes RAM and always fails, so the rollback fails as well and the machine cannot be put
    // back.
    session.bus.workRam = snapshot.bus->workRam;
    return false;
}

TEST_F(StateCommandsTest, ARestoreThatFailsIsToldApartFromAStateThatFailsItsChecks) {
    ASSERT_FALSE(saveNow().empty());
    runFrames(2);
    const auto ram = session->bus.workRam;
    const std::uint64_t tick = session->masterTick();

    // Reset because the counter is global and the test expects exactly two calls, the forward
    // apply and the rollback.
    applyCalls = 0;
    host.restoreWith = [](session::MachineSession& s, const state::MachineSnapshot& snapshot) {
        return state::detail::restoreSnapshotApplyingWith(s, snapshot, applyOnlySecond);
    };
    loadState(target, job, host);
    EXPECT_EQ(applyCalls, 2);
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Load state failed: transactional restore rolled back; the "
                                                       L"running game is unchanged."});
    // A rolled-back load makes no front-end step, and the checks below show tick and RAM equal the
    // values taken before the load.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(session->masterTick(), tick);
    EXPECT_EQ(session->bus.workRam, ram);
    ASSERT_TRUE(test::runFrame(*session));

    // Nothing could be put back: the game stops.
    host.statuses.clear();
    host.restoreWith = [](session::MachineSession& s, const state::MachineSnapshot& snapshot) {
        return state::detail::restoreSnapshotApplyingWith(s, snapshot, applyNever);
    };
    loadState(target, job, host);
    // When nothing could be put back, stopping the game is the only step made.
    EXPECT_EQ(host.calls, std::vector<std::string>{"stopGame"});
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Load state failed and the previous state could not be put "
                                                       L"back; the game was stopped safely. Load the ROM again to "
                                                       L"continue."});
}

TEST_F(StateCommandsTest, ACartridgeThatNeedsAnotherCheckIsAlwaysReported) {
    const std::wstring path = saveNow();
    ASSERT_FALSE(path.empty());
    // The restore leaves the machine without its cartridge.
    host.restoreWith = [](session::MachineSession& s, const state::MachineSnapshot& snapshot) {
        // A real restore, after which the cartridge is taken away; this stays in force for the
        // second load too.
        const std::uint8_t restored = state::restoreSnapshot(s, snapshot);
        s.bus.cartridgePresent = false;
        return restored;
    };
    const std::size_t operationsBefore = host.operations.size();
    session->bus.sramDirty = false;
    loadState(target, job, host);
    EXPECT_EQ(host.calls, kResyncOrder);
    // With no cartridge present the load leaves sramDirty false, where a normal load sets it.
    EXPECT_FALSE(session->bus.sramDirty);
    EXPECT_EQ(host.operations.size(), operationsBefore);  // shown even with operation messages hidden
    ASSERT_EQ(host.statuses.size(), 1u);
    // The cartridge remark turns the message into a status rather than an operation message.
    EXPECT_EQ(host.statuses[0], L"Save state restored completely: " + path + L"; cartridge persistence needs another check");

    // With a recording that failed to finish, both remarks, in this order.
    session->bus.cartridgePresent = true;
    host.recording = true;
    host.recordingResult = {false, {}, L"The AVI index could not be written."};
    loadState(target, job, host);
    ASSERT_EQ(host.statuses.size(), 2u);
    EXPECT_EQ(host.statuses[1], L"Save state restored completely: " + path +
                                    L"; cartridge persistence needs another check; the previous recording could not "
                                    L"be completed safely");
}

TEST_F(StateCommandsTest, AFailedPictureSnapshotEndsTheResynchronisationWithoutAMessage) {
    ASSERT_FALSE(saveNow().empty());
    const std::size_t before = host.operations.size();
    host.snapshotWorks = false;
    loadState(target, job, host);
    // The last step is the failed snapshot, so presentFrame is not made and no restored message
    // appears.
    EXPECT_EQ(host.calls.back(), "snapshotVideoFrame");
    EXPECT_EQ(host.operations.size(), before);
    EXPECT_TRUE(host.statuses.empty());
}

TEST(CollectSaveStateResult, ReportsEachOutcomeOfTheBackgroundWrite) {
    test::MemoryMediaHost files;
    FakeStateHost host(files, identityOf(1));
    std::future<state::RuntimeStateSaveResult> job;
    // An empty future counts as success and reports nothing.
    EXPECT_TRUE(collectSaveStateResult(job, false, host));  // nothing pending

    std::promise<state::RuntimeStateSaveResult> pending;
    job = pending.get_future();
    // An unfinished write returns true and keeps job valid, so a later call can collect it.
    EXPECT_TRUE(collectSaveStateResult(job, false, host));  // not finished: stays pending
    EXPECT_TRUE(job.valid());
    // Code 0 with a path is reported as stored; the future is then consumed.
    pending.set_value({L"C:\\zorv\\save\\a.3.rts", 0, {}});
    EXPECT_TRUE(collectSaveStateResult(job, false, host));
    EXPECT_FALSE(job.valid());
    EXPECT_EQ(host.operations, std::vector<std::wstring>{L"Save state stored safely: C:\\zorv\\save\\a.3.rts"});

    std::promise<state::RuntimeStateSaveResult> failed;
    job = failed.get_future();
    // A failure code returns false and shows the writer's detail after the fixed prefix.
    failed.set_value({{}, state::kStateFileWriteFailed, L"MoveFileExW failed: code 5"});
    EXPECT_FALSE(collectSaveStateResult(job, true, host));

    {
        // The promise is destroyed without a value, so getting the result throws broken_promise,
        // which gets its own text.
        std::promise<state::RuntimeStateSaveResult> broken;
        job = broken.get_future();
    }
    EXPECT_FALSE(collectSaveStateResult(job, true, host));

    std::promise<state::RuntimeStateSaveResult> odd;
    job = odd.get_future();
    // An exception of a type outside the standard hierarchy still ends in a status instead of
    // escaping.
    odd.set_exception(std::make_exception_ptr(42));
    EXPECT_FALSE(collectSaveStateResult(job, true, host));

    EXPECT_EQ(host.statuses, (std::vector<std::wstring>{
                                 L"Save state failed: MoveFileExW failed: code 5",
                                 L"The background save-state write failed; the previous save remains intact.",
                                 L"The background save-state write failed unexpectedly.",
                             }));
    EXPECT_FALSE(job.valid());
}

}  // namespace
}  // namespace qira::tools
