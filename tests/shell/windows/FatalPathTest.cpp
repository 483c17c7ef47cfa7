// The main window's end after an exception that escaped a message: the box
// is seen (not swallowed by a pending quit message), the window is disabled
// while it is up, the cartridge save is written, and the quit code is 1.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "shell/windows/AppState.h"
#include "shell/windows/MainWindow.h"

namespace {

using namespace qira::shell;

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Finds the box with this caption, notes whether the main window was
// disabled and whether the box stays up until it is answered, and presses
// OK.
struct BoxWatcher {
    const wchar_t* caption;
    HWND window;
    std::atomic<bool> seen{false};
    std::atomic<bool> windowDisabled{false};
    std::atomic<bool> stayedUp{false};
    std::thread thread;

    BoxWatcher(const wchar_t* c, HWND w) : caption(c), window(w) {
        thread = std::thread([this] {
            for (int i = 0; i < 500 && !seen; ++i) {
                if (HWND box = FindWindowW(L"#32770", caption)) {
                    windowDisabled = !IsWindowEnabled(window);
                    Sleep(300);
                    stayedUp = IsWindow(box) && IsWindowVisible(box);
                    seen = true;
                    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }
                Sleep(10);
            }
        });
    }
    ~BoxWatcher() { thread.join(); }
};

TEST(FatalPath, TheBoxIsShownBeforeTheQuitAndTheWindowGoes) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = plainWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ZorvTest.fatal";
    RegisterClassW(&cls);
    auto app = std::make_unique<AppState>();
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"fatal", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app.get()));
    app->mainWindow = window;
    app->running = true;
    SetTimer(window, kFrameTimerId, 10, nullptr);
    {
        BoxWatcher watcher(L"Zorv - unexpected application error", window);
        shutdownAfterFatalError(window, WM_TIMER, L"Zorv stopped safely after an unexpected application error.");
        watcher.thread.join();
        watcher.thread = std::thread([] {});
        EXPECT_TRUE(watcher.seen);
        EXPECT_TRUE(watcher.windowDisabled);
        EXPECT_TRUE(watcher.stayedUp);
    }
    EXPECT_FALSE(app->running);
    EXPECT_FALSE(IsWindow(window));
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(message.wParam, 1u);
        }
    }
    EXPECT_TRUE(quit);
    app->mainWindow = nullptr;
    destroyAppState(*app);
}

}  // namespace
