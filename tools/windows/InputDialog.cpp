// The input settings dialog: one player's twelve pad buttons, bound by
// clicking a button drawn over the controller picture and pressing a key or
// a controller input.

#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/WideText.h"
#include "tools/BindingCapture.h"
#include "tools/BindingText.h"
#include "tools/DialogFit.h"
#include "tools/InputPicture.h"
#include "tools/windows/Commands.h"
#include "tools/windows/DialogKeySeam.h"
#include "tools/windows/KeyNamesWindows.h"
#include "tools/windows/ModalDialog.h"
#include "tools/windows/SettingsDialogs.h"

namespace qira::tools {

namespace {

constexpr int kTitleText = 1101;
constexpr int kInstructionsText = 1102;
constexpr int kControllerLabel = 1103;
constexpr int kControllerName = 1104;
constexpr int kHintText = 1105;
constexpr int kPictureControl = 1106;

struct InputDialogState {
    AppState* app = nullptr;
    int player = 1;
    InputCapture capture;
    HBITMAP picture = nullptr;
    KeyCaptureSeam seam;
};

class AsyncKeyboard final : public KeyboardSource {
public:
    bool isKeyDown(std::uint32_t key) override { return (GetAsyncKeyState(static_cast<int>(key)) & 0x8000) != 0; }
};

int buttonIndexOf(int controlId) {
    for (std::size_t i = 0; i < kPadButtonSpots.size(); ++i) {
        if (kPadButtonSpots[i].controlId == controlId) return static_cast<int>(i);
    }
    return -1;
}

std::wstring controllerName(const AppState& app, shell::InputDevice device) {
    if (device >= shell::kDeviceFirstXInput && device <= shell::kDeviceLastXInput) {
        return L"XInput Controller " + std::to_wstring(device);
    }
    if (device >= shell::kDeviceFirstJoystick && device <= shell::kDeviceLastJoystick) {
        JOYCAPSW caps{};
        if (joyGetDevCapsW(static_cast<UINT_PTR>(device - shell::kDeviceFirstJoystick), &caps, sizeof caps) ==
                JOYERR_NOERROR &&
            caps.szPname[0] != L'\0') {
            caps.szPname[MAXPNAMELEN - 1] = L'\0';
            return caps.szPname;
        }
        return std::wstring(uiText(app, L"一般 USB／藍牙搖桿 ", L"Generic controller ")) +
               std::to_wstring(device - shell::kDeviceFirstJoystick + 1);
    }
    return uiText(app, L"尚未從搖桿擷取按鍵", L"No controller input captured yet");
}

void placeButtons(HWND dialog, const InputDialogState& state);

void refreshInputDialog(HWND dialog, InputDialogState& state) {
    const AppState& app = *state.app;
    SetDlgItemTextW(dialog, kControllerName, controllerName(app, state.capture.bindings.device).c_str());
    SetDlgItemTextW(dialog, kHintText,
                    uiText(app, L"點選一項後，直接按鍵盤按鍵或搖桿按鈕",
                           L"Click an item, then press a keyboard key or controller button"));
    placeButtons(dialog, state);
    if (HWND picture = GetDlgItem(dialog, kPictureControl)) InvalidateRect(picture, nullptr, FALSE);
}

void endInputCapture(HWND dialog, InputDialogState& state) {
    disarmCapture(dialog, state.seam);
    state.capture.capturing = false;
    refreshInputDialog(dialog, state);
}

void beginInputCapture(HWND dialog, InputDialogState& state, int index) {
    shell::WindowsControllerSource source(state.app->xinputGetState);
    shell::ControllerSnapshot controllers(source);
    AsyncKeyboard keyboard;
    state.capture.begin(static_cast<std::uint64_t>(index), keyboard, controllers);
    refreshInputDialog(dialog, state);
    armCapture(dialog, state.seam, kPadButtonSpots[static_cast<std::size_t>(index)].controlId);
}

void lookForInput(HWND dialog, InputDialogState& state) {
    if (!state.capture.capturing) return;
    shell::WindowsControllerSource source(state.app->xinputGetState);
    shell::ControllerSnapshot controllers(source);
    AsyncKeyboard keyboard;
    std::uint32_t key = 0;
    if (!state.capture.look(keyboard, controllers, key)) return;
    // The key's own messages may still be on their way: they must not act
    // in the dialog (Enter would press Save).
    if (key != 0) state.seam.holdUntilReleased(key);
    endInputCapture(dialog, state);
}

// The picture's drawn rectangle inside an area of the control.
PictureRect drawnPicture(const RECT& area) {
    PictureRect drawn = fitPicture(area.right - area.left, area.bottom - area.top);
    drawn.x += area.left;
    drawn.y += area.top;
    return drawn;
}

// The buttons over the picture, each with its binding's text, in its room.
void placeButtons(HWND dialog, const InputDialogState& state) {
    HWND pictureControl = GetDlgItem(dialog, kPictureControl);
    if (state.picture == nullptr || pictureControl == nullptr) return;
    RECT client{};
    GetClientRect(pictureControl, &client);
    // The control's client area in the dialog's coordinates.
    MapWindowPoints(pictureControl, dialog, reinterpret_cast<POINT*>(&client), 2);
    const PictureRect drawn = drawnPicture(client);
    SetWindowPos(pictureControl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    int dpi = 96;
    if (HDC dc = GetDC(dialog)) {
        dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(dialog, dc);
    }
    const PictureRect bounds{client.left, client.top, client.right - client.left, client.bottom - client.top};
    const shell::PadBindings& bindings = state.capture.bindings;
    for (std::size_t i = 0; i < kPadButtonSpots.size(); ++i) {
        showBindingButton(dialog, kPadButtonSpots[i].controlId,
                          shell::toUtf16(virtualKeyName(static_cast<std::uint32_t>(bindings.key[i]))),
                          padControllerText(bindings.device, bindings.pad[i]), padButtonRect(i, drawn, dpi),
                          padButtonRoom(i, drawn, bounds));
    }
}

// The "Current controller:" label takes the width its text needs beside the
// controller's name, and the texts take the lines theirs need, the picture
// and the buttons below moving down with them.
void layoutTexts(HWND dialog) {
    PictureRect label = controlRect(dialog, kControllerLabel);
    PictureRect name = controlRect(dialog, kControllerName);
    HWND labelControl = GetDlgItem(dialog, kControllerLabel);
    HWND nameControl = GetDlgItem(dialog, kControllerName);
    if (labelControl != nullptr && nameControl != nullptr) {
        shareRow(label, name, controlTextWidth(labelControl));
        SetWindowPos(labelControl, nullptr, label.x, label.y, label.width, label.height, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(nameControl, nullptr, name.x, name.y, name.width, name.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    reflowTexts(dialog);
}

void drawPicture(const InputDialogState& state, const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    BITMAP info{};
    if (state.picture != nullptr && GetObjectW(state.picture, sizeof info, &info) != 0 && info.bmWidth > 0 &&
        info.bmHeight != 0) {
        const PictureRect drawn = drawnPicture(item.rcItem);
        if (HDC source = CreateCompatibleDC(dc)) {
            HGDIOBJ previousBitmap = SelectObject(source, state.picture);
            const int previousMode = SetStretchBltMode(dc, HALFTONE);
            POINT previousOrigin{};
            SetBrushOrgEx(dc, drawn.x, drawn.y, &previousOrigin);
            StretchBlt(dc, drawn.x, drawn.y, drawn.width, drawn.height, source, 0, 0, info.bmWidth,
                       info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, SRCCOPY);
            SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
            SetStretchBltMode(dc, previousMode);
            SelectObject(source, previousBitmap);
            DeleteDC(source);
        }
    }
    FrameRect(dc, &item.rcItem, GetSysColorBrush(COLOR_BTNSHADOW));
}

void initInputDialog(HWND dialog, InputDialogState& state) {
    const AppState& app = *state.app;
    state.picture = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kControllerPictureId),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    const std::wstring title = L"Zorv - P" + std::to_wstring(state.player) + uiText(app, L" 輸入設定", L" Input Settings");
    SetWindowTextW(dialog, title.c_str());
    SetDlgItemTextW(dialog, kTitleText, title.c_str());
    SetDlgItemTextW(dialog, kInstructionsText,
                    uiText(app,
                           L"不需選清單：點選功能後直接按下要對應的鍵。支援鍵盤、XInput 與 PS5 等一般 USB／藍牙搖桿。",
                           L"No lists: click a function and press the desired input. Keyboard, XInput and generic "
                           L"USB/Bluetooth controllers are supported."));
    SetDlgItemTextW(dialog, kControllerLabel, uiText(app, L"目前搖桿：", L"Current controller:"));
    setSaveCancelTexts(dialog, app);
    attachKeyCaptureSeam(dialog, state.seam);
    refreshInputDialog(dialog, state);
    layoutTexts(dialog);
    placeButtons(dialog, state);
}

INT_PTR inputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* context) {
    auto& state = *static_cast<InputDialogState*>(context);
    switch (message) {
        case WM_INITDIALOG: initInputDialog(dialog, state); return TRUE;
        case WM_GETDLGCODE: return answerDialogCode(dialog, state.seam, message, wParam) ? TRUE : FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (wParam != kPictureControl || item == nullptr) return FALSE;
            drawPicture(state, *item);
            return TRUE;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const CaptureKey outcome = state.capture.keyDown(static_cast<std::uint32_t>(wParam));
            if (outcome == CaptureKey::Ignored) return FALSE;
            endInputCapture(dialog, state);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != kCaptureTimerId) return FALSE;
            lookForInput(dialog, state);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDOK || id == IDCANCEL) {
                KillTimer(dialog, kCaptureTimerId);
                EndDialog(dialog, id);
                return TRUE;
            }
            const int index = buttonIndexOf(id);
            if (index < 0 || HIWORD(wParam) != BN_CLICKED) return FALSE;
            beginInputCapture(dialog, state, index);
            return TRUE;
        }
        case WM_DESTROY:
            KillTimer(dialog, kCaptureTimerId);
            if (state.picture != nullptr) {
                DeleteObject(state.picture);
                state.picture = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

void runInputSettingsDialog(AppState& app, int player) {
    if (player != 1 && player != 2) return;
    ModalPause pause(app);
    shell::PadBindings& bindings = player == 1 ? app.settings.p1 : app.settings.p2;
    InputDialogState state;
    state.app = &app;
    state.player = player;
    state.capture.bindings = bindings;
    if (showModalDialog(app, kInputDialogId, inputDialogProc, &state) != IDOK) return;
    bindings = state.capture.bindings;
    shell::pushPadWords(app);
    const shell::ConfigurationWriteResult written = shell::writeConfiguration(app);
    if (written.ok) {
        shell::showStatusMessage(app, uiText(app, L"輸入設定已立即套用並寫入 Zorv.ini。",
                                             L"Input settings applied immediately and saved to Zorv.ini."));
    } else {
        shell::showStatusMessage(
            app, uiText(app, L"輸入設定無法儲存：", L"Input settings could not be saved: ") + written.message);
    }
}

}  // namespace qira::tools
