#include "shell/windows/MainWindow.h"

#include <exception>
#include <string>

#include "shell/CommandTable.h"
#include "shell/EscapedError.h"
#include "shell/KeyRouter.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/Diagnostics.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/LoadRom.h"
#include "shell/windows/Menu.h"
#include "shell/windows/Overlays.h"
#include "shell/windows/WideText.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

// The synchronous cartridge save of the close and destroy paths.
bool writeCartridgeSaveNow(AppState& app, std::wstring& message) {
    return state::saveCartridgeSram(app.sramClient, app.session.get(), app.gameId, app.paths.exeFolder, true,
                                    message);
}

int messageBox(AppState& app, const std::wstring& text, const wchar_t* caption, UINT type) {
    ++app.modalDepth;
    const int answer = MessageBoxW(app.mainWindow, text.c_str(), caption, type);
    --app.modalDepth;
    return answer;
}

void saveAfterCommand(AppState& app, const CommandDecision& d) {
    const ConfigurationWriteResult written = writeConfiguration(app);
    if (!written.ok) {
        std::wstring text = uiText(app, asWide(d.failurePrefix.traditionalChinese.c_str()),
                                   asWide(d.failurePrefix.english.c_str()));
        showStatusMessage(app, text + written.message);
        return;
    }
    if (d.success.empty()) return;
    std::wstring text = uiText(app, asWide(d.success.traditionalChinese.c_str()), asWide(d.success.english.c_str()));
    if (d.successIsOperationMessage) {
        tools::showOperationMessage(app, std::move(text));
    } else {
        showStatusMessage(app, std::move(text));
    }
}

void layoutOrFallBack(AppState& app) {
    std::wstring error;
    if (!layoutVideoSurface(app, error)) {
        if (app.presenterActive) switchToCompatibilityPresentation(app, error);
    }
}

void giveOptionsToPresenter(AppState& app) {
    app.presenter.displayFourThree = app.settings.displayFourThree;
    app.presenter.filter = static_cast<std::uint32_t>(app.settings.videoFilter);
    app.presenter.crtFullBrightness = static_cast<std::uint32_t>(app.settings.crtFullBrightness);
}

void runCommand(AppState& app, std::int32_t id) {
    const CommandDecision d = decideCommand(id, app.settings);
    switch (d.action) {
        case CommandAction::None: return;
        case CommandAction::LoadRom: loadRomCommand(app); return;
        case CommandAction::Close: PostMessageW(app.mainWindow, WM_CLOSE, 0, 0); return;
        case CommandAction::Restart: tools::restartGame(app); return;
        case CommandAction::CycleSlot: tools::cycleSaveStateSlot(app); return;
        case CommandAction::ToggleFullscreen: PostMessageW(app.mainWindow, kToggleFullscreenMessage, 0, 0); return;
        case CommandAction::InputSettings: tools::runInputSettingsDialog(app, d.player); return;
        case CommandAction::HotkeySettings: tools::runHotkeySettingsDialog(app); return;
        case CommandAction::CheatManager: tools::runCheatManagerDialog(app); return;
        case CommandAction::LockAllCheats: tools::lockAllCheats(app); return;
        case CommandAction::SwitchLanguage: tools::switchLanguage(app, d.language); return;
        case CommandAction::About: tools::runAboutDialog(app); return;
        case CommandAction::Diagnostic: tools::togglePerformanceDiagnostic(app); return;
        case CommandAction::SettingChanged: break;
    }
    const CommandEffects& e = d.effects;
    if (e.presenterOptions) giveOptionsToPresenter(app);
    if (e.resetOutputDescriptor) resetOutputDescriptor(app.outputDescriptor);
    if (e.hideStatusStrip && app.statusStrip != nullptr) {
        ShowWindow(app.statusStrip, SW_HIDE);
        app.statusClock.hideTime = 0;
    }
    if (e.rearmAudioIfFullSpeed && app.fullSpeed) tools::rearmAudioAfterSpeedChange(app);
    if (e.refreshMenu) refreshMenuState(app);
    if (e.resizeWindow) resizeWindowToScale(app);
    if (e.layoutThenPresent) {
        bool laidOut = true;
        if (app.presenterActive) {
            std::wstring error;
            laidOut = layoutVideoSurface(app, error);
            if (!laidOut) switchToCompatibilityPresentation(app, error);
        }
        if (laidOut) presentCurrentFrame(app, true);
        InvalidateRect(app.mainWindow, nullptr, FALSE);
    }
    if (e.present) presentCurrentFrame(app, true);
    if (d.save) saveAfterCommand(app, d);
}

