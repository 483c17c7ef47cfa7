#include "shell/windows/Overlays.h"

#include <commctrl.h>

#include <exception>
#include <string>
#include <vector>

#include "shell/LayeredComposition.h"
#include "shell/LayoutMath.h"
#include "shell/windows/AppState.h"
#include "shell/windows/GdiCanvas.h"
#include "shell/windows/Layout.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/WideText.h"

namespace qira::shell {

namespace {

constexpr UINT_PTR kStatusStripSubclassId = 0x57A1;
constexpr const wchar_t* kFpsOverlayClass = L"Zorv.fps.overlay";

void setLayeredLook(HWND window, const LayeredLook& look) {
    const COLORREF key = RGB((look.key >> 16) & 0xFF, (look.key >> 8) & 0xFF, look.key & 0xFF);
    SetLayeredWindowAttributes(window, key, look.alpha, LWA_ALPHA | (look.keyed ? LWA_COLORKEY : 0));
}

// The strip or the FPS overlay as the screen shows it, drawn into a device
// context at the window's client origin: where the main window's GDI frame
// holds it, that frame at its place (it blended over the picture there);
// elsewhere its own pixels, which the system puts over the picture. Drawn
// in a canvas and copied in one step, so the screen never receives the
// black without the text. Without a canvas it draws its own pixels straight
// where the system blends them, and otherwise nothing, leaving the frame's
// pixels on the screen.
void drawAsShown(HWND window, HDC target, void (*drawOwn)(HWND, HDC)) {
    RECT client{};
    GetClientRect(window, &client);
    AppState* app = appFromWindow(GetParent(window));
    const bool fromFrame = app != nullptr && app->mainWindow != nullptr && gdiFrameHoldsOverlays(*app);
    GdiCanvas canvas;
    if (!canvas.fit(target, client.right, client.bottom)) {
        if (!fromFrame) drawOwn(window, target);
        return;
    }
    if (fromFrame) {
        RECT place = client;
        MapWindowPoints(window, app->mainWindow, reinterpret_cast<POINT*>(&place), 2);
        composeGdiFrame(*app, canvas, place);
    } else {
        drawOwn(window, canvas.dc());
    }
    BitBlt(target, 0, 0, client.right, client.bottom, canvas.dc(), 0, 0, SRCCOPY);
}

void paintAsShown(HWND window, void (*drawOwn)(HWND, HDC)) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) return;
    drawAsShown(window, dc, drawOwn);
    EndPaint(window, &paint);
}

std::vector<MenuOverlayItem> layoutItems(AppState& app, HWND overlay, HDC dc) {
    RECT client{};
    if (overlay == nullptr || app.menu == nullptr || !GetClientRect(overlay, &client)) return {};
    const int count = GetMenuItemCount(app.menu);
    std::vector<std::int32_t> widths;
    for (int i = 0; i < count && i < 16; ++i) {
        wchar_t text[129] = {};
        const int length = GetMenuStringW(app.menu, static_cast<UINT>(i), text, 129, MF_BYPOSITION);
        SIZE size{};
        std::int32_t width = 24;
        if (length > 0 && GetTextExtentPoint32W(dc, text, length, &size)) width = size.cx;
        widths.push_back(width);
    }
    return layoutMenuOverlay(widths, client.left, client.top, client.bottom);
}

