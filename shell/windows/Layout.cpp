#include "shell/windows/Layout.h"

#include <dwmapi.h>

#include <algorithm>
#include <array>

#include "output/PresenterLayout.h"
#include "shell/LayeredComposition.h"
#include "shell/LayoutMath.h"
#include "shell/PresentGlue.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Diagnostics.h"
#include "shell/windows/GdiCanvas.h"
#include "shell/windows/Menu.h"
#include "shell/windows/Overlays.h"
#include "shell/windows/WideText.h"

namespace qira::shell {

namespace {

using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using DpiForWindow = UINT(WINAPI*)(HWND);

// Per-monitor DPI functions of Windows 10 1607 and later, when present.
template <class F>
F user32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

void hideCursor() { SetCursor(nullptr); }

class VideoPresenterPort final : public PresenterPort {
public:
    explicit VideoPresenterPort(output::VideoPresenter& presenter) : p_(presenter) {}
    bool clientEmpty() const override { return p_.clientEmpty; }
    void setSourceAperture(const output::CaptureAperture& aperture) override { p_.sourceAperture = aperture; }
    void countSubmittedFrame() override { ++p_.submittedFrames; }
    std::int32_t lastHresult() const override { return p_.lastHresult; }
    void setLastHresult(std::int32_t hresult) override { p_.lastHresult = hresult; }
    output::PresentOutcome present(const std::uint32_t* pixels, const output::CaptureAperture& aperture,
                                   std::wstring& error, bool verticalSync) override {
        return p_.present(pixels, aperture, error, verticalSync);
    }
    bool recreate(std::wstring& error) override { return p_.recreate(error); }

private:
    output::VideoPresenter& p_;
};

// Whether layered child windows reach the screen apart from their parent:
// with desktop composition each keeps a surface of its own, blended over the
// parent's picture with its alpha and colour key. Without it (Wine, which
// answers no) they draw straight into their parent's pixels.
bool layeredChildrenComposedApart() {
    BOOL on = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&on)) && on != FALSE;
}

bool presenterInCharge(const AppState& app) {
    return app.presenterActive && app.presenter.active && app.videoSurface != nullptr;
}

// The GDI path's picture in a device context: black, the frame stretched to
// its place and, before the first frame, the hint.
void drawGdiPicture(AppState& app, HDC dc, const RECT& client) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const output::CaptureAperture a = app.captureAperture;
    const Rect d = gdiDestination(client.right - client.left, client.bottom - client.top,
                                  app.settings.displayFourThree, a);
    if (app.displayFrame.pixels.size() >= output::kFramePixels) {
        const int sw = a.right > a.left ? static_cast<int>(a.right - a.left) : 1;
        const int sh = a.bottom > a.top ? static_cast<int>(a.bottom - a.top) : 1;
        const std::uint32_t firstRow = a.top < output::kFrameHeight ? a.top : 0;
        const int rows = std::min(sh, static_cast<int>(output::kFrameHeight - firstRow));
        // The DIB is exactly the aperture's rows, so the source rectangle
        // is all of them whichever corner a DIB's origin is taken from.
        const BITMAPINFO info = topDownDibInfo(static_cast<int>(output::kFrameWidth), rows);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, d.left, d.top, d.width(), d.height(), static_cast<int>(a.left), 0, sw, rows,
                      app.displayFrame.pixels.data() + firstRow * output::kFrameWidth, &info, DIB_RGB_COLORS,
                      SRCCOPY);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE8, 0xF0, 0xFF));
    HGDIOBJ oldFont = SelectObject(dc, app.font != nullptr ? app.font : GetStockObject(DEFAULT_GUI_FONT));
    if (!app.frameRendered) {
        RECT text{d.left, d.top + d.height() / 2 - 32, d.right, d.top + d.height() / 2 + 32};
        const wchar_t* hint = app.session ? uiText(app, L"Zorv\n模擬已安全停止", L"Zorv\nemulation stopped safely")
                                          : uiText(app, L"Zorv\n請從「檔案」選單載入 BIN 或 ZIP ROM",
                                                   L"Zorv\nload a BIN or ZIP ROM from the File menu");
        DrawTextW(dc, hint, -1, &text, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    }
    SelectObject(dc, oldFont);
}

// The visible status strip and FPS overlay put over the picture in a canvas
// that holds the part of the client area at `part`, lowest first, each from
// its own pixels as the system composes a layered window.
void composeOverlays(AppState& app, GdiCanvas& canvas, const RECT& part) {
    std::array<HWND, 2> lowestLast{};
    std::size_t count = 0;
    for (HWND child = GetWindow(app.mainWindow, GW_CHILD); child != nullptr && count < lowestLast.size();
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((child == app.statusStrip || child == app.fpsOverlay) && IsWindowVisible(child)) {
            lowestLast[count++] = child;
        }
    }
    while (count > 0) {
        HWND child = lowestLast[--count];
        const bool strip = child == app.statusStrip;
        RECT place{};
        RECT common{};
        if (!GetWindowRect(child, &place)) continue;
        MapWindowPoints(nullptr, app.mainWindow, reinterpret_cast<POINT*>(&place), 2);
        if (!IntersectRect(&common, &place, &part)) continue;
        GdiCanvas layer;
        if (!layer.fit(canvas.dc(), place.right - place.left, place.bottom - place.top)) continue;
        if (strip) {
            drawStatusStripLayer(child, layer.dc());
        } else {
            drawFpsOverlayLayer(child, layer.dc());
        }
        const FramePixels own = layer.pixels();
        composeLayer(canvas.pixels(), place.left - part.left, place.top - part.top,
                     LayerPixels{own.buffer, own.width, own.height, own.stride},
                     strip ? kStatusStripLook : kFpsOverlayLook);
    }
}

}  // namespace

