// The entry point: builds the application state, reads the configuration,
// creates the windows, opens the picture and sound outputs, checks the BIOS
// set, runs the message loop that also drives the emulation, and tears
// everything down again. Whatever escapes start-up or the loop ends here in
// a handler of last resort.

#include <windows.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "media/windows/WindowsMedia.h"
#include "shell/EscapedError.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/Diagnostics.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Layout.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/Menu.h"
#include "shell/windows/Overlays.h"
#include "shell/windows/StartupSteps.h"
#include "shell/windows/UiTextWindows.h"
#include "shell/windows/WideText.h"

using namespace qira::shell;

namespace {

constexpr const wchar_t* kStartupCaption = L"Zorv - startup error";
constexpr const wchar_t* kApplicationCaption = L"Zorv - application error";

// Start-up ends early with exit code 1; the box has been shown.
struct StartupFailed {};

void failStartup(HWND owner, const wchar_t* text, const wchar_t* caption) {
    MessageBoxW(owner, text, caption, MB_OK | MB_ICONERROR);
    throw StartupFailed{};
}

// The window classes, the main window and its children, in start-up order;
// the main window is kept in app.mainWindow. Throws StartupFailed when a
// step fails (its box has been shown).
void createWindows(AppState& app, HINSTANCE instance, bool& heldFullscreen) {
    // Copies: a selected text may live in a ring of buffers that later
    // selections (the whole menu, for one) reuse.
    const std::wstring startupCaption = uiText(app, L"Zorv - 啟動錯誤", L"Zorv - startup error");

    // The font of the strip, the overlays and the GDI text; the stock GUI
    // font when Segoe UI cannot be made.
    app.font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    if (app.font == nullptr) app.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // The window classes of the main window, the FPS overlay and the
    // fullscreen menu overlay.
    WNDCLASSEXW main{};
    main.cbSize = sizeof(main);
    main.style = CS_HREDRAW | CS_VREDRAW;
    main.lpfnWndProc = mainWindowProc;
    main.hInstance = instance;
    main.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
    main.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    main.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    main.lpszClassName = L"Zorv.main.window";
    if (RegisterClassExW(&main) == 0) {
        failStartup(nullptr, uiText(app, L"無法註冊 Zorv 視窗類別。", L"The Zorv window class could not be registered."),
                    startupCaption.c_str());
    }
    if (!registerFpsOverlayClass(instance)) {
        failStartup(nullptr, uiText(app, L"無法建立 FPS 顯示元件。", L"The FPS display component could not be created."),
                    startupCaption.c_str());
    }
    WNDCLASSEXW overlay{};
    overlay.cbSize = sizeof(overlay);
    overlay.style = CS_HREDRAW | CS_VREDRAW;
    overlay.lpfnWndProc = menuOverlayProc;
    overlay.hInstance = instance;
    overlay.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    overlay.hbrBackground = GetSysColorBrush(COLOR_MENU);
    overlay.lpszClassName = L"Zorv.fullscreen.menu.overlay";
    const std::wstring overlayText =
        uiText(app, L"無法建立全螢幕選單覆蓋層。", L"The fullscreen menu overlay could not be created.");
    if (RegisterClassExW(&overlay) == 0) failStartup(nullptr, overlayText.c_str(), startupCaption.c_str());

    // The menu bar in the UI language, with the Cheats menu while cheats are on.
    app.menu = buildMainMenu(app.settings.language, app.settings.cheat);
    if (app.menu == nullptr) {
        failStartup(nullptr,
                    uiText(app, L"無法建立 Zorv 應用程式選單。", L"The Zorv application menu could not be created."),
                    startupCaption.c_str());
    }

    // The main window, in windowed style; a stored fullscreen choice is held
    // back until after the BIOS check.
    heldFullscreen = app.settings.fullscreen;
    app.settings.fullscreen = false;
    HWND window = CreateWindowExW(0, L"Zorv.main.window", L"Zorv 0.0.8b", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 800, 640, nullptr, app.menu, instance, &app);
    if (window == nullptr) {
        // The menu is not owned by any window yet.
        DestroyMenu(app.menu);
        app.menu = nullptr;
        failStartup(nullptr, uiText(app, L"無法建立 Zorv 視窗。", L"The Zorv window could not be created."),
                    startupCaption.c_str());
    }

    // The fullscreen menu overlay, owned by the main window.
    app.menuOverlay = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Zorv.fullscreen.menu.overlay", L"",
                                      WS_POPUP, 0, 0, 1, 1, app.mainWindow, nullptr, instance, &app);
    if (app.menuOverlay == nullptr) {
        MessageBoxW(app.mainWindow, overlayText.c_str(), startupCaption.c_str(), MB_OK | MB_ICONERROR);
        // The destroy handling writes the configuration: it must keep the
        // stored fullscreen choice.
        app.settings.fullscreen = heldFullscreen;
        DestroyWindow(app.mainWindow);
        throw StartupFailed{};
    }