void paintMenuOverlay(AppState& app, HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) return;
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, app.font != nullptr ? app.font : GetStockObject(DEFAULT_GUI_FONT));
    const std::vector<MenuOverlayItem> items = layoutItems(app, window, dc);
    POINT cursor{};
    const bool haveCursor = GetCursorPos(&cursor) && ScreenToClient(window, &cursor);
    for (const MenuOverlayItem& item : items) {
        RECT r{item.left, item.top, item.right, item.bottom};
        const bool hot = haveCursor && PtInRect(&r, cursor);
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        wchar_t text[129] = {};
        GetMenuStringW(app.menu, static_cast<UINT>(item.position), text, 129, MF_BYPOSITION);
        DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    RECT bottom{client.left, client.bottom - 1, client.right, client.bottom};
    FillRect(dc, &bottom, GetSysColorBrush(COLOR_BTNSHADOW));
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

void openOverlayItem(AppState& app, HWND window, POINT click) {
    // A modal loop is running (a dialog or a box): the menu stays closed.
    if (app.modalDepth != 0 || (app.mainWindow != nullptr && !IsWindowEnabled(app.mainWindow))) return;
    HDC dc = GetDC(window);
    if (dc == nullptr) return;
    HGDIOBJ oldFont = SelectObject(dc, app.font != nullptr ? app.font : GetStockObject(DEFAULT_GUI_FONT));
    const std::vector<MenuOverlayItem> items = layoutItems(app, window, dc);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    const std::int32_t position = hitMenuOverlay(items, click.x, click.y);
    if (position < 0) return;
    HMENU submenu = GetSubMenu(app.menu, position);
    RECT screen{};
    if (submenu == nullptr || !GetWindowRect(window, &screen)) return;
    std::int32_t left = 0;
    for (const MenuOverlayItem& item : items) {
        if (item.position == position) left = item.left;
    }
    SetForegroundWindow(app.mainWindow);
    const BOOL command = TrackPopupMenuEx(submenu, TPM_RETURNCMD, screen.left + left, screen.bottom, app.mainWindow, nullptr);
    if (command != 0) SendMessageW(app.mainWindow, WM_COMMAND, static_cast<WPARAM>(command), 0);
    if (app.mainWindow != nullptr) PostMessageW(app.mainWindow, WM_NULL, 0, 0);
    updateMenuOverlayVisibility(app);
}

// The cursor has left the overlay: it hides, unless a menu opened from it
// is open.
void hideLeftMenuOverlay(AppState& app, HWND overlay) {
    if (!app.inMenuLoop && app.mainWindow != nullptr && app.settings.fullscreen && app.menuOverlayVisible) {
        app.menuOverlayVisible = false;
        ShowWindow(overlay, SW_HIDE);
        SetCursor(nullptr);
    }
}

// Asks for WM_MOUSELEAVE when the cursor leaves the overlay. Leave tracking
// starts only while the cursor is over the window (under Wine no leave
// message ever comes for a cursor that has already gone), so a cursor found
// elsewhere once tracking is asked for counts as having left.
void trackMenuOverlayLeave(AppState& app, HWND overlay) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = overlay;
    TrackMouseEvent(&track);
    POINT cursor{};
    RECT rect{};
    if (GetCursorPos(&cursor) && GetWindowRect(overlay, &rect) && !PtInRect(&rect, cursor)) {
        hideLeftMenuOverlay(app, overlay);
    }
}

LRESULT handleMenuOverlay(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    AppState* app = appFromWindow(window);
    if (app == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: paintMenuOverlay(*app, window); return 0;
        case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); return 1;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEMOVE:
            trackMenuOverlayLeave(*app, window);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN: {
            POINT click{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            openOverlayItem(*app, window, click);
            return 0;
        }
        case WM_MOUSELEAVE: hideLeftMenuOverlay(*app, window); return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (app->menuOverlay == window) app->menuOverlay = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// An exception that escapes an overlay's message ends the application the
// way the main window's procedure does.
template <class Handler>
LRESULT containExceptions(HWND window, UINT message, Handler&& handler) {
    try {
        return handler();
    } catch (...) {
        HWND owner = GetAncestor(window, GA_ROOTOWNER);
        AppState* app = appFromWindow(window);
        if (app != nullptr && app->mainWindow != nullptr) owner = app->mainWindow;
        endAfterEscapedException(owner, message == WM_NCCREATE ? WM_NULL : message, std::current_exception());
    }
    return 0;
}

LRESULT CALLBACK statusStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return containExceptions(window, message, [&]() -> LRESULT {
        switch (message) {
            case WM_PAINT: paintAsShown(window, drawStatusStripLayer); return 0;
            // A static control draws new text at once, straight into the
            // window; here the text is stored and the strip painted as above.
            case WM_SETTEXT: {
                const LRESULT stored = DefWindowProcW(window, message, wParam, lParam);
                InvalidateRect(window, nullptr, FALSE);
                return stored;
            }
            // It would also paint itself at once, opaque, on these two.
            case WM_ENABLE:
            case WM_SYSCOLORCHANGE: InvalidateRect(window, nullptr, FALSE); return 0;
            case WM_PRINTCLIENT: drawAsShown(window, reinterpret_cast<HDC>(wParam), drawStatusStripLayer); return 0;
            case WM_ERASEBKGND: return 1;
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, statusStripProc, kStatusStripSubclassId);
                return DefSubclassProc(window, message, wParam, lParam);
            default: return DefSubclassProc(window, message, wParam, lParam);
        }
    });
}

}  // namespace

