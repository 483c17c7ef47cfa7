// Restart over a running busy cartridge: a cartridge save that cannot be
// written cancels it before anything changes; a console that cannot be
// reset stops the game with the recording and full speed already ended;
// otherwise the front end starts again after the cold reset. Full speed is
// left through the real speed step, so the sound is seen to reopen.

#include "tools/RestartGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "StateRig.h"
#include "output/CaptureFrame.h"
#include "tools/SpeedChange.h"

namespace qira::tools {
namespace {

using Calls = std::vector<std::string>;

class FakeSound final : public SpeedChangeHost {
public:
    bool outputUsable() override { return open; }
    bool openOutput() override {
        calls.push_back("open sound");
        return open = true;
    }
    void closeOutput() override {
        calls.push_back("close sound");
        open = false;
    }
    bool flushOutput() override { return open; }
    shell::CounterReading readCounter() override { return 1; }
    void anchorFrameClock() override {}

    Calls& calls;
    bool open = false;
    explicit FakeSound(Calls& log) : calls(log) {}
};

// The application as restart sees it: English texts, every step recorded
// in one list with the status messages, and the speed state of a game at
// muted full speed with its sound closed.
class FakeRestartHost final : public RestartHost {
public:
    std::wstring text(const wchar_t*, const wchar_t* english) override { return english; }
    void showStatus(std::wstring text) override {
        calls.push_back("status");
        statuses.push_back(std::move(text));
    }
    bool saveCartridgeNow(std::wstring& error) override {
        calls.push_back("save cartridge");
        if (!saveWorks) error = L"The save folder is not writable.";
        return saveWorks;
    }
    void stopRecordingWarningWhenUnsaved() override { calls.push_back("stop recording"); }
    void returnToNormalSpeed() override {
        calls.push_back("normal speed");
        reopenSoundAtNormalSpeed({fullSpeed, audioOpen, *collection, clock, true}, sound);
    }
    std::array<std::uint16_t, 2> readPadWords() override {
        calls.push_back("read pads");
        if (watched != nullptr) ramAtPads = watched->bus.workRam;
        return padWords;
    }
    void refreshMenu() override { calls.push_back("refresh menu"); }
    void runFirstFrame() override { calls.push_back("run first frame"); }

    Calls calls;
    std::vector<std::wstring> statuses;
    bool saveWorks = true;
    std::array<std::uint16_t, 2> padWords{0xFFEF, 0x7FFF};  // player 1 holds one button, player 2 another
    // The work RAM as the pads are read, after the cold reset.
    const session::MachineSession* watched = nullptr;
    std::array<std::uint8_t, hardware::kWorkRamBytes> ramAtPads{};
    bool fullSpeed = true;
    bool audioOpen = false;
    std::unique_ptr<shell::FullSpeedAudioBuffer> collection = std::make_unique<shell::FullSpeedAudioBuffer>();
    shell::FrameClock clock;
    FakeSound sound{calls};
};

// The front end of a game that has been running until a fault stopped it:
// keys held, a smoothed picture, a search under way, locked cheats, a
// narrowed aperture, its last frame on screen.
struct PlayedFrontEnd {
    PlayedFrontEnd() {
        keyStates.fill(0x80);
        descriptor.previousValid = true;
        descriptor.previous.displayWindow = {0, 256, 8, 232};
        search.width = 1;
        search.active = true;
        search.candidates = {{0x0010, 3}, {0x0020, 4}};
        cheats = {{0x0100, 1, 0x5A, 1, "Lives"}, {0x0200, 2, 0x1234, 1, "Time"}, {0x0300, 1, 0x01, 0, "Off"}};
        latchedFrameWord = 0x12345678;
        aperture = {0, 8, 256, 232};
        frame.pixels.assign(output::kFramePixels, 0xFF102030);
    }
    GameFrontEnd view() {
        return {keyStates, descriptor, search, cheats, true, latchedFrameWord, aperture, running, frameRendered, frame};
    }

