// The nine hotkey actions and what the main window calls around them:
// collecting a background save-state write, the FPS display's refresh, the
// quiet recording stop and the sound's re-arm after a state load or a
// change of speed.

#include <windows.h>

#include <new>
#include <string>

#include "media/state/windows/WindowsState.h"
#include "shell/FrameOutput.h"
#include "shell/windows/AppState.h"
#include "shell/windows/FrameDriver.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/WideText.h"
#include "tools/FpsMeter.h"
#include "tools/SpeedChange.h"
#include "tools/StateCommands.h"
#include "tools/windows/Commands.h"
#include "tools/windows/Screenshot.h"

namespace qira::tools {

namespace {

constexpr wchar_t kTitle[] = L"Zorv 0.0.8b";
constexpr wchar_t kRecordingTitle[] = L"Zorv 0.0.8b  [REC]";

// The speed and sound steps' view of the application.
class AppSpeedChangeHost final : public SpeedChangeHost {
public:
    explicit AppSpeedChangeHost(AppState& app) : app_(app) {}
    bool outputUsable() override {
        const output::AudioOutputStatistics audio = app_.audioOutput.statistics();
        return audio.active && !audio.failed;
    }
    bool openOutput() override { return app_.audioOutput.open(); }
    void closeOutput() override { app_.audioOutput.close(); }
    bool flushOutput() override { return app_.audioOutput.flush(); }
    shell::CounterReading readCounter() override { return shell::readPerformanceCounter(); }
    void anchorFrameClock() override { shell::anchorFrameClock(app_); }

private:
    AppState& app_;
};

SpeedState speedState(AppState& app) {
    return {app.fullSpeed, app.audioOpen, app.fullSpeedAudio, app.clock, app.settings.fullSpeedMute};
}

// The state commands' view of the application.
class AppStateCommandHost final : public StateCommandHost {
public:
    explicit AppStateCommandHost(AppState& app) : app_(app) {}

    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        return shell::uiText(app_, traditionalChinese, english);
    }
    void showStatus(std::wstring text) override { shell::showStatusMessage(app_, std::move(text)); }
    void showOperationMessage(std::wstring text) override { tools::showOperationMessage(app_, std::move(text)); }

    state::SavePathResult runtimeStatePath(std::uint8_t slot, bool legacy) override {
        return state::runtimeStatePath(app_.paths.exeFolder, app_.romDigest, slot, legacy);
    }
    state::PathKind probePath(const std::wstring& path) override { return files_.probePath(path); }
    state::RuntimeStateBytes readRuntimeStateFile(const std::wstring& path) override {
        return state::readRuntimeStateFile(files_, path, app_.romDigest);
    }