void timerTick(AppState& app) {
    if (app.inMenuLoop) runFrameTick(app);
    // A modal loop (a dialog or a message box) dispatches this timer too:
    // nothing timer-driven runs under it.
    if (app.modalDepth == 0) {
        // One reading of each controller serves the whole tick.
        ControllerLook look(app);
        pollControllerHotkeys(app);
        watchCheatUnlockSequence(app);
        pushPadWords(app);
    }
    tools::retryCartridgeSave(app);
    tools::collectSaveStateResult(app, false);
    if (app.statusStrip != nullptr && app.statusClock.tick(state::tickCount64())) ShowWindow(app.statusStrip, SW_HIDE);
    tools::updateFpsOverlay(app);
}

void closeRequest(AppState& app) {
    if (!tools::collectSaveStateResult(app, true)) {
        messageBox(app, app.statusText, uiText(app, L"Zorv - 即時存檔未寫入", L"Zorv - Save state not written"),
                   MB_OK | MB_ICONWARNING);
    }
    std::wstring error;
    if (!writeCartridgeSaveNow(app, error)) {
        std::wstring text = uiText(app,
                                   L"卡帶存檔尚未安全寫入。按「重試」再次寫入；按「取消」回到遊戲，避免遺失資料。\n\n",
                                   L"The cartridge save has not been written safely. Choose Retry to try again, or "
                                   L"Cancel to return to the game without losing the in-memory data.\n\n");
        text += error;
        const int answer = messageBox(app, text, uiText(app, L"Zorv - 尚未關閉", L"Zorv - Not closed"),
                                      MB_RETRYCANCEL | MB_ICONWARNING);
        if (answer == IDRETRY) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
        return;
    }
    if (tools::recordingOpen(app)) {
        const output::RecordingResult stopped = tools::stopRecordingQuietly(app);
        if (!stopped.ok) {
            messageBox(app, stopped.message, uiText(app, L"Zorv - 錄影未儲存", L"Zorv - Recording not saved"),
                       MB_OK | MB_ICONWARNING);
        }
    }
    DestroyWindow(app.mainWindow);
}

void destroySequence(AppState& app) {
    KillTimer(app.mainWindow, kFrameTimerId);
    tools::collectSaveStateResult(app, true);
    std::wstring sramError;
    const bool sramSaved = writeCartridgeSaveNow(app, sramError);
    if (tools::recordingOpen(app)) tools::stopRecordingQuietly(app);
    recordTraceEvent(app, tools::kTraceShutdown, 0, 255, 0);
    const DiagnosticWriteResult report = writePerformanceDiagnostic(app);
    app.presenter.releaseAll();
    app.presenter.window = nullptr;
    app.presenter.clientWidth = 0;
    app.presenter.clientHeight = 0;
    app.presenter.clientEmpty = false;
    app.presenterActive = false;
    app.audioOutput.close();
    app.audioOpen = false;
    const DiagnosticWriteResult trace = writePresentationTrace(app);
    ConfigurationWriteResult configuration{true, {}};
    if (!app.configurationKept) configuration = writeConfiguration(app);

    // The boxes are owned by nobody: the main window is going away.
    auto warn = [&app](const std::wstring& text, const wchar_t* caption) {
        ++app.modalDepth;
        MessageBoxW(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING);
        --app.modalDepth;
    };
    if (!configuration.ok) {
        warn(configuration.message, uiText(app, L"Zorv - 設定未儲存", L"Zorv - configuration not saved"));
    }
    if (!trace.ok) warn(trace.message, L"Zorv - presentation trace not saved");
    if (!report.ok) warn(report.message, L"Zorv - performance diagnostic not saved");
    if (!sramSaved) {
        std::wstring text = uiText(app, L"程式結束前無法寫入卡帶存檔：\n\n", L"The cartridge save could not be written before exit:\n\n");
        warn(text + sramError, uiText(app, L"Zorv - 卡帶存檔未寫入", L"Zorv - Cartridge save not written"));
    }
    PostQuitMessage(0);
}

