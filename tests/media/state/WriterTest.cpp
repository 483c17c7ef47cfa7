// The save-state and cartridge-save writers over in-memory hosts: the one
// request slot, stopping, failures through the future, the file names, and
// the cartridge-save client's dirty flag, back-off and synchronous path.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "MemoryWriteHost.h"
#include "media/state/CartridgeSave.h"
#include "media/state/RuntimeStateWriter.h"

namespace {

using namespace qira;
using namespace qira::state;

constexpr GameId kGame{0xAB, 0xCD, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                       15,   16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
const std::wstring kGameText = digestToHex(kGame);
const std::wstring kFolder = L"C:\\zorv";

struct Hosts {
    Hosts() { files.folders.insert(kFolder); }
    test::MemoryMediaHost files;
    test::MemoryWriteHost writer{files};
};

std::string thrownBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "(nothing)";
}

TEST(BackgroundWriter, OneRequestAtATimeWithTheWritersOwnTexts) {
    Hosts h;
    RuntimeStateWriter states(h.files, h.writer);
    CartridgeSramWriter sram(h.files, h.writer);
    // Without a running thread the first request stays held.
    auto held = states.submit(kFolder, kGame, {1, 2, 3}, 0);
    auto heldSram = sram.submit(kFolder, kGameText, SramImage{});
    EXPECT_EQ(thrownBy([&] { states.submit(kFolder, kGame, {4}, 1); }),
              "The runtime-state writer already has a request.");
    EXPECT_EQ(thrownBy([&] { sram.submit(kFolder, kGameText, SramImage{}); }),
              "The cartridge save writer already has a request.");
    states.stop();
    sram.stop();
    EXPECT_EQ(thrownBy([&] { states.submit(kFolder, kGame, {4}, 1); }), "The runtime-state writer is stopping.");
    EXPECT_EQ(thrownBy([&] { sram.submit(kFolder, kGameText, SramImage{}); }),
              "The cartridge save writer is stopping.");
    // Stopped before its thread ever ran: the held request is dropped.
    EXPECT_THROW(held.get(), std::future_error);
    EXPECT_THROW(heldSram.get(), std::future_error);
    EXPECT_EQ(h.writer.writes, 0);
}

TEST(BackgroundWriter, HeldRequestIsWrittenBeforeTheThreadStops) {
    Hosts h;
    RuntimeStateWriter states(h.files, h.writer);
    auto future = states.submit(kFolder, kGame, {7, 7, 7}, 3);
    states.requestStop();
    states.start();
    states.stop();
    const RuntimeStateSaveResult result = future.get();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.path, kFolder + L"\\save\\" + kGameText + L".3.rts");
    const RuntimeStateBytes read = readRuntimeStateFile(h.files, result.path, kGame);
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{7, 7, 7}));
}

TEST(BackgroundWriter, BusyIsClearedBeforeTheResultArrives) {
    Hosts h;
    CartridgeSramWriter sram(h.files, h.writer);
    sram.start();
    SramImage image{};
    for (int i = 0; i < 200; ++i) {
        image[0] = static_cast<std::uint8_t>(i);
        // Never throws: the previous request is finished once its result is.
        ASSERT_EQ(sram.submit(kFolder, kGameText, image).get().status, 0) << i;
    }
    EXPECT_EQ(h.writer.writes, 200);
    EXPECT_EQ(h.files.files.at(kFolder + L"\\save\\" + kGameText + L".sav")[0], 199);
}

