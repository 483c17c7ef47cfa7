#pragma once
// The About dialog (template 102): the program's name, version, credit line
// and its pages.

#include <windows.h>

namespace qira::tools {

// The dialog's handler under the modal launcher; `state` is the AppState.
INT_PTR aboutDialogHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* state);

}  // namespace qira::tools
