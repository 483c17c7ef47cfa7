#pragma once
// What the input and hotkey settings dialogs share: their resources, the
// capture timer and the Save and Cancel texts.

#include <windows.h>

#include "shell/windows/AppState.h"

namespace qira::tools {

using shell::AppState;
using shell::uiText;

inline constexpr int kInputDialogId = 103;
inline constexpr int kControllerPictureId = 104;
inline constexpr int kHotkeyDialogId = 106;

// The capture looks at the keyboard and the controllers every 20 ms.
inline constexpr UINT_PTR kCaptureTimerId = 2;
inline constexpr UINT kCapturePeriodMs = 20;

inline void setSaveCancelTexts(HWND dialog, const AppState& app) {
    SetDlgItemTextW(dialog, IDOK, uiText(app, L"儲存", L"Save"));
    SetDlgItemTextW(dialog, IDCANCEL, uiText(app, L"取消", L"Cancel"));
}

}  // namespace qira::tools