TEST(BackgroundWriter, FailuresComeBackThroughTheFuture) {
    Hosts h;
    RuntimeStateWriter states(h.files, h.writer);
    states.start();
    h.writer.createFails = true;
    const std::vector<std::uint8_t> payload = {1};
    const AtomicWriteResult direct = writeFileAtomically(h.writer, L"C:\\zorv\\save\\x", payload.data(), 1);
    ASSERT_FALSE(direct.ok);
    RuntimeStateSaveResult result = states.submit(kFolder, kGame, payload, 0).get();
    EXPECT_EQ(result.status, kStateFileWriteFailed);
    EXPECT_EQ(result.message, direct.message);
    EXPECT_TRUE(result.path.empty());
    h.writer.createFails = false;
    struct Case {
        std::uint8_t slot;
        std::vector<std::uint8_t> payload;
        int hashFailFrom;
        std::uint8_t status;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {10, {1}, -1, kStateFileBadSlot, L"The runtime-state slot must be between 0 and 9."},
        {0, {}, -1, kStateFilePayloadSize, L"The runtime-state payload size is outside the accepted range."},
        {0, {1}, 0, kStateFileHashFailed, L"Windows SHA-256 hashing failed."},
    };
    for (const Case& c : cases) {
        h.files.hashFailFrom.reset();
        if (c.hashFailFrom >= 0) h.files.hashFailFrom = h.files.hashCalls + c.hashFailFrom;
        result = states.submit(kFolder, kGame, c.payload, c.slot).get();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST(BackgroundWriter, AnExceptionWhileWritingReachesTheFuture) {
    BackgroundWriter<int, int> writer([](int& n) -> int { throw std::runtime_error("disk on fire " + std::to_string(n)); },
                                      {}, {"stopping", "busy"});
    writer.start();
    auto future = writer.submit(5);
    try {
        future.get();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk on fire 5");
    }
    EXPECT_FALSE(writer.busy());
}

std::atomic<int> entered{0};
std::atomic<int> left{0};
bool enterRefused() {
    ++entered;
    return false;
}
bool enterGranted() {
    ++entered;
    return true;
}
void leave() { ++left; }

TEST(BackgroundWriter, LeavesBackgroundModeOnlyWhenItEnteredIt) {
    for (const bool granted : {false, true}) {
        entered = 0;
        left = 0;
        {
            BackgroundWriter<int, int> writer([](int& n) { return n; },
                                              {granted ? &enterGranted : &enterRefused, &leave}, {"s", "b"});
            writer.start();
            EXPECT_EQ(writer.submit(3).get(), 3);
        }
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(left, granted ? 1 : 0);
    }
}

TEST(StateFileNames, SlotAndLegacyPathsAndTheirRefusals) {
    Hosts h;
    h.files.uninspectable.insert(L"C:\\locked");
    h.files.files[L"C:\\plain"] = {};
    struct Case {
        std::wstring directory;
        std::uint8_t slot;
        bool legacy;
        std::uint8_t status;
        std::wstring pathOrMessage;
    };
    const std::vector<Case> cases = {
        {kFolder, 0, false, 0, kFolder + L"\\save\\" + kGameText + L".0.rts"},
        {kFolder, 9, false, 0, kFolder + L"\\save\\" + kGameText + L".9.rts"},
        {kFolder, 0, true, 0, kFolder + L"\\save\\" + kGameText + L".rts"},
        {kFolder, 10, false, 14, L"The runtime-state slot must be between 0 and 9."},
        {L"zorv", 0, false, 1, L"The executable directory must be a valid absolute path."},
        {L"", 0, false, 1, L"The executable directory must be a valid absolute path."},
        {std::wstring(L"C:\\zo\0rv", 8), 0, false, 1, L"The executable directory must be a valid absolute path."},
        {L"C:\\missing", 0, false, 1, L"The executable directory does not exist or is not a directory."},
        {L"C:\\locked", 0, false, 1, L"The executable directory does not exist or is not a directory."},
        {L"C:\\plain", 0, false, 1, L"The executable directory does not exist or is not a directory."},
    };
    for (const Case& c : cases) {
        const SavePathResult r = runtimeStatePath(h.files, c.directory, kGame, c.slot, c.legacy);
        EXPECT_EQ(r.status, c.status) << c.pathOrMessage;
        EXPECT_EQ(c.status == 0 ? r.path : r.message, c.pathOrMessage);
    }
    std::wstring upper = kGameText;
    upper[5] = L'A';
    std::wstring notHex = kGameText;
    notHex[5] = L'g';
    const std::vector<Case> sramCases = {
        {kFolder, 0, false, 0, kFolder + L"\\save\\" + kGameText + L".sav"},
        {kFolder, 1, false, 2, L"The game identifier must be a lower-case SHA-256 value."},
        {kFolder, 2, false, 2, L"The game identifier must be a lower-case SHA-256 value."},
        {kFolder, 3, false, 2, L"The game identifier must be a lower-case SHA-256 value."},
        {kFolder, 4, false, 2, L"The game identifier must be a lower-case SHA-256 value."},
        {L"zorv", 0, false, 1, L"The executable directory must be a valid absolute path."},
        {L"C:\\missing", 0, false, 1, L"The executable directory does not exist or is not a directory."},
    };
    const std::wstring ids[] = {kGameText, kGameText.substr(1), upper, kGameText + L"0", notHex};
    for (const Case& c : sramCases) {
        const SavePathResult r = cartridgeSavePath(h.files, c.directory, ids[c.slot]);
        EXPECT_EQ(r.status, c.status) << "identifier " << int{c.slot};
        EXPECT_EQ(c.status == 0 ? r.path : r.message, c.pathOrMessage);
    }
}

// The client over a bare session whose SRAM the test writes as a game would.
class SaveClient : public ::testing::Test {
protected:
    SaveClient() {
        session.machineLoaded = true;
        session.bus.sram.fill(0xFF);
    }
    bool save(bool synchronous) { return saveCartridgeSram(client, &session, kGameText, kFolder, synchronous, message); }
    void gameWrites(std::uint8_t value) {
        session.bus.sram[100] = value;
        session.bus.sramDirty = true;
    }
    std::vector<std::uint8_t> file() const {
        const auto found = h.files.files.find(kFolder + L"\\save\\" + kGameText + L".sav");
        return found == h.files.files.end() ? std::vector<std::uint8_t>{} : found->second;
    }

    Hosts h;
    CartridgeSramWriter writer{h.files, h.writer};
    std::uint64_t now = 1'000;
    CartridgeSaveClient client{writer, [this] { return now; }};
    session::MachineSession session;
    std::wstring message;
};

TEST_F(SaveClient, CleanSramWritesNothing) {
    writer.start();
    EXPECT_TRUE(save(false));
    EXPECT_TRUE(save(true));
    EXPECT_TRUE(saveCartridgeSram(client, nullptr, kGameText, kFolder, true, message));
    EXPECT_EQ(h.writer.writes, 0);
    EXPECT_FALSE(client.sramJob.valid());
}

TEST_F(SaveClient, BackgroundSaveClearsTheFlagOnlyWhenNothingChangedMeanwhile) {
    gameWrites(1);
    EXPECT_TRUE(save(false));  // check time 0 has passed: submitted (the thread is not running yet)
    ASSERT_TRUE(client.sramJob.valid());
    EXPECT_EQ(client.lastSavedGameId, kGameText);
    EXPECT_TRUE(save(false));  // in flight: nothing more
    gameWrites(2);             // the game writes while the file is written
    writer.start();
    client.sramJob.wait();
    now = 2'000;
    EXPECT_TRUE(save(false));  // collected: the live SRAM differs from the image written
    EXPECT_EQ(file()[100], 1);
    EXPECT_TRUE(session.bus.sramDirty);
    EXPECT_TRUE(client.lastSavedGameId.empty());
    EXPECT_EQ(client.sramCheckTime, 2'250u);
    now = 2'249;
    EXPECT_TRUE(save(false));
    EXPECT_FALSE(client.sramJob.valid());
    now = 2'250;
    EXPECT_TRUE(save(false));  // the re-check writes the new SRAM
    client.sramJob.wait();
    EXPECT_TRUE(save(false));
    EXPECT_EQ(file()[100], 2);
    EXPECT_FALSE(session.bus.sramDirty);
    EXPECT_EQ(h.writer.writes, 2);
}

// A save of one game collected after another game was loaded leaves the
// other game's flag alone, even when its SRAM holds the same bytes.
TEST_F(SaveClient, ACollectedSaveOfAnotherGameLeavesTheFlag) {
    gameWrites(8);
    EXPECT_TRUE(save(false));
    writer.start();
    client.sramJob.wait();
    std::wstring otherGame = kGameText;
    otherGame[0] = L'0';
    EXPECT_TRUE(saveCartridgeSram(client, &session, otherGame, kFolder, false, message));
    EXPECT_FALSE(client.sramJob.valid());
    EXPECT_TRUE(session.bus.sramDirty);
}

TEST_F(SaveClient, FailedWriteBacksOffAndASynchronousCallWritesAtOnce) {
    writer.start();
    h.writer.createFails = true;
    gameWrites(3);
    EXPECT_TRUE(save(false));
    client.sramJob.wait();
    EXPECT_FALSE(save(false));  // the failure, reported once
    EXPECT_EQ(message.substr(0, 11), L"CreateFileW");
    EXPECT_EQ(client.sramCheckTime, 6'000u);
    h.writer.createFails = false;
    now = 5'999;
    EXPECT_TRUE(save(false));
    EXPECT_FALSE(client.sramJob.valid());  // backing off: nothing submitted
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(session.bus.sramDirty);
    EXPECT_TRUE(save(true));  // the synchronous path does not wait for the check time
    EXPECT_EQ(file()[100], 3);
    EXPECT_FALSE(session.bus.sramDirty);
    EXPECT_EQ(client.sramCheckTime, 6'249u);
    h.writer.createFails = true;
    gameWrites(4);
    EXPECT_FALSE(save(true));
    EXPECT_EQ(message.substr(0, 11), L"CreateFileW");
    EXPECT_EQ(client.sramCheckTime, 10'999u);
    EXPECT_TRUE(session.bus.sramDirty);
}

TEST_F(SaveClient, SynchronousCallWaitsForTheWriteInFlightThenWritesItself) {
    gameWrites(5);
    EXPECT_TRUE(save(false));
    ASSERT_TRUE(client.sramJob.valid());
    gameWrites(6);
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writer.start();
    });
    EXPECT_TRUE(save(true));  // blocks until the background write is done
    late.join();
    EXPECT_FALSE(client.sramJob.valid());
    EXPECT_EQ(h.writer.writes, 2);
    EXPECT_EQ(file()[100], 6);
    EXPECT_FALSE(session.bus.sramDirty);
}

TEST_F(SaveClient, WriterThatCannotTakeTheRequest) {
    writer.stop();
    gameWrites(7);
    EXPECT_FALSE(save(false));
    EXPECT_EQ(message, L"The cartridge save worker could not start: The cartridge save writer is stopping.");
    EXPECT_TRUE(client.lastSavedGameId.empty());
    EXPECT_EQ(client.sramCheckTime, 6'000u);
    flushCartridgeSaveOnFatal(client, &session, kGameText, kFolder);  // writes on this thread
    EXPECT_EQ(file()[100], 7);
}

}  // namespace