    std::array<std::uint8_t, 256> keyStates{};
    shell::OutputDescriptor descriptor;
    CheatSearch search;
    std::vector<CheatEntry> cheats;
    std::uint32_t latchedFrameWord = 0;
    output::CaptureAperture aperture;
    bool running = false;
    bool frameRendered = true;
    output::DisplayFrame frame;
};

class RestartGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = test::bootBusySession();
        ASSERT_NE(session, nullptr);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(test::runFrame(*session));
    }
    std::unique_ptr<session::MachineSession> session;
    FakeRestartHost host;
    PlayedFrontEnd played;
};

TEST_F(RestartGameTest, ColdResetsAndStartsTheFrontEndAgainWithTheSoundReopened) {
    const std::uint64_t before = session->masterTick();
    restartGame(session.get(), played.view(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "stop recording", "normal speed", "close sound", "open sound",
                                 "read pads", "refresh menu", "status", "run first frame"}));
    // Whatever became of a recording, the restart says only this.
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Game restarted."});
    EXPECT_FALSE(host.fullSpeed);
    EXPECT_TRUE(host.audioOpen);  // reopened although full speed was muted
    EXPECT_LT(session->masterTick(), before);
    EXPECT_TRUE(test::runFrame(*session));
}

TEST_F(RestartGameTest, TheFrontEndStartsFromNothingHeldAndAnIdlePicture) {
    host.watched = session.get();
    restartGame(session.get(), played.view(), host);

    EXPECT_TRUE(std::all_of(played.keyStates.begin(), played.keyStates.end(), [](std::uint8_t k) { return k == 0; }));
    EXPECT_FALSE(played.descriptor.previousValid);
    EXPECT_EQ(played.descriptor.previous, hardware::PresentationDescriptor{});
    EXPECT_FALSE(played.search.active);
    EXPECT_TRUE(played.search.candidates.empty());
    EXPECT_EQ(played.search.width, 1);  // the search's width stays
    for (const CheatEntry& entry : played.cheats) EXPECT_EQ(entry.locked, 0) << entry.name;
    EXPECT_EQ(played.cheats.size(), 3u);
    // A restart with locked cheats writes none of them: the work RAM is as
    // the cold reset left it.
    EXPECT_TRUE(session->bus.workRam == host.ramAtPads);
    EXPECT_EQ(played.latchedFrameWord, 0u);
    EXPECT_EQ(played.aperture.left, 0u);
    EXPECT_EQ(played.aperture.top, 0u);
    EXPECT_EQ(played.aperture.right, 320u);
    EXPECT_EQ(played.aperture.bottom, 240u);
    EXPECT_TRUE(played.running);
    EXPECT_FALSE(played.frameRendered);
    output::DisplayFrame idle;
    output::drawIdleFrame(idle);
    EXPECT_EQ(played.frame.pixels, idle.pixels);
    EXPECT_EQ(session->controllers, host.padWords);  // both players
}

TEST_F(RestartGameTest, ACartridgeSaveThatFailsCancelsItBeforeAnythingChanges) {
    host.saveWorks = false;
    const std::uint64_t before = session->masterTick();
    restartGame(session.get(), played.view(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "status"}));
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Restart cancelled: the cartridge save is not safely written: "
                                                       L"The save folder is not writable."});
    EXPECT_TRUE(host.fullSpeed);
    EXPECT_FALSE(host.audioOpen);
    EXPECT_EQ(session->masterTick(), before);
    EXPECT_EQ(played.cheats[0].locked, 1);
    EXPECT_TRUE(played.search.active);
    EXPECT_TRUE(test::runFrame(*session));  // the machine is untouched
}

TEST_F(RestartGameTest, AConsoleThatCannotBeResetStaysStopped) {
    session->machineLoaded = false;
    played.running = true;
    restartGame(session.get(), played.view(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "stop recording", "normal speed", "close sound", "open sound",
                                 "status"}));
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"The game could not be restarted safely."});
    EXPECT_FALSE(played.running);
    EXPECT_FALSE(host.fullSpeed);
    EXPECT_TRUE(host.audioOpen);
}

TEST(RestartGame, DoesNothingWithoutAGame) {
    FakeRestartHost host;
    PlayedFrontEnd played;
    played.running = true;
    restartGame(nullptr, played.view(), host);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(played.running);
}

}  // namespace
}  // namespace qira::tools
