// Restart over a running busy cartridge: a cartridge save that cannot be
// written cancels it before anything changes; a console that cannot be
// reset stops the game with the recording and full speed already ended;
// otherwise the front end starts again after the cold reset. Full speed is
// left through the real speed step, so the sound is seen to reopen.

#include "tools/RestartGame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StateRig.h"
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
    std::wstring endRecording() override {
        calls.push_back("end recording");
        return recordingNote;
    }
    void leaveFullSpeed() override {
        calls.push_back("leave full speed");
        tools::leaveFullSpeed({fullSpeed, audioOpen, *collection, clock, true}, sound);
    }
    void stopRunning() override { calls.push_back("stop running"); }
    void resetFrontEnd() override { calls.push_back("reset front end"); }
    void runFirstFrame() override { calls.push_back("run first frame"); }

    Calls calls;
    std::vector<std::wstring> statuses;
    bool saveWorks = true;
    std::wstring recordingNote = L"\nRecording saved:\nC:\\zorv\\record\\game.avi";
    bool fullSpeed = true;
    bool audioOpen = false;
    std::unique_ptr<shell::FullSpeedAudioBuffer> collection = std::make_unique<shell::FullSpeedAudioBuffer>();
    shell::FrameClock clock;
    FakeSound sound{calls};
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
};

TEST_F(RestartGameTest, ColdResetsAndStartsTheFrontEndAgainWithTheSoundReopened) {
    const std::uint64_t before = session->masterTick();
    restartGame(session.get(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "end recording", "leave full speed", "close sound", "open sound",
                                 "reset front end", "status", "run first frame"}));
    EXPECT_EQ(host.statuses,
              std::vector<std::wstring>{L"Game restarted.\nRecording saved:\nC:\\zorv\\record\\game.avi"});
    EXPECT_FALSE(host.fullSpeed);
    EXPECT_TRUE(host.audioOpen);  // reopened although full speed was muted
    EXPECT_LT(session->masterTick(), before);
    EXPECT_TRUE(test::runFrame(*session));
}

TEST_F(RestartGameTest, ACartridgeSaveThatFailsCancelsItBeforeAnythingChanges) {
    host.saveWorks = false;
    const std::uint64_t before = session->masterTick();
    restartGame(session.get(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "status"}));
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"Restart cancelled: the cartridge save is not safely written: "
                                                       L"The save folder is not writable."});
    EXPECT_TRUE(host.fullSpeed);
    EXPECT_FALSE(host.audioOpen);
    EXPECT_EQ(session->masterTick(), before);
    EXPECT_TRUE(test::runFrame(*session));  // the game goes on
}

TEST_F(RestartGameTest, AConsoleThatCannotBeResetStaysStopped) {
    session->machineLoaded = false;
    host.recordingNote.clear();
    restartGame(session.get(), host);
    EXPECT_EQ(host.calls, (Calls{"save cartridge", "end recording", "leave full speed", "close sound", "open sound",
                                 "stop running", "status"}));
    EXPECT_EQ(host.statuses, std::vector<std::wstring>{L"The game could not be restarted safely."});
    EXPECT_FALSE(host.fullSpeed);
    EXPECT_TRUE(host.audioOpen);
}

TEST(RestartGame, DoesNothingWithoutAGame) {
    FakeRestartHost host;
    restartGame(nullptr, host);
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace qira::tools
