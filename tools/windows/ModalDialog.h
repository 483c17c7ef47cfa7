#pragma once
// The main window's modal dialogs. While one is open the sound is paused,
// the frame clock unanchored and the modal depth raised (the main window's
// timer then runs no controller hotkeys or pad pushes); all three are undone
// when it closes, on every path. No exception crosses the dialog manager:
// the dialog procedure catches at its edge, ends the dialog, and the
// exception is thrown again once the dialog has closed.

#include <windows.h>

namespace qira::shell {
struct AppState;
}

namespace qira::tools {

using shell::AppState;

// A dialog's message handler; it may throw. `state` is the pointer given to
// showModalDialog. The answer is a dialog procedure's answer.
using DialogHandler = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* state);

// For its lifetime: sound paused, frame clock unanchored, modal depth
// raised. Its end resumes the sound and re-anchors the clock.
class ModalPause {
public:
    explicit ModalPause(AppState& app);
    ~ModalPause();
    ModalPause(const ModalPause&) = delete;
    ModalPause& operator=(const ModalPause&) = delete;

private:
    AppState& app_;
};

// Shows the dialog template `resource` of the executable modally, owned by
// the main window, and answers its result (-1 when it could not be shown).
// Call it inside a ModalPause. An exception of the handler ends the dialog
// and is rethrown here after the dialog has closed.
INT_PTR showModalDialog(AppState& app, int resource, DialogHandler handler, void* state);

// A ModalPause around showModalDialog, for a dialog with no follow-up.
INT_PTR runModalDialog(AppState& app, int resource, DialogHandler handler, void* state);

}  // namespace qira::tools
