// The modal launcher under Wine: the sound is paused and the frame clock
// stopped while the dialog is open, and both come back however the dialog
// ends, also when its procedure throws.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "StateRig.h"
#include "shell/windows/AppState.h"
#include "tools/windows/ModalDialog.h"

namespace qira::tools {
namespace {

// Template id of the test dialog; 901 is used below as an id with no template.
constexpr int kTestDialog = 900;
// Private messages the procedure posts to itself so the dialog ends or throws from inside its own
// message loop.
constexpr UINT kEndNow = WM_APP + 1;
constexpr UINT kThrowNow = WM_APP + 2;

// A waveOut device that keeps every buffer and counts pauses and restarts.
std::atomic<int> pauses{0};
std::atomic<int> restarts{0};
// Handle the open always hands back; its value only has to be non-null.
const auto kDevice = reinterpret_cast<HWAVEOUT>(static_cast<std::uintptr_t>(0x4242));

MMRESULT WINAPI fakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
    *out = kDevice;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeClose(HWAVEOUT) { return MMSYSERR_NOERROR; }
MMRESULT WINAPI fakePrepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    h->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeUnprepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    h->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeWrite(HWAVEOUT, LPWAVEHDR h, UINT) {
    // A written buffer is marked queued and never done, so the device keeps every buffer it
    // receives.
    h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
    return MMSYSERR_NOERROR;
}
// Pauses and restarts are compared before and after each dialog, so only the difference matters.
MMRESULT WINAPI fakePause(HWAVEOUT) {
    ++pauses;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeRestart(HWAVEOUT) {
    ++restarts;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeReset(HWAVEOUT) { return MMSYSERR_NOERROR; }

const output::WaveOutApi kFakeDevice{fakeOpen,  fakeClose,   fakePrepare, fakeUnprepare, fakeWrite,
                                     fakePause, fakeRestart, fakeReset,   nullptr};

// What the procedure saw while the dialog was open.
struct Seen {
    bool clockAnchored = true;
    int modalDepth = 0;
    int pausesInside = 0;
    shell::AppState* app = nullptr;
    UINT throwAt = 0;  // 0: never throw; the dialog ends with 7
    bool throwBadAlloc = false;
};
// Global because the procedure also reads it directly; its state argument is checked to point
// here.
Seen seen;

// At init the procedure records the clock, depth and pause count as seen inside the dialog, then
// posts either kThrowNow or kEndNow to itself.
INT_PTR testProcedure(HWND dialog, UINT message, WPARAM, LPARAM, void* state) {
    if (message == WM_INITDIALOG) {
        EXPECT_EQ(static_cast<Seen*>(state), &seen);  // the caller's state arrives
        seen.clockAnchored = seen.app->clock.clockAnchored;
        seen.modalDepth = seen.app->modalDepth;
        seen.pausesInside = pauses;
        PostMessageW(dialog, seen.throwAt == kThrowNow ? kThrowNow : kEndNow, 0, 0);
    }
    // throwAt set to WM_INITDIALOG throws during creation; set to kThrowNow it throws from the
    // posted message.
    if (seen.throwAt != 0 && message == seen.throwAt) {
        if (seen.throwBadAlloc) throw std::bad_alloc();
        throw std::runtime_error("thrown inside the dialog");
    }
    if (message == kEndNow) EndDialog(dialog, 7);
    // TRUE from WM_INITDIALOG and FALSE otherwise.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class ModalDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppState>();
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        app->clock.qpcFrequency = frequency.QuadPart;
        app->session.reset(test::bootBusySession().release());
        ASSERT_TRUE(app->session);
        ASSERT_TRUE(test::runFrame(*app->session));
        // All waveOut calls go to the counting functions above, so pauses and restarts can be
        // counted.
        app->audioOutput.useWaveOutApi(&kFakeDevice);
        ASSERT_TRUE(app->audioOutput.open());
        // Enough sound for the device to start playing.
        const std::vector<std::int16_t> sound(2 * 6'000, 0);
        app->audioOutput.push(sound.data(), static_cast<std::uint32_t>(sound.size()));
        // Waits up to 500 × 10 ms for the device to report that it started.
        for (int i = 0; i < 500 && !app->audioOutput.statistics().started; ++i) Sleep(10);
        ASSERT_TRUE(app->audioOutput.statistics().started);
        // Set before each dialog so the test can see it cleared inside the dialog and set again
        // afterwards.
        app->clock.clockAnchored = true;
        seen = Seen{};
        seen.app = app.get();
    }
    void TearDown() override {
        // The audio is closed before the app state is destroyed.
        app->audioOutput.close();
        shell::destroyAppState(*app);
    }

    // The dialog ended, however it ended: the sound resumed once, the clock
    // runs again and the depth is back down.
    void expectRestored(int pausesBefore, int restartsBefore) {
        // Worked case: inside the dialog the clock was unanchored, the depth was 1 and pauses was
        // one above the start; afterwards restarts is one up, the depth is 0 and the clock is
        // anchored again.
        EXPECT_FALSE(seen.clockAnchored);
        EXPECT_EQ(seen.modalDepth, 1);
        EXPECT_EQ(seen.pausesInside, pausesBefore + 1);
        EXPECT_EQ(pauses, pausesBefore + 1);
        EXPECT_EQ(restarts, restartsBefore + 1);
        EXPECT_EQ(app->modalDepth, 0);
        EXPECT_TRUE(app->clock.clockAnchored);
    }

    std::unique_ptr<shell::AppState> app;
};

TEST_F(ModalDialogTest, ADialogThatEndsNormallyGivesItsResultAndResumesEverything) {
    const int p = pauses, r = restarts;
    // 7 is the value the procedure passes to EndDialog.
    EXPECT_EQ(runModalDialog(*app, kTestDialog, testProcedure, &seen), 7);
    expectRestored(p, r);
}

TEST_F(ModalDialogTest, AnExceptionInTheProcedureClosesTheDialogAndIsThrownAfterEverythingResumed) {
    const struct {
        UINT at;
        bool badAlloc;
    } cases[] = {{WM_INITDIALOG, false}, {kThrowNow, false}, {kThrowNow, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        seen = Seen{};
        seen.app = app.get();
        seen.throwAt = c.at;
        seen.throwBadAlloc = c.badAlloc;
        app->clock.clockAnchored = true;
        const int p = pauses, r = restarts;
        bool caught = false;
        try {
            runModalDialog(*app, kTestDialog, testProcedure, &seen);
        } catch (const std::bad_alloc&) {
            // Counts as caught only when the thrown type is the one this case asked for.
            caught = c.badAlloc;
        } catch (const std::runtime_error& e) {
            caught = !c.badAlloc && std::string(e.what()) == "thrown inside the dialog";
        }
        EXPECT_TRUE(caught);
        expectRestored(p, r);
    }
}

TEST_F(ModalDialogTest, AMissingTemplateIsAnOrdinaryFailureAndAFollowUpThatThrowsIsUndoneToo) {
    const int p = pauses, r = restarts;
    // An id with no template returns -1, yet the depth drops back to 0 and the sound restarts
    // once.
    EXPECT_EQ(runModalDialog(*app, 901, testProcedure, &seen), -1);
    EXPECT_EQ(app->modalDepth, 0);
    EXPECT_EQ(restarts, r + 1);
    // A launcher's follow-up runs inside the pause: an exception there undoes
    // it as well.
    try {
        // ModalPause pauses on construction and resumes when destroyed, here during unwinding, so
        // the counts end at two pauses and two restarts.
        ModalPause pause(*app);
        EXPECT_EQ(app->modalDepth, 1);
        throw std::runtime_error("follow-up failure");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app->modalDepth, 0);
    EXPECT_EQ(pauses, p + 2);
    EXPECT_EQ(restarts, r + 2);
}

}  // namespace
}  // namespace qira::tools
