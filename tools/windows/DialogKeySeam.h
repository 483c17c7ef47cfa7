#pragma once
// The Win32 side of the key-capture seam of the settings dialogs: every
// button of the dialog asks for all keys while a capture is armed and hands
// key-downs to the dialog as they came (WM_KEYDOWN or WM_SYSKEYDOWN).

#include <windows.h>

#include "tools/KeyCaptureSeam.h"

namespace qira::tools {

// Gives every button of the dialog the seam. The seam must outlive the
// dialog (it lives in the dialog's state).
void attachKeyCaptureSeam(HWND dialog, KeyCaptureSeam& seam);

// For the dialog procedure: answers WM_GETDLGCODE for the dialog itself
// while a capture is armed (keys reach the dialog directly when no button
// has the focus). True when the message was answered.
bool answerDialogCode(HWND dialog, KeyCaptureSeam& seam, UINT message, WPARAM wParam);

}  // namespace qira::tools