void applyKeyDecision(AppState& app, const KeyEvent& event, const KeyDecision& d) {
    if (d.leaveFullscreen) setFullscreen(app, false);
    if (d.toggleFullscreen) setFullscreen(app, !app.settings.fullscreen);
    if (d.hotkeyAction >= 0) runHotkey(app, d.hotkeyAction);
    if (event.key <= 255) {
        if (d.setKeyState) app.keyStates[event.key] = 1;
        if (d.clearKeyState) app.keyStates[event.key] = 0;
    }
    if (d.watchCheatSequence) watchCheatUnlockSequence(app);
    if (d.pushPadWords) pushPadWords(app);
}

LRESULT keyMessage(AppState& app, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeyEvent event;
    event.key = static_cast<std::uint32_t>(wParam);
    event.wasDown = (lParam & (1L << 30)) != 0;
    event.fullscreen = app.settings.fullscreen;
    switch (message) {
        case WM_KEYDOWN:
            event.message = KeyMessage::KeyDown;
            event.altHeld = GetKeyState(VK_MENU) < 0;
            break;
        case WM_KEYUP: event.message = KeyMessage::KeyUp; break;
        case WM_SYSKEYDOWN:
            event.message = KeyMessage::SystemKeyDown;
            event.altHeld = (lParam & (1L << 29)) != 0;
            break;
        default:
            event.message = KeyMessage::SystemKeyUp;
            event.altHeld = (lParam & (1L << 29)) != 0;
            break;
    }
    const KeyDecision d = routeKey(event, app.settings.hotkeys);
    {
        // One reading of each controller serves the whole message.
        ControllerLook look(app);
        applyKeyDecision(app, event, d);
    }
    return d.callDefault ? DefWindowProcW(window, message, wParam, lParam) : 0;
}

