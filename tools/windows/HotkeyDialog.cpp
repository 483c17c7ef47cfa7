// The hotkey settings dialog: a keyboard key and a controller input for each
// of the nine hotkey actions.

#include <windows.h>

#include <array>
#include <string>

#include "shell/Configuration.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/WideText.h"
#include "tools/BindingCapture.h"
#include "tools/BindingText.h"
#include "tools/windows/Commands.h"
#include "tools/windows/DialogKeySeam.h"
#include "tools/windows/KeyNamesWindows.h"
#include "tools/windows/ModalDialog.h"
#include "tools/windows/SettingsDialogs.h"

namespace qira::tools {

namespace {

constexpr int kTitleText = 1201;
constexpr int kInstructionsText = 1202;
constexpr int kDefaultsButton = 1220;

struct HotkeyRow {
    int labelId;
    int buttonId;
    shell::HotkeyAction action;
    const wchar_t* traditionalChinese;
    const wchar_t* english;
};

// Top to bottom.
constexpr std::array<HotkeyRow, shell::kHotkeyCount> kHotkeyRows{{
    {1210, 1211, shell::kHotkeySaveState, L"即時存檔", L"Save state"},
    {1212, 1213, shell::kHotkeyLoadState, L"讀取即時存檔", L"Load state"},
    {1214, 1215, shell::kHotkeyScreenshot, L"擷取截圖", L"Take screenshot"},
    {1216, 1217, shell::kHotkeyRecordingStart, L"開始錄影", L"Start recording"},
    {1218, 1219, shell::kHotkeyRecordingStop, L"停止錄影", L"Stop recording"},
    {1221, 1222, shell::kHotkeyFpsToggle, L"顯示／隱藏 FPS", L"Show / hide FPS"},
    {1223, 1224, shell::kHotkeyFullSpeed, L"切換全速執行", L"Toggle full speed"},
    {1225, 1226, shell::kHotkeyCycleStateSlot, L"切換即時存檔槽位", L"Cycle save-state slot"},
    {1227, 1228, shell::kHotkeyLockAllCheats, L"鎖定全部金手指", L"Lock all cheats"},
}};

struct HotkeyDialogState {
    AppState* app = nullptr;
    HotkeyCapture capture;
    KeyCaptureSeam seam;
};

const HotkeyRow* rowOfButton(int buttonId) {
    for (const HotkeyRow& row : kHotkeyRows) {
        if (row.buttonId == buttonId) return &row;
    }
    return nullptr;
}

void refreshHotkeyRows(HWND dialog, HotkeyDialogState& state) {
    const AppState& app = *state.app;
    const shell::HotkeyBindings& bindings = state.capture.bindings;
    for (const HotkeyRow& row : kHotkeyRows) {
        const bool cheatRow = row.action == shell::kHotkeyLockAllCheats;
        HWND label = GetDlgItem(dialog, row.labelId);
        HWND button = GetDlgItem(dialog, row.buttonId);
        const int show = !cheatRow || app.settings.cheat ? SW_SHOW : SW_HIDE;
        if (label != nullptr) ShowWindow(label, show);
        if (button != nullptr) ShowWindow(button, show);
        if (show == SW_HIDE) continue;
        const auto a = static_cast<std::size_t>(row.action);
        SetDlgItemTextW(dialog, row.labelId, uiText(app, row.traditionalChinese, row.english));
        const std::wstring keyPart =
            bindings.key[a] == 0 ? std::wstring(uiText(app, L"未設定", L"Unassigned"))
                                 : virtualKeyName(static_cast<std::uint32_t>(bindings.key[a]));
        // The button's room is its own place in the row.
        const PictureRect place = controlRect(dialog, row.buttonId);
        showBindingButton(dialog, row.buttonId, shell::toUtf16(keyPart),
                          hotkeyControllerText(bindings.padDevice[a], bindings.padButton[a]), place, place);
    }
}

void endHotkeyCapture(HWND dialog, HotkeyDialogState& state) {
    disarmCapture(dialog, state.seam);
    state.capture.capturing = false;
    refreshHotkeyRows(dialog, state);
}

void beginHotkeyCapture(HWND dialog, HotkeyDialogState& state, const HotkeyRow& row) {
    shell::WindowsControllerSource source(state.app->xinputGetState);
    shell::ControllerSnapshot controllers(source);
    state.capture.begin(static_cast<std::uint64_t>(row.action), controllers);
    refreshHotkeyRows(dialog, state);
    armCapture(dialog, state.seam, row.buttonId);
}

void lookForControllerInput(HWND dialog, HotkeyDialogState& state) {
    if (!state.capture.capturing) return;
    shell::WindowsControllerSource source(state.app->xinputGetState);
    shell::ControllerSnapshot controllers(source);
    if (state.capture.look(controllers)) endHotkeyCapture(dialog, state);
}

void initHotkeyDialog(HWND dialog, HotkeyDialogState& state) {
    const AppState& app = *state.app;
    const wchar_t* title = uiText(app, L"Zorv - 快捷鍵設定", L"Zorv - Hotkey Settings");
    SetWindowTextW(dialog, title);
    SetDlgItemTextW(dialog, kTitleText, title);
    SetDlgItemTextW(dialog, kInstructionsText,
                    uiText(app, L"點選一項後按鍵盤或搖桿；兩種可同時保留。Delete 清除兩者。",
                           L"Click an item, then press a keyboard or controller button; both may coexist. Delete "
                           L"clears both."));
    SetDlgItemTextW(dialog, kDefaultsButton, uiText(app, L"恢復預設", L"Defaults"));
    setSaveCancelTexts(dialog, app);
    attachKeyCaptureSeam(dialog, state.seam);
    refreshHotkeyRows(dialog, state);
    reflowTexts(dialog);
}

void saveHotkeys(HWND dialog, HotkeyDialogState& state) {
    if (shell::validateHotkeyBindings(state.capture.bindings)) {
        KillTimer(dialog, kCaptureTimerId);
        EndDialog(dialog, IDOK);
        return;
    }
    const AppState& app = *state.app;
    MessageBoxW(dialog, uiText(app, L"每個功能必須使用不同的快捷鍵。", L"Each action must use a different hotkey."),
                uiText(app, L"快捷鍵重複", L"Duplicate hotkey"), MB_OK | MB_ICONWARNING);
}

INT_PTR hotkeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM, void* context) {
    auto& state = *static_cast<HotkeyDialogState*>(context);
    switch (message) {
        case WM_INITDIALOG: initHotkeyDialog(dialog, state); return TRUE;
        case WM_GETDLGCODE: return answerDialogCode(dialog, state.seam, message, wParam) ? TRUE : FALSE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (state.capture.keyDown(static_cast<std::uint32_t>(wParam)) == CaptureKey::Ignored) return FALSE;
            endHotkeyCapture(dialog, state);
            return TRUE;
        case WM_TIMER:
            if (wParam != kCaptureTimerId) return FALSE;
            lookForControllerInput(dialog, state);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            switch (id) {
                case IDOK: saveHotkeys(dialog, state); return TRUE;
                case IDCANCEL:
                    KillTimer(dialog, kCaptureTimerId);
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                case kDefaultsButton:
                    state.capture.restoreDefaults();
                    endHotkeyCapture(dialog, state);
                    return TRUE;
                default: break;
            }
            const HotkeyRow* row = rowOfButton(id);
            if (row == nullptr || HIWORD(wParam) != BN_CLICKED) return FALSE;
            beginHotkeyCapture(dialog, state, *row);
            return TRUE;
        }
        case WM_DESTROY: KillTimer(dialog, kCaptureTimerId); return FALSE;
        default: return FALSE;
    }
}

}  // namespace

void runHotkeySettingsDialog(AppState& app) {
    ModalPause pause(app);
    HotkeyDialogState state;
    state.app = &app;
    state.capture.bindings = app.settings.hotkeys;
    if (showModalDialog(app, kHotkeyDialogId, hotkeyDialogProc, &state) != IDOK) return;
    app.settings.hotkeys = state.capture.bindings;
    app.padHotkeyEdges.fill(0);
    const shell::ConfigurationWriteResult written = shell::writeConfiguration(app);
    if (written.ok) {
        shell::showStatusMessage(app, uiText(app, L"快捷鍵設定已儲存並立即套用。", L"Hotkey settings saved and applied immediately."));
    } else {
        shell::showStatusMessage(
            app, uiText(app, L"快捷鍵設定無法儲存：", L"Hotkey settings could not be saved: ") + written.message);
    }
}

}  // namespace qira::tools