void drawStatusStripLayer(HWND strip, HDC dc) {
    RECT client{};
    GetClientRect(strip, &client);
    HWND parent = GetParent(strip);
    auto brush = parent != nullptr ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                                           reinterpret_cast<WPARAM>(dc),
                                                                           reinterpret_cast<LPARAM>(strip)))
                                   : nullptr;
    FillRect(dc, &client, brush != nullptr ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(strip)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(strip, text.data(), static_cast<int>(text.size()))));
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(strip, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

void drawFpsOverlayLayer(HWND overlay, HDC dc) {
    RECT client{};
    GetClientRect(overlay, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    wchar_t text[16] = {};
    GetWindowTextW(overlay, text, 16);
    HBRUSH green = CreateSolidBrush(RGB(0x40, 0xFF, 0x40));
    if (green != nullptr) {
        for (const Rect& r : sevenSegmentRects(asUtf16(text), client.right - client.left, client.bottom - client.top)) {
            RECT cell{r.left, r.top, r.right, r.bottom};
            FillRect(dc, &cell, green);
        }
        DeleteObject(green);
    }
}

bool registerFpsOverlayClass(HINSTANCE instance) {
    WNDCLASSEXW fps{};
    fps.cbSize = sizeof(fps);
    fps.lpfnWndProc = fpsOverlayProc;
    fps.hInstance = instance;
    fps.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    fps.lpszClassName = kFpsOverlayClass;
    return RegisterClassExW(&fps) != 0;
}

HWND createStatusStrip(AppState& app, HINSTANCE instance) {
    HWND strip = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT, L"STATIC", L"",
                                 WS_CHILD | WS_CLIPSIBLINGS | SS_CENTER | SS_NOPREFIX | SS_CENTERIMAGE |
                                     SS_ENDELLIPSIS,
                                 0, 0, 1, 1, app.mainWindow, nullptr, instance, nullptr);
    if (strip == nullptr) return nullptr;
    SendMessageW(strip, WM_SETFONT, reinterpret_cast<WPARAM>(app.font), TRUE);
    setLayeredLook(strip, kStatusStripLook);
    SetWindowSubclass(strip, statusStripProc, kStatusStripSubclassId, 0);
    return strip;
}

HWND createFpsOverlay(AppState& app, HINSTANCE instance) {
    HWND overlay = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT, kFpsOverlayClass, L"--.-",
                                   WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, app.mainWindow, nullptr, instance, &app);
    if (overlay != nullptr) setLayeredLook(overlay, kFpsOverlayLook);
    return overlay;
}

LRESULT CALLBACK fpsOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return containExceptions(window, message, [&]() -> LRESULT {
        switch (message) {
            case WM_PAINT: paintAsShown(window, drawFpsOverlayLayer); return 0;
            case WM_PRINTCLIENT: drawAsShown(window, reinterpret_cast<HDC>(wParam), drawFpsOverlayLayer); return 0;
            case WM_ERASEBKGND: return 1;
            default: return DefWindowProcW(window, message, wParam, lParam);
        }
    });
}

LRESULT CALLBACK menuOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return containExceptions(window, message, [&] { return handleMenuOverlay(window, message, wParam, lParam); });
}

void updateMenuOverlayVisibility(AppState& app) {
    if (app.mainWindow == nullptr || !app.settings.fullscreen) return;
    POINT cursor{};
    RECT window{};
    if (!GetCursorPos(&cursor) || !GetWindowRect(app.mainWindow, &window)) return;
    OverlayFacts facts;
    facts.fullscreen = app.settings.fullscreen;
    facts.visible = app.menuOverlayVisible;
    facts.inMenuLoop = app.inMenuLoop;
    facts.cursorX = cursor.x;
    facts.cursorY = cursor.y;
    facts.window = {window.left, window.top, window.right, window.bottom};
    facts.menuHeight = GetSystemMetrics(SM_CYMENU);
    switch (decideMenuOverlay(facts)) {
        case OverlayChange::None: return;
        case OverlayChange::Hide:
            app.menuOverlayVisible = false;
            if (app.menuOverlay != nullptr) ShowWindow(app.menuOverlay, SW_HIDE);
            SetCursor(nullptr);
            return;
        case OverlayChange::Show: {
            app.menuOverlayVisible = true;
            MONITORINFO monitor{};
            monitor.cbSize = sizeof(monitor);
            if (!GetMonitorInfoW(MonitorFromWindow(app.mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
                app.menuOverlayVisible = false;
                return;
            }
            const RECT& m = monitor.rcMonitor;
            const int height = GetSystemMetrics(SM_CYMENU) > 20 ? GetSystemMetrics(SM_CYMENU) : 20;
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            if (app.menuOverlay != nullptr) {
                SetWindowPos(app.menuOverlay, HWND_TOP, m.left, m.top, m.right - m.left, height,
                             SWP_SHOWWINDOW | SWP_NOACTIVATE);
                InvalidateRect(app.menuOverlay, nullptr, TRUE);
                // Leave tracking starts now, with the cursor on the overlay,
                // and not only at the overlay's first mouse move: a cursor
                // that leaves before that move reaches it (a busy system)
                // would otherwise leave the overlay shown.
                trackMenuOverlayLeave(app, app.menuOverlay);
            }
            return;
        }
    }
}

}  // namespace qira::shell