    void scheduleCartridgeSaveCheck() override { app_.sramClient.sramCheckTime = state::tickCount64() + 250; }
    bool recordingActive() override { return recordingOpen(app_); }
    output::RecordingResult stopRecording() override { return stopRecordingForGameChange(app_); }
    void rearmAudioAfterLoad() override { tools::rearmAudioAfterLoad(app_); }
    void resumeFrontEnd() override {
        shell::resetOutputDescriptor(app_.outputDescriptor);
        app_.running = true;
        app_.frameRendered = true;
    }
    void pushPadWords() override { shell::pushPadWords(app_); }
    void handOffFrameAudio() override { shell::handOffFrameAudio(app_); }
    void anchorFrameClock() override { shell::anchorFrameClock(app_); }
    bool snapshotVideoFrame() override { return shell::snapshotDisplayFrame(app_); }
    void presentFrame() override {
        if (!shell::presentCurrentFrame(app_, true) && app_.mainWindow != nullptr) {
            InvalidateRect(app_.mainWindow, nullptr, FALSE);
        }
    }
    void stopGame() override { app_.running = false; }

private:
    AppState& app_;
    state::WindowsMediaFileHost files_;
};

StateCommandTarget stateTarget(const AppState& app) {
    StateCommandTarget target;
    target.session = app.session.get();
    target.gameLoaded = !app.gameId.empty();
    target.identity = app.romDigest;
    target.exeFolder = app.paths.exeFolder;
    target.slot = app.saveStateSlot;
    return target;
}

const wchar_t* formatName(std::int32_t format) { return format == shell::kRecordingAvi ? L"AVI" : L"MP4"; }

void startRecording(AppState& app) {
    if (recordingOpen(app)) {
        shell::showStatusMessage(app, shell::uiText(app, L"錄影已在進行中；請使用「停止錄影」快捷鍵完成並儲存。",
                                                    L"Recording is already active; use the Stop Recording hotkey to "
                                                    L"finish and save it."));
        return;
    }
    if (!app.running || !app.session || !app.frameRendered || app.gameId.empty()) {
        shell::showStatusMessage(app, shell::uiText(app, L"無法開始錄影：目前沒有正在執行的遊戲畫面。",
                                                    L"Recording could not start: no game frame is currently running."));
        return;
    }
    const hardware::VideoTimingSnapshot timing = app.session->videoTimingSnapshot();
    if (timing.error != 0) {
        shell::showStatusMessage(app, shell::uiText(app, L"無法開始錄影：無法取得安全的畫面時序。",
                                                    L"Recording could not start: safe video timing is unavailable."));
        return;
    }
    const std::uint64_t framePeriod = std::uint64_t{timing.timing[hardware::kDotsPerLine]} *
                                      timing.timing[hardware::kTicksPerDot] * timing.timing[hardware::kLinesPerFrame];
    const std::int32_t format = app.settings.recordingFormat == shell::kRecordingAvi ? shell::kRecordingAvi
                                                                                      : shell::kRecordingMp4;
    output::RecordingResult result;
    if (!app.recordingFrame) app.recordingFrame.reset(new (std::nothrow) std::uint32_t[output::kFramePixels]);
    if (!app.recordingFrame) {
        result = {false, {}, L"There is not enough memory to prepare recording frames."};
    } else if (format == shell::kRecordingAvi) {
        output::AviRecorder::start(result, app.aviRecorder, app.paths.exeFolder, app.gameId.c_str(), app.gameId.size(),
                                   framePeriod);
    } else {
        output::Mp4Recorder::start(result, app.mp4Recorder, app.paths.exeFolder, app.gameId.c_str(), app.gameId.size(),
                                   framePeriod);
    }
    if (!result.ok) {
        std::wstring text = shell::uiText(app, L"無法開始 ", L"Could not start ");
        text += formatName(format);
        text += shell::uiText(app, L" 錄影。\n詳細資料：", L" recording.\nDetails: ");
        shell::showStatusMessage(app, text + result.message);
        return;
    }
    app.activeRecordingFormat = format;
    showRecordingInTitle(app, true);
    showOperationMessage(app, format == shell::kRecordingAvi
                                  ? shell::uiText(app, L"正在錄製快速 AVI；使用「停止錄影」快捷鍵即可迅速完成。",
                                                  L"Recording fast AVI; use the Stop Recording hotkey for a quick "
                                                  L"finish.")
                                  : shell::uiText(app, L"正在錄製 MP4；使用「停止錄影」快捷鍵完成並儲存。",
                                                  L"Recording MP4; use the Stop Recording hotkey to finish and save."));
}

void stopRecording(AppState& app) {
    if (!recordingOpen(app)) {
        shell::showStatusMessage(app, shell::uiText(app, L"目前沒有進行中的錄影。", L"No recording is currently active."));
        return;
    }
    const std::int32_t format = app.activeRecordingFormat;
    const output::RecordingResult result = stopRecordingForGameChange(app);
    if (result.ok) {
        showOperationMessage(app, shell::uiText(app, L"錄影已儲存：\n", L"Recording saved:\n") + result.path);
        return;
    }
    std::wstring text = shell::uiText(app, L"已停止錄影，但 ", L"Recording stopped, but the ");
    text += formatName(format);
    text += shell::uiText(app, L" 未能安全完成。\n詳細資料：", L" could not be completed safely.\nDetails: ");
    shell::showStatusMessage(app, text + result.message);
}

void toggleFpsDisplay(AppState& app) {
    if (app.fpsOverlay == nullptr) {
        shell::showStatusMessage(app, shell::uiText(app, L"FPS 顯示無法建立；模擬不受影響。",
                                                    L"The FPS display is unavailable; emulation is unaffected."));
        return;
    }
    app.fpsVisible = !app.fpsVisible;
    if (!app.fpsVisible) {
        ShowWindow(app.fpsOverlay, SW_HIDE);
        app.fpsLastUpdate = 0;
        showOperationMessage(app, shell::uiText(app, L"FPS 顯示：關閉。", L"FPS display: off."));
        return;
    }
    app.fpsLastUpdate = GetTickCount64();
    app.fpsFramesAtLastUpdate = app.fpsFrameCount;
    SetWindowTextW(app.fpsOverlay, L"--.-");
    ShowWindow(app.fpsOverlay, SW_SHOWNOACTIVATE);
    SetWindowPos(app.fpsOverlay, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    showOperationMessage(app, shell::uiText(app, L"FPS 顯示：開啟（不會錄入截圖或錄影）。",
                                            L"FPS display: on (excluded from screenshots and recordings)."));
}

}  // namespace

void runHotkeyAction(AppState& app, std::int32_t action) {
    switch (action) {
        case shell::kHotkeySaveState: {
            AppStateCommandHost host(app);
            saveState(stateTarget(app), app.pendingSaveJob, app.writers.states, host);
            return;
        }
        case shell::kHotkeyLoadState: {
            AppStateCommandHost host(app);
            loadState(stateTarget(app), app.pendingSaveJob, host);
            return;
        }
        case shell::kHotkeyCycleStateSlot: cycleSaveStateSlot(app); return;
        case shell::kHotkeyScreenshot: takeScreenshot(app); return;
        case shell::kHotkeyRecordingStart: startRecording(app); return;
        case shell::kHotkeyRecordingStop: stopRecording(app); return;
        case shell::kHotkeyFpsToggle: toggleFpsDisplay(app); return;
        case shell::kHotkeyLockAllCheats: lockAllCheats(app); return;
        default: return;  // full speed goes to toggleFullSpeed; anything else is no action
    }
}

bool collectSaveStateResult(AppState& app, bool wait) {
    AppStateCommandHost host(app);
    return tools::collectSaveStateResult(app.pendingSaveJob, wait, host);
}

void updateFpsOverlay(AppState& app) {
    if (!app.fpsVisible || app.fpsOverlay == nullptr) return;
    FpsWindow window{app.fpsLastUpdate, app.fpsFramesAtLastUpdate};
    const FpsReading reading = stepFpsWindow(window, GetTickCount64(), app.fpsFrameCount);
    app.fpsLastUpdate = window.startMs;
    app.fpsFramesAtLastUpdate = window.framesAtStart;
    if (reading.kind == FpsReading::Kind::Placeholder) {
        SetWindowTextW(app.fpsOverlay, L"--.-");
    } else if (reading.kind == FpsReading::Kind::Value) {
        char16_t text[kFpsTextCapacity];
        if (formatFpsText(text, reading.tenths / 10, reading.tenths % 10) > 0) {
            SetWindowTextW(app.fpsOverlay, shell::asWide(text));
            InvalidateRect(app.fpsOverlay, nullptr, TRUE);
        }
    }
}

output::RecordingResult stopRecordingQuietly(AppState& app) {
    const std::int32_t format = app.activeRecordingFormat;
    app.activeRecordingFormat = 0;
    output::RecordingResult result;
    if (format == shell::kRecordingAvi) {
        output::AviRecorder::stop(result, app.aviRecorder);
    } else {
        output::Mp4Recorder::stop(result, app.mp4Recorder);
    }
    return result;
}

output::RecordingResult stopRecordingForGameChange(AppState& app) {
    output::RecordingResult result = stopRecordingQuietly(app);
    showRecordingInTitle(app, false);
    return result;
}

void stopRecordingWarningWhenUnsaved(AppState& app) {
    if (!recordingOpen(app)) return;
    const output::RecordingResult stopped = stopRecordingForGameChange(app);
    if (stopped.ok) return;
    ++app.modalDepth;
    MessageBoxW(app.mainWindow, stopped.message.c_str(),
                shell::uiText(app, L"Zorv - 錄影未儲存", L"Zorv - Recording not saved"), MB_OK | MB_ICONWARNING);
    --app.modalDepth;
}

bool recordingOpen(const AppState& app) {
    return (app.mp4Recorder && app.mp4Recorder->isOpen()) || (app.aviRecorder && app.aviRecorder->isOpen());
}

void showRecordingInTitle(AppState& app, bool recording) {
    if (app.mainWindow != nullptr) SetWindowTextW(app.mainWindow, recording ? kRecordingTitle : kTitle);
}

void rearmAudioAfterLoad(AppState& app) {
    AppSpeedChangeHost host(app);
    rearmAfterLoad(speedState(app), host);
}

void rearmAudioAfterSpeedChange(AppState& app) {
    AppSpeedChangeHost host(app);
    rearmAfterSpeedChange(speedState(app), host);
}

void reopenSoundAtNormalSpeed(AppState& app) {
    AppSpeedChangeHost host(app);
    reopenSoundAtNormalSpeed(speedState(app), host);
}

void toggleFullSpeed(AppState& app) {
    AppSpeedChangeHost host(app);
    switchFullSpeed(speedState(app), host);
    showOperationMessage(app, app.fullSpeed ? shell::uiText(app, L"全速模式已開啟。", L"Full speed enabled.")
                                            : shell::uiText(app, L"全速模式已關閉。", L"Full speed disabled."));
}

void takeScreenshot(AppState& app) {
    auto show = [&app](const ScreenshotText& text) {
        std::wstring shown = shell::uiText(app, text.traditionalChinese.c_str(), text.english.c_str());
        if (text.error) {
            shell::showStatusMessage(app, std::move(shown));
        } else {
            showOperationMessage(app, std::move(shown));
        }
    };
    if (!app.frameRendered) {
        show(screenshotNoFrameText());
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    show(screenshotStatusText(saveScreenshot(app.displayFrame.pixels.data(), app.displayFrame.pixels.size(),
                                             app.captureAperture, app.settings.displayFourThree, app.paths.exeFolder,
                                             now)));
}

}  // namespace qira::tools
