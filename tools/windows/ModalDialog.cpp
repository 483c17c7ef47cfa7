#include "tools/windows/ModalDialog.h"

#include <exception>

#include "shell/windows/AppState.h"
#include "shell/windows/FrameTick.h"

namespace qira::tools {

namespace {

struct DialogContext {
    DialogHandler handler = nullptr;
    void* state = nullptr;
    std::exception_ptr error;
};

INT_PTR CALLBACK modalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogContext* context = nullptr;
    if (message == WM_INITDIALOG) {
        context = reinterpret_cast<DialogContext*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    } else {
        context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    }
    if (context == nullptr) return FALSE;
    // After a failure only the dialog's own clean-up still runs.
    if (context->error && message != WM_DESTROY) return FALSE;
    try {
        return context->handler(dialog, message, wParam, lParam, context->state);
    } catch (...) {
        if (!context->error) context->error = std::current_exception();
        EndDialog(dialog, -1);
        return FALSE;
    }
}

}  // namespace

ModalPause::ModalPause(AppState& app) : app_(app) {
    app.clock.clockAnchored = false;
    try {
        app.audioOutput.pause();
    } catch (...) {
        shell::anchorFrameClock(app);
        throw;
    }
    ++app.modalDepth;
}

ModalPause::~ModalPause() {
    --app_.modalDepth;
    try {
        app_.audioOutput.resume();
    } catch (...) {
    }
    try {
        shell::anchorFrameClock(app_);
    } catch (...) {
    }
}

INT_PTR showModalDialog(AppState& app, int resource, DialogHandler handler, void* state) {
    DialogContext context{handler, state, nullptr};
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), app.mainWindow,
                                           modalDialogProc, reinterpret_cast<LPARAM>(&context));
    if (context.error) std::rethrow_exception(context.error);
    return result;
}

INT_PTR runModalDialog(AppState& app, int resource, DialogHandler handler, void* state) {
    ModalPause pause(app);
    return showModalDialog(app, resource, handler, state);
}

}  // namespace qira::tools
