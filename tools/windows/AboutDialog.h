#pragma once
// The About dialog (template 102) and the modal launcher it runs under.

#include <windows.h>

namespace qira::shell {
struct AppState;
}

namespace qira::tools {

// A dialog procedure that may throw: the launcher's own procedure calls it
// and catches at the Win32 edge.
using ModalDialogProcedure = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs dialog `templateId` of `instance` modally over the main window with
// the sound paused, the frame clock stopped and the modal depth raised; on
// every way out the sound resumes, the clock is anchored again and the depth
// comes down. An exception thrown by `procedure` ends the dialog (result -1)
// and is thrown again here once the dialog has closed. `parameter` reaches
// the procedure with WM_INITDIALOG.
INT_PTR runModalDialog(shell::AppState& app, HINSTANCE instance, int templateId, ModalDialogProcedure procedure,
                       LPARAM parameter);

// The About dialog's procedure; WM_INITDIALOG carries the AppState.
INT_PTR aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qira::tools
