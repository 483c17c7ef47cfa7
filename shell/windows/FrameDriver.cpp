#include "shell/windows/FrameDriver.h"

#include <string>

#include "media/windows/WindowsMedia.h"
#include "shell/FrameOutput.h"
#include "shell/LayoutMath.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Diagnostics.h"
#include "shell/windows/Layout.h"
#include "shell/windows/WideText.h"
#include "output/CaptureFrame.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

class AudioSink final : public FrameAudioSink {
public:
    explicit AudioSink(AppState& app) : app_(app) {}
    bool recordingActive() override { return tools::recordingOpen(app_); }
    bool writeRecordingBlock(const std::int16_t* samples, std::uint32_t frames) override {
        output::RecordingResult result;
        if (app_.activeRecordingFormat == kRecordingAvi) {
            output::AviRecorder::writeAudioBlock(result, app_.aviRecorder, samples, frames);
        } else {
            output::Mp4Recorder::writeAudioBlock(result, app_.mp4Recorder, samples, frames);
        }
        if (result.ok) return true;
        stopRecordingAfterFailure(app_, result);
        return false;
    }
    void playBlock(const std::int16_t* samples, std::uint32_t frames) override {
        app_.audioOutput.push(samples, frames * 2);
    }

private:
    AppState& app_;
};

void recordFrame(AppState& app) {
    if (!app.session || frameLengthTicks(app.session->videoTiming) == 0) {
        stopRecordingAfterFailure(app, {false, {}, L"The emulated video timing is unavailable."});
        return;
    }
    if (!app.recordingFrame ||
        !output::composeCaptureFrame(app.displayFrame.pixels.data(), app.displayFrame.pixels.size(),
                                     app.captureAperture, app.settings.displayFourThree, app.recordingFrame.get())) {
        stopRecordingAfterFailure(app, {false, {}, L"The active display aperture could not be prepared for recording."});
        return;
    }
    output::RecordingResult result;
    if (app.activeRecordingFormat == kRecordingAvi) {
        output::AviRecorder::writeVideoFrame(result, app.aviRecorder, app.recordingFrame.get());
    } else {
        output::Mp4Recorder::writeVideoFrame(result, app.mp4Recorder, app.recordingFrame.get(),
                                             frameLengthTicks(app.session->videoTiming));
    }
    if (!result.ok) stopRecordingAfterFailure(app, result);
}

}  // namespace

bool runEmulatedFrame(AppState& app) {
    if (!app.running || !app.session) return false;
    recordTraceEvent(app, tools::kTraceEmulateBegin, 0, 255, 0);
    session::FrameResult result;
    session::runFrame(result, *app.session);
    if (result.outcome == session::kFrameCompleted) {
        recordTraceEvent(app, tools::kTraceEmulateEnd, 0, 255, 0);
        ++app.fpsFrameCount;
        tools::applyLockedCheats(app.cheats, app.settings.cheat, tools::workRamOf(app.session.get()));
        handOffFrameAudio(app);
        return app.running && app.session;
    }
    app.running = false;
    state::WindowsAtomicWriteHost files;
    const IncompleteFrameNotice notice = reportIncompleteFrame(files, result, app.gameId, app.paths.saveFolder);
    showStatusMessage(app, uiText(app, notice.traditionalChinese, notice.english) + notice.details);
    return false;
}

void handOffFrameAudio(AppState& app) {
    if (!app.session) return;
    AudioSink sink(app);
    handOffFrameAudio(*app.session, app.fullSpeed, app.settings.fullSpeedMute, app.fullSpeedAudio, sink);
}

bool snapshotDisplayFrame(AppState& app) {
    if (!app.session) return false;
    const SnapshotOutcome snapshot = snapshotVideoFrame(*app.session, app.settings.motionSmoothing,
                                                        app.outputDescriptor, app.displayFrame, app.renderScratch.get());
    if (!snapshot.ok) {
        app.running = false;
        showStatusMessage(app, uiText(app, L"模擬已安全停止：畫面快照未通過範圍檢查。",
                                      L"Emulation stopped safely: the video snapshot failed its bounds checks."));
        return false;
    }
    app.latchedFrameWord = snapshot.featureFlags;
    app.captureAperture = snapshot.aperture;
    return true;
}

bool renderCompletedFrame(AppState& app) {
    if (!app.running || !app.session) return false;
    if (!snapshotDisplayFrame(app)) return false;
    recordTraceEvent(app, tools::kTraceRenderComplete, 0, 255, 0);
    if (tools::recordingOpen(app)) recordFrame(app);
    if (!app.frameRendered) {
        app.frameRendered = true;
        const std::wstring text =
            app.latchedFrameWord != 0
                ? uiText(app, L"ROM 執行中（測試版）｜部分 ROZ／縮放／混色效果仍在接線",
                         L"ROM running (test build) | some ROZ/scaling/mixing effects are still being connected")
                : uiText(app, L"ROM 執行中｜320×240 原生畫面｜P1/P2 即時輸入",
                         L"ROM running | native 320x240 video | live P1/P2 input");
        // A message still on show (Load ROM's result, "Game restarted.")
        // is kept: the first-frame note is added to it as a second message.
        showStatusMessage(app, toWide(addStatusMessage(app.statusClock, toUtf16(app.statusText), toUtf16(text))));
    }
    return true;
}

void stopRecordingAfterFailure(AppState& app, const output::RecordingResult& failure) {
    output::RecordingResult stopped;
    bool stoppedOne = false;
    if (tools::recordingOpen(app)) {
        stopped = tools::stopRecordingQuietly(app);
        stoppedOne = true;
    }
    tools::showRecordingInTitle(app, false);
    std::wstring text = uiText(app, L"錄影已安全停止；輸出無法繼續。\n詳細資料：",
                               L"Recording stopped safely because output could not continue.\nDetails: ");
    text += failure.message;
    if (stoppedOne && stopped.ok && !stopped.path.empty()) {
        text += uiText(app, L"\n已完成先前內容：", L"\nCompleted portion saved: ");
        text += stopped.path;
    }
    if (stoppedOne && !stopped.message.empty()) {
        text += uiText(app, L"\n收尾錯誤：", L"\nFinalization error: ");
        text += stopped.message;
    }
    showStatusMessage(app, std::move(text));
}

}  // namespace qira::shell