    // The menu's checks and grey items as the settings say; the window sized
    // to the integer scale.
    refreshMenuState(app);
    resizeWindowToScale(app);

    // The three children: the video surface, the status strip and the FPS
    // overlay.
    app.videoSurface = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_BLACKRECT, 0,
                                       0, 1, 1, app.mainWindow, nullptr, instance, nullptr);
    app.statusStrip = createStatusStrip(app, instance);
    app.fpsOverlay = createFpsOverlay(app, instance);

    // Direct3D 11 on the video surface, else the GDI path.
    if (app.videoSurface == nullptr) {
        switchToCompatibilityPresentation(app, L"Windows could not create the isolated video surface.");
    } else {
        std::wstring error;
        bool ok = layoutVideoSurface(app, error);
        if (ok) ok = app.presenter.open(app.videoSurface, error);
        if (ok) {
            app.presenterActive = true;
            const int filter = app.settings.videoFilter;
            app.presenter.displayFourThree = app.settings.displayFourThree;
            app.presenter.filter = (filter >= 0 && filter <= 10) ? static_cast<std::uint32_t>(filter) : 0;
            const int brightness = app.settings.crtFullBrightness;
            app.presenter.crtFullBrightness =
                (brightness >= 60 && brightness <= 200 && (brightness - 60) % 20 == 0) ? brightness : 100;
            presentCurrentFrame(app, true);
        } else {
            switchToCompatibilityPresentation(app, error);
        }
    }
}

int runMessageLoop(AppState& app) {
    for (;;) {
        const DWORD timeout = !app.running ? INFINITE : (app.fullSpeed ? 0 : 1);
        if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED) {
            Sleep(app.running ? 1 : 16);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (app.mainWindow != nullptr && IsWindow(app.mainWindow)) {
                    // A quit while the window exists is a close request;
                    // the quit is dropped unless the window went away.
                    SendMessageW(app.mainWindow, WM_CLOSE, 0, 0);
                    if (app.mainWindow != nullptr && IsWindow(app.mainWindow)) continue;
                }
                return static_cast<int>(message.wParam);
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        runFrameTick(app);
    }
}

// Keeps a failed application quiet while its last box is up: no timer, no
// input to the main window, no procedure reaching the state afterwards.
void quietenMainWindow(AppState& app) {
    if (app.mainWindow == nullptr || !IsWindow(app.mainWindow)) return;
    KillTimer(app.mainWindow, kFrameTimerId);
    EnableWindow(app.mainWindow, FALSE);
}

