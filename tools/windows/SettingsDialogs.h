#pragma once
// What the input and hotkey settings dialogs share: their resources, the
// capture timer and the Save and Cancel texts.

#include <windows.h>

#include "shell/windows/AppState.h"
#include "tools/KeyCaptureSeam.h"

namespace qira::tools {

using shell::AppState;
using shell::uiText;

inline constexpr int kInputDialogId = 103;
inline constexpr int kControllerPictureId = 104;
inline constexpr int kHotkeyDialogId = 106;

// The capture looks at the keyboard and the controllers every 20 ms.
inline constexpr UINT_PTR kCaptureTimerId = 2;
inline constexpr UINT kCapturePeriodMs = 20;

void setSaveCancelTexts(HWND dialog, const AppState& app);

// A capture has begun on a binding button: the button shows "...", every
// key goes to the dialog, the keyboard focus goes to the dialog and the
// look timer runs.
void armCapture(HWND dialog, KeyCaptureSeam& seam, int buttonId);
// The capture has ended: the look timer stops and the keys are the
// dialog's own again.
void disarmCapture(HWND dialog, KeyCaptureSeam& seam);

}  // namespace qira::tools