POINT windowSizeForClient(AppState& app, int clientWidth, int clientHeight) {
    RECT r{0, 0, clientWidth, clientHeight};
    if (app.mainWindow == nullptr) return {0, 0};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(app.mainWindow, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(app.mainWindow, GWL_EXSTYLE));
    const BOOL hasMenu = GetMenu(app.mainWindow) != nullptr;
    static const auto adjustForDpi = user32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    static const auto dpiForWindow = user32Function<DpiForWindow>("GetDpiForWindow");
    BOOL ok = FALSE;
    if (adjustForDpi != nullptr && dpiForWindow != nullptr) {
        ok = adjustForDpi(&r, style, hasMenu, exStyle, dpiForWindow(app.mainWindow));
    }
    if (!ok) {
        r = {0, 0, clientWidth, clientHeight};
        if (!AdjustWindowRectEx(&r, style, hasMenu, exStyle)) return {0, 0};
    }
    return {r.right - r.left, r.bottom - r.top};
}

void resizeWindowToScale(AppState& app) {
    if (app.settings.fullscreen || app.mainWindow == nullptr) return;
    const int scale = app.settings.integerScale;
    const POINT outer = windowSizeForClient(app, scale * 320, scale * 240);
    if (outer.x <= 0 || outer.y <= 0) return;
    SetWindowPos(app.mainWindow, nullptr, 0, 0, outer.x, outer.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wrapped onto a second line takes client rows: grow by
    // what is missing.
    RECT client{};
    if (GetClientRect(app.mainWindow, &client)) {
        const int missing = scale * 240 - (client.bottom - client.top);
        if (missing > 0) {
            SetWindowPos(app.mainWindow, nullptr, 0, 0, outer.x, outer.y + missing,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

bool layoutVideoSurface(AppState& app, std::wstring& error) {
    if (app.mainWindow == nullptr || app.videoSurface == nullptr) return false;
    RECT client{};
    if (!GetClientRect(app.mainWindow, &client)) {
        error = L"GetClientRect failed while laying out the video surface.";
        return false;
    }
    const int w = client.right - client.left > 0 ? client.right - client.left : 0;
    const int h = client.bottom - client.top > 0 ? client.bottom - client.top : 0;
    if (!SetWindowPos(app.videoSurface, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE)) {
        error = L"SetWindowPos failed while laying out the video surface.";
        return false;
    }
    if (app.statusStrip != nullptr) {
        const Rect s = statusStripRect(w, h);
        SetWindowPos(app.statusStrip, HWND_TOP, s.left, s.top, s.width(), s.height(), SWP_NOACTIVATE);
    }
    if (app.fpsOverlay != nullptr) {
        const Rect f = fpsOverlayRect(w, h, app.settings.displayFourThree, app.captureAperture);
        SetWindowPos(app.fpsOverlay, HWND_TOP, f.left, f.top, f.width(), f.height(), SWP_NOACTIVATE);
    }
    if (!app.presenter.active) return true;
    return app.presenter.resize(w, h, error);
}

bool presentCurrentFrame(AppState& app, bool verticalSync) {
    if (!app.presenterActive || !app.presenter.active) return false;
    const std::uint64_t sequence = ++app.presentSequence;
    recordTraceEvent(app, tools::kTracePresentSubmit, sequence, tools::kNoPresentStatus, 0);
    VideoPresenterPort port(app.presenter);
    const PresentGlueResult result = presentThroughGlue(port, app.displayFrame.pixels.data(),
                                                        app.displayFrame.pixels.size(), app.captureAperture,
                                                        verticalSync);
    const std::uint8_t status = result.outcome.status;
    const bool shown = status == output::kPresented || status == output::kPresentedAfterRecovery;
    recordTraceEvent(app, shown ? tools::kTracePresentSuccess : tools::kTracePresentNotDisplayed, sequence, status,
                     result.outcome.hresult);
    if (result.keepsDirect3D) return true;
    switchToCompatibilityPresentation(app, result.error);
    return false;
}

void switchToCompatibilityPresentation(AppState& app, const std::wstring& detail) {
    app.presenter.releaseAll();
    app.presenter.window = nullptr;
    app.presenter.clientWidth = 0;
    app.presenter.clientHeight = 0;
    app.presenter.clientEmpty = false;
    app.presenterActive = false;
    if (app.videoSurface != nullptr) ShowWindow(app.videoSurface, SW_HIDE);
    std::wstring text = uiText(app, L"D3D11 垂直同步輸出無法使用；目前改用相容顯示路徑。",
                               L"D3D11 vertical-sync output is unavailable; using the compatibility display path.");
    if (!detail.empty()) text += L"\n" + detail;
    showStatusMessage(app, std::move(text));
}

void showStatusMessage(AppState& app, std::wstring text) {
    app.statusText = std::move(text);
    if (app.statusStrip != nullptr && !app.statusText.empty()) {
        const std::wstring line = toWide(flattenStatusText(toUtf16(app.statusText)));
        SetWindowTextW(app.statusStrip, line.c_str());
        app.statusClock.shown(state::tickCount64());
        ShowWindow(app.statusStrip, SW_SHOWNOACTIVATE);
        SetWindowPos(app.statusStrip, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(app.statusStrip, nullptr, TRUE);
    }
    if (app.mainWindow != nullptr) InvalidateRect(app.mainWindow, nullptr, FALSE);
}

void setFullscreen(AppState& app, bool on) {
    if (app.mainWindow == nullptr || app.settings.fullscreen == on) return;
    EndMenu();
    HWND w = app.mainWindow;
    if (on) {
        app.savedStyle = GetWindowLongPtrW(w, GWL_STYLE);
        app.savedExStyle = GetWindowLongPtrW(w, GWL_EXSTYLE);
        app.savedPlacement = WINDOWPLACEMENT{};
        app.savedPlacement.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(w, &app.savedPlacement);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        RECT area{};
        if (GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &monitor)) area = monitor.rcMonitor;
        SetMenu(w, nullptr);
        app.menuOverlayVisible = false;
        if (app.menuOverlay != nullptr) ShowWindow(app.menuOverlay, SW_HIDE);
        // WS_CLIPCHILDREN stays, so the GDI paint never draws over the
        // Direct3D child window.
        SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
        SetWindowLongPtrW(w, GWL_EXSTYLE, app.savedExStyle & ~static_cast<LONG_PTR>(WS_EX_WINDOWEDGE));
        SetWindowPos(w, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        app.settings.fullscreen = true;
        hideCursor();
    } else {
        if (app.menuOverlay != nullptr) ShowWindow(app.menuOverlay, SW_HIDE);
        SetWindowLongPtrW(w, GWL_STYLE, app.savedStyle);
        SetWindowLongPtrW(w, GWL_EXSTYLE, app.savedExStyle);
        SetMenu(w, app.menu);
        app.menuOverlayVisible = false;
        SetWindowPlacement(w, &app.savedPlacement);
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        app.settings.fullscreen = false;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    refreshMenuState(app);
    bool laidOut = true;
    if (app.presenterActive) {
        std::wstring error;
        laidOut = layoutVideoSurface(app, error);
        if (!laidOut) switchToCompatibilityPresentation(app, error);
    }
    if (laidOut) presentCurrentFrame(app, true);
    InvalidateRect(w, nullptr, FALSE);
}

bool gdiFrameHoldsOverlays(const AppState& app) {
    return !presenterInCharge(app) && !layeredChildrenComposedApart();
}

void composeGdiFrame(AppState& app, GdiCanvas& canvas, const RECT& part) {
    RECT client{};
    GetClientRect(app.mainWindow, &client);
    POINT origin{};
    SetViewportOrgEx(canvas.dc(), -part.left, -part.top, &origin);
    drawGdiPicture(app, canvas.dc(), client);
    SetViewportOrgEx(canvas.dc(), origin.x, origin.y, nullptr);
    if (gdiFrameHoldsOverlays(app)) composeOverlays(app, canvas, part);
}

void paintMainWindow(AppState& app) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(app.mainWindow, &paint);
    if (dc == nullptr) return;
    RECT client{};
    GetClientRect(app.mainWindow, &client);
    if (presenterInCharge(app)) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(app.mainWindow, &paint);
        return;
    }
    // The picture is composed off screen and copied in one step, so the
    // screen never receives a half-drawn frame. Where the system composes
    // the layered strip and overlay over the window, the frame is the
    // picture alone; elsewhere they are part of the window's pixels and go
    // into the frame as the system would put them over it, so that no frame
    // reaches the screen without them.
    const bool overlaysInFrame = gdiFrameHoldsOverlays(app);
    if (app.gdiFrame.fit(dc, client.right - client.left, client.bottom - client.top)) {
        composeGdiFrame(app, app.gdiFrame, client);
        BitBlt(dc, 0, 0, app.gdiFrame.width(), app.gdiFrame.height(), app.gdiFrame.dc(), 0, 0, SRCCOPY);
    } else {
        // Without a frame the picture is drawn straight into the window.
        drawGdiPicture(app, dc, client);
    }
    EndPaint(app.mainWindow, &paint);
    // The strip and the overlay are transparent children, which the paint
    // above does not clip out; composed apart from the window they keep
    // their own pixels, and this redraw costs two small windows.
    if (!overlaysInFrame) {
        for (HWND overlay : {app.statusStrip, app.fpsOverlay}) {
            if (overlay != nullptr && IsWindowVisible(overlay)) {
                RedrawWindow(overlay, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            }
        }
    }
}

}  // namespace qira::shell