void detachWindows(AppState& app) {
    for (HWND window : {app.menuOverlay, app.fpsOverlay, app.mainWindow}) {
        if (window != nullptr && IsWindow(window)) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    if (app.mainWindow != nullptr && IsWindow(app.mainWindow)) DestroyWindow(app.mainWindow);
    app.mainWindow = nullptr;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    std::unique_ptr<AppState> app;
    std::optional<qira::state::BiosSet> biosCheck;
    bool timerResolution = false;
    bool inLoop = false;
    int exitCode = 1;

    // What escaped start-up or the message loop, if anything.
    std::optional<EscapedError> caught;
    try {
        installSimplifiedChineseConverter();
        app = std::make_unique<AppState>();
        AppState& a = *app;

        // The executable's folder and the paths beside it.
        if (!resolveApplicationPaths(a.paths)) {
            failStartup(nullptr, L"The executable path could not be resolved.", kStartupCaption);
        }
        // The bios and save folders beside Zorv.exe, made when missing.
        if (!createFolderTree(a.paths.biosFolder)) {
            failStartup(nullptr, L"The bios directory could not be created next to Zorv.exe.", kStartupCaption);
        }
        if (!createFolderTree(a.paths.saveFolder)) {
            failStartup(nullptr, L"The save directory could not be created next to Zorv.exe.", kStartupCaption);
        }
        // The configuration; whether Zorv.ini must be written is kept for the
        // end of start-up.
        std::wstring configurationNote;
        const bool writeConfigurationNow = readStartupConfiguration(a, configurationNote);
        // The cheat feature starts as the configuration stored it.
        a.cheatsEnabled = a.settings.cheat;
        // The presentation trace, when the configuration or a
        // presentation-trace.enabled file beside the executable asks for it.
        std::wstring traceNote;
        if (regularFileExists(a.paths.exeFolder + L"\\presentation-trace.enabled")) a.settings.presentationTrace = true;
        if (a.settings.presentationTrace) {
            if (!startPresentationTrace(a)) {
                failStartup(nullptr, L"The presentation diagnostic buffer could not be allocated.",
                            L"Zorv - diagnostic unavailable");
            }
            const DiagnosticWriteResult proof = writePresentationTrace(a);
            if (!proof.ok) {
                // Not fatal: the trace stays off for this run and says why.
                stopPresentationTrace(a);
                traceNote = uiText(a, L"無法建立畫面呈現追蹤記錄，本次執行不記錄：",
                                   L"The presentation trace could not be created and is off for this run: ");
                traceNote += proof.message;
            }
        }
        // The high-resolution clock that paces the frames.
        LARGE_INTEGER frequency{};
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
            failStartup(nullptr, L"Windows did not provide the high-resolution clock required for stable emulation.",
                        kStartupCaption);
        }
        a.clock.qpcFrequency = frequency.QuadPart;
        // XInput for the controllers; without it only the keyboard and joysticks.
        loadXInput(a);
        // The sound output; start-up goes on without it.
        a.audioOpen = a.audioOutput.open();
        // Windows' own texts for this thread in the UI language.
        SetThreadUILanguage(uiLanguageIdentifier(a.settings.language));
        // The first status text: the ready line, then any diagnostic,
        // configuration or trace note.
        a.statusText = uiText(a, L"準備完成。請將自備 BIOS 放入 bios\\，再選擇「檔案／載入卡帶 ROM」。",
                              L"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.");
        if (presentationTraceActive(a)) {
            a.statusText += uiText(a, L"\n效能診斷記錄中；正常關閉後會寫入 save\\Zorv-performance-diagnostic.txt。",
                                   L"\nPerformance diagnostic active; close normally to write "
                                   L"save\\Zorv-performance-diagnostic.txt.");
        }
        for (const std::wstring* note : {&configurationNote, &traceNote}) {
            if (!note->empty()) a.statusText += L"\n" + *note;
        }
        // The windows and the picture output; fullscreen is held back.
        bool heldFullscreen = false;
        createWindows(a, instance, heldFullscreen);
        // The first status text on the strip.
        if (a.statusStrip != nullptr && !a.statusText.empty()) showStatusMessage(a, std::wstring(a.statusText));
        // The frame timer; start-up fails without it.
        if (SetTimer(a.mainWindow, kFrameTimerId, kFrameTimerPeriodMs, nullptr) == 0) {
            MessageBoxW(a.mainWindow, uiText(a, L"Windows 無法啟動模擬計時器。", L"Windows could not start the emulation timer."),
                        uiText(a, L"Zorv - 啟動錯誤", L"Zorv - startup error"), MB_OK | MB_ICONERROR);
            a.settings.fullscreen = heldFullscreen;
            DestroyWindow(a.mainWindow);
            throw StartupFailed{};
        }
        // The main window shown as the launcher asked, and painted at once.
        ShowWindow(a.mainWindow, showCommand);
        UpdateWindow(a.mainWindow);
        // The BIOS set, read as a check only: a missing or unreadable set is
        // told in a box, and start-up goes on.
        biosCheck.emplace(qira::state::loadBiosSet(a.paths.biosFolder));
        if (!biosCheck->loaded()) {
            std::wstring text =
                uiText(a,
                       L"未找到可用的 Super A'Can BIOS，或 BIOS 內容無法正確讀取。\n\n請將以下兩個檔案直接放入 bios "
                       L"目錄，不需要解壓縮：\n\nsupracan.zip\numc6650.zip\n\nBIOS 目錄：\n",
                       L"A usable Super A'Can BIOS was not found, or the BIOS could not be read correctly.\n\nPlace "
                       L"these two files directly in the bios folder without extracting them:\n\nsupracan.zip\n"
                       L"umc6650.zip\n\nBIOS folder:\n");
            text += a.paths.biosFolder;
            ++a.modalDepth;
            MessageBoxW(a.mainWindow, text.c_str(), uiText(a, L"Zorv - 需要 BIOS 檔案", L"Zorv - BIOS files required"),
                        MB_OK | MB_ICONWARNING);
            --a.modalDepth;
        }
        // Fullscreen, when stored, now that the BIOS check is done.
        if (heldFullscreen && a.mainWindow != nullptr) setFullscreen(a, true);
        // Zorv.ini written when start-up did not find it; a failure only shows
        // on the strip.
        if (writeConfigurationNow && a.mainWindow != nullptr) {
            const ConfigurationWriteResult written = writeConfiguration(a);
            if (!written.ok) {
                showStatusMessage(a, std::wstring(uiText(a, L"無法建立設定檔：", L"Configuration could not be created: ")) +
                                         written.message);
            }
        }
        // A 1 ms timer resolution for the frame pacing, then the message loop.
        timerResolution = beginTimerResolution();
        inLoop = true;
        exitCode = runMessageLoop(a);
        inLoop = false;
    } catch (const StartupFailed&) {
        exitCode = 1;
    } catch (...) {
        caught = classifyEscapedError(std::current_exception());
    }

    if (caught) {
        exitCode = 1;
        try {
            if (app) {
                quietenMainWindow(*app);
                qira::state::flushCartridgeSaveOnFatal(app->sramClient, app->session.get(), app->gameId,
                                                       app->paths.exeFolder);
            }
        } catch (...) {
        }
        // Running out of memory before the loop is a start-up failure; the
        // rest reads as a window's fatal error does.
        const bool startFailed = *caught == EscapedError::OutOfMemory && !inLoop;
        const wchar_t* text = startFailed ? L"Zorv could not start because Windows could not allocate enough memory."
                                          : asWide(windowFatalText(*caught));
        MessageBoxW(nullptr, text, startFailed ? kStartupCaption : kApplicationCaption, MB_OK | MB_ICONERROR);
    }

    // After the loop (or a failed start-up).
    try {
        if (app) {
            if (caught) detachWindows(*app);
            if (app->font != nullptr && app->font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(app->font);
            app->font = nullptr;
            if (app->xinputModule != nullptr) FreeLibrary(app->xinputModule);
            app->xinputModule = nullptr;
            app->xinputGetState = nullptr;
        }
        endTimerResolution(timerResolution);
        biosCheck.reset();
        if (app) {
            destroyAppState(*app);
            app.reset();
        }
    } catch (...) {
        exitCode = 1;
    }
    return exitCode;
}
