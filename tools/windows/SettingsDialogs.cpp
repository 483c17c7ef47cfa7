#include "tools/windows/SettingsDialogs.h"

#include <cstdint>
#include <string>
#include <vector>

#include "shell/windows/WideText.h"
#include "tools/DialogFit.h"

namespace qira::tools {

namespace {

// A device context of a control with the control's font selected; released
// at its end.
class ControlDc {
public:
    explicit ControlDc(HWND control) : control_(control), dc_(GetDC(control)) {
        if (dc_ != nullptr) {
            previous_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        }
    }
    ~ControlDc() {
        if (dc_ == nullptr) return;
        SelectObject(dc_, previous_);
        ReleaseDC(control_, dc_);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

class DcTextWidths final : public TextWidths {
public:
    explicit DcTextWidths(HDC dc) : dc_(dc) {}
    int width(std::u16string_view text) override {
        SIZE size{};
        if (GetTextExtentPoint32W(dc_, shell::asWide(text.data()), static_cast<int>(text.size()), &size) == FALSE) {
            return 0;
        }
        return size.cx;
    }

private:
    HDC dc_;
};

std::wstring textOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// The height the text of a wrapping text control needs at its width.
int neededTextHeight(HWND control, const RECT& client) {
    const std::wstring text = textOf(control);
    if (text.empty()) return 0;
    ControlDc context(control);
    if (context.dc() == nullptr) return 0;
    RECT need{0, 0, client.right - client.left, 0};
    UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS;
    if ((GetWindowLongPtrW(control, GWL_STYLE) & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
    DrawTextW(context.dc(), text.c_str(), static_cast<int>(text.size()), &need, format);
    return static_cast<int>(need.bottom - need.top);
}

PictureRect rectInDialog(HWND dialog, HWND control) {
    RECT r{};
    if (control == nullptr || GetWindowRect(control, &r) == FALSE) return {};
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

void setSaveCancelTexts(HWND dialog, const AppState& app) {
    SetDlgItemTextW(dialog, IDOK, uiText(app, L"儲存", L"Save"));
    SetDlgItemTextW(dialog, IDCANCEL, uiText(app, L"取消", L"Cancel"));
}

void armCapture(HWND dialog, KeyCaptureSeam& seam, int buttonId) {
    seam.arm();
    SetDlgItemTextW(dialog, buttonId, L"...");
    SetFocus(dialog);
    SetTimer(dialog, kCaptureTimerId, kCapturePeriodMs, nullptr);
}

void disarmCapture(HWND dialog, KeyCaptureSeam& seam) {
    KillTimer(dialog, kCaptureTimerId);
    seam.disarm();
}

int controlTextWidth(HWND control) {
    const std::wstring text = textOf(control);
    ControlDc context(control);
    if (context.dc() == nullptr) return 0;
    DcTextWidths widths(context.dc());
    return widths.width(shell::toUtf16(text));
}

PictureRect controlRect(HWND dialog, int controlId) { return rectInDialog(dialog, GetDlgItem(dialog, controlId)); }

void showBindingButton(HWND dialog, int buttonId, std::u16string_view keyPart, std::u16string_view controllerPart,
                       const PictureRect& base, const PictureRect& room) {
    HWND button = GetDlgItem(dialog, buttonId);
    if (button == nullptr) return;
    const auto style = static_cast<std::uint32_t>(GetWindowLongPtrW(button, GWL_STYLE));
    BindingButtonLayout layout;
    {
        ControlDc context(button);
        if (context.dc() == nullptr) return;
        TEXTMETRICW metrics{};
        GetTextMetricsW(context.dc(), &metrics);
        DcTextWidths widths(context.dc());
        layout = layoutBindingButton(keyPart, controllerPart, base, room, GetDeviceCaps(context.dc(), LOGPIXELSX),
                                     static_cast<int>(metrics.tmHeight), style, widths);
    }
    if (layout.style != style) SetWindowLongPtrW(button, GWL_STYLE, static_cast<LONG_PTR>(layout.style));
    SetWindowTextW(button, shell::toWide(layout.text).c_str());
    const PictureRect& r = layout.rect;
    SetWindowPos(button, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(button, nullptr, TRUE);
}

void reflowTexts(HWND dialog) {
    std::vector<HWND> windows;
    std::vector<DialogChild> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT client{};
        GetClientRect(child, &client);
        wchar_t kind[16]{};
        GetClassNameW(child, kind, 16);
        // The dialog itself is not shown yet while it initialises: the
        // control's own style says whether it will be.
        const auto style = static_cast<std::uint32_t>(GetWindowLongPtrW(child, GWL_STYLE));
        DialogChild entry{rectInDialog(dialog, child), static_cast<int>(client.bottom - client.top),
                          reflowsText(shell::toUtf16(kind), style), 0};
        if (entry.reflows) entry.textHeight = neededTextHeight(child, client);
        windows.push_back(child);
        children.push_back(entry);
    }
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const int frameHeight = static_cast<int>(frame.bottom - frame.top);
    const DialogReflow reflow = reflowDialog(children, frameHeight);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const PictureRect& r = reflow.rects[i];
        if (r == children[i].rect) continue;
        SetWindowPos(windows[i], nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (reflow.frameHeight == frameHeight) return;
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, reflow.frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qira::tools