LRESULT handleMainWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* app = static_cast<AppState*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
        if (app != nullptr) app->mainWindow = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    AppState* appPointer = appFromWindow(window);
    if (appPointer == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    AppState& app = *appPointer;

    switch (message) {
        case WM_DESTROY: destroySequence(app); return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            app.mainWindow = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_SIZE:
            if (app.videoSurface != nullptr) layoutOrFallBack(app);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            app.keyStates.fill(0);
            app.cheatSequencePrevious = 0xFFFF;
            app.cheatSequenceProgress = 0;
            pushPadWords(app);
            return 0;
        case WM_PAINT: paintMainWindow(app); return 0;
        case WM_CLOSE: closeRequest(app); return 0;
        case WM_QUERYENDSESSION: {
            if (!tools::collectSaveStateResult(app, true)) return FALSE;
            std::wstring error;
            return writeCartridgeSaveNow(app, error) ? TRUE : FALSE;
        }
        case WM_ERASEBKGND: return 1;
        case WM_ENDSESSION:
            if (wParam) {
                std::wstring ignored;
                writeCartridgeSaveNow(app, ignored);
                DestroyWindow(window);
            }
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && app.settings.fullscreen) {
                SetCursor(app.menuOverlayVisible ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
                return TRUE;
            }
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_GETMINMAXINFO: {
            // The minimum tracking size must never clamp the 1x client area
            // (320x240) with its frame and menu bar.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = 360;
            info->ptMinTrackSize.y = 330;
            const POINT scaleOne = windowSizeForClient(app, 320, 240);
            if (scaleOne.x > 0 && scaleOne.x < info->ptMinTrackSize.x) info->ptMinTrackSize.x = scaleOne.x;
            if (scaleOne.y > 0 && scaleOne.y < info->ptMinTrackSize.y) info->ptMinTrackSize.y = scaleOne.y;
            return 0;
        }
        case WM_DISPLAYCHANGE:
            if (app.presenterActive) {
                std::wstring error;
                if (app.presenter.recover(error)) {
                    presentCurrentFrame(app, true);
                } else {
                    switchToCompatibilityPresentation(app, error);
                }
            }
            return 0;
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            updateMenuOverlayVisibility(app);
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: return keyMessage(app, window, message, wParam, lParam);
        case WM_COMMAND: runCommand(app, LOWORD(wParam)); return 0;
        case WM_TIMER:
            if (wParam != kFrameTimerId) return DefWindowProcW(window, message, wParam, lParam);
            timerTick(app);
            return 0;
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == app.statusStrip && app.statusStrip != nullptr) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetBkColor(dc, RGB(0, 0, 0));
                SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
                return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
            }
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_ENTERMENULOOP: app.inMenuLoop = true; return 0;
        case WM_EXITMENULOOP:
            app.inMenuLoop = false;
            updateMenuOverlayVisibility(app);
            return 0;
        case WM_EXITSIZEMOVE: presentCurrentFrame(app, true); return 0;
        case kToggleFullscreenMessage: setFullscreen(app, !app.settings.fullscreen); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The orderly end after an exception escaped a message: the game stopped,
// the recording, presenter and sound released, the cartridge save written,
// and `text` shown before the window goes.
void shutdownAfterFatalError(HWND window, UINT message, const wchar_t* text) {
    AppState* app = appFromWindow(window);
    if (app != nullptr) {
        app->running = false;
        if (tools::recordingOpen(*app)) tools::stopRecordingQuietly(*app);
        app->presenter.releaseAll();
        app->presenter.window = nullptr;
        app->presenter.clientWidth = 0;
        app->presenter.clientHeight = 0;
        app->presenter.clientEmpty = false;
        app->presenterActive = false;
        app->audioOutput.close();
        app->audioOpen = false;
    }
    KillTimer(window, kFrameTimerId);
    if (message == WM_NCCREATE) {
        MessageBoxW(nullptr, text, L"Zorv - unexpected application error", MB_OK | MB_ICONERROR);
        return;
    }
    if (message == WM_DESTROY) {
        // The destroy sequence did not finish: the cartridge save is still
        // written before the process ends.
        if (app != nullptr) {
            state::flushCartridgeSaveOnFatal(app->sramClient, app->session.get(), app->gameId, app->paths.exeFolder);
        }
        PostQuitMessage(1);
        return;
    }
    // The box comes first, with the window disabled so that nothing reaches
    // the failed state while it is up; a quit message posted before it would
    // end its modal loop at once.
    if (app != nullptr) {
        state::flushCartridgeSaveOnFatal(app->sramClient, app->session.get(), app->gameId, app->paths.exeFolder);
        ++app->modalDepth;
    }
    if (IsWindow(window)) EnableWindow(window, FALSE);
    MessageBoxW(nullptr, text, L"Zorv - unexpected application error", MB_OK | MB_ICONERROR);
    if (app != nullptr) --app->modalDepth;
    if (IsWindow(window)) DestroyWindow(window);
    PostQuitMessage(1);
}

}  // namespace

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return handleMainWindowMessage(window, message, wParam, lParam);
    } catch (...) {
        endAfterEscapedException(window, message, std::current_exception());
    }
    return 0;
}

void endAfterEscapedException(HWND window, UINT message, const std::exception_ptr& escaped) noexcept {
    try {
        shutdownAfterFatalError(window, message, asWide(windowFatalText(classifyEscapedError(escaped))));
    } catch (...) {
        PostQuitMessage(1);
    }
}

}  // namespace qira::shell
