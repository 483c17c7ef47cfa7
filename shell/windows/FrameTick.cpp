#include "shell/windows/FrameTick.h"

#include <windows.h>
#include <mmsystem.h>

#include "shell/FrameClock.h"
#include "shell/FrameOutput.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Diagnostics.h"
#include "shell/windows/FrameDriver.h"
#include "shell/windows/Layout.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

// The frame clock's view of the application.
class WindowsFrameTickHost final : public FrameTickHost {
public:
    explicit WindowsFrameTickHost(AppState& app) : app_(app) {}
    bool gameRunning() override { return app_.running && app_.session; }
    std::uint64_t frameLength() override {
        return app_.session ? frameLengthTicks(app_.session->videoTiming) : 0;
    }
    CounterReading readCounter() override { return readPerformanceCounter(); }
    bool runEmulatedFrame() override { return shell::runEmulatedFrame(app_); }
    bool renderCompletedFrame() override { return shell::renderCompletedFrame(app_); }
    bool presentFrame(bool verticalSync) override { return presentCurrentFrame(app_, verticalSync); }
    void invalidateWindow() override {
        if (app_.mainWindow != nullptr) InvalidateRect(app_.mainWindow, nullptr, FALSE);
    }
    bool recordingActive() override { return tools::recordingOpen(app_); }
    void pushAudio(const std::int16_t* samples, std::uint32_t frames) override {
        app_.audioOutput.push(samples, frames * 2);
    }
    void traceClockReanchor() override { recordTraceEvent(app_, tools::kTraceClockReanchor, 0, 255, 0); }

private:
    AppState& app_;
};

}  // namespace

CounterReading readPerformanceCounter() {
    LARGE_INTEGER now{};
    if (!QueryPerformanceCounter(&now) || now.QuadPart < 0) return std::nullopt;
    return now.QuadPart;
}

bool beginTimerResolution() { return timeBeginPeriod(1) == TIMERR_NOERROR; }

void endTimerResolution(bool begun) {
    if (begun) timeEndPeriod(1);
}

void anchorFrameClock(AppState& app) {
    const std::uint64_t length = app.session ? frameLengthTicks(app.session->videoTiming) : 0;
    shell::anchorFrameClock(app.clock, length, readPerformanceCounter());
}

void runFrameTick(AppState& app) {
    WindowsFrameTickHost host(app);
    const FrameTickOptions options{app.fullSpeed, app.inMenuLoop, app.settings.fullSpeedMute};
    shell::runFrameTick(app.clock, app.fullSpeedAudio, options, host);
}

}  // namespace qira::shell
