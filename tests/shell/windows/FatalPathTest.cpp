// The main window's end after an exception that escaped a message: the box
// says what kind of exception it was and is seen (not swallowed by a pending
// quit message), the window is disabled while it is up, and the quit code
// is 1.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/windows/AppState.h"
#include "shell/windows/MainWindow.h"

namespace {

using namespace qira::shell;

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Finds the box with this caption, reads its text, notes whether the main
// window was disabled and whether the box stays up until it is answered, and
// presses OK.
struct BoxWatcher {
    const wchar_t* caption;
    HWND window;
    std::atomic<bool> seen{false};
    std::atomic<bool> windowDisabled{false};
    std::atomic<bool> stayedUp{false};
    std::wstring text;  // read once `seen` is set
    std::thread thread;

    BoxWatcher(const wchar_t* c, HWND w) : caption(c), window(w) {
        thread = std::thread([this] {
            for (int i = 0; i < 500 && !seen; ++i) {
                if (HWND box = FindWindowW(L"#32770", caption)) {
                    wchar_t buffer[256] = {};
                    GetDlgItemTextW(box, 0xFFFF, buffer, 256);
                    text = buffer;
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

struct NotAStandardException {};

TEST(FatalPath, TheBoxSaysWhatEscapedAndIsShownBeforeTheQuitAndTheWindowGoes) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = plainWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ZorvTest.fatal";
    RegisterClassW(&cls);
    const struct {
        std::exception_ptr escaped;
        const wchar_t* text;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()),
         L"Zorv stopped safely because Windows could not allocate enough memory."},
        {std::make_exception_ptr(std::runtime_error("x")),
         L"Zorv stopped safely after an unexpected application error."},
        {std::make_exception_ptr(NotAStandardException{}), L"Zorv stopped safely after an unknown application error."},
    };
    for (const auto& c : cases) {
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
            endAfterEscapedException(window, WM_TIMER, c.escaped);
            watcher.thread.join();
            watcher.thread = std::thread([] {});
            EXPECT_TRUE(watcher.seen) << c.text;
            EXPECT_EQ(watcher.text, c.text);
            EXPECT_TRUE(watcher.windowDisabled) << c.text;
            EXPECT_TRUE(watcher.stayedUp) << c.text;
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
        EXPECT_TRUE(quit) << c.text;
        app->mainWindow = nullptr;
        destroyAppState(*app);
    }
}

}  // namespace
