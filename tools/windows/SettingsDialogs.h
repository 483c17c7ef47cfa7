#pragma once
// What the input and hotkey settings dialogs share: their resources, the
// capture timer, the Save and Cancel texts, their binding buttons and the
// reflow of their texts.

#include <windows.h>

#include <string_view>

#include "shell/windows/AppState.h"
#include "tools/InputPicture.h"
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

// Shows a binding button's "key / controller" text within its room (dialog
// coordinates): it keeps at least the size `base`, grows about its centre
// for its text, wraps onto two lines or shortens the key name with an
// ellipsis where the room is too small (layoutBindingButton).
void showBindingButton(HWND dialog, int buttonId, std::u16string_view keyPart, std::u16string_view controllerPart,
                       const PictureRect& base, const PictureRect& room);

// The width of a control's text on one line in its font.
int controlTextWidth(HWND control);

// The rectangle of a control in its dialog's client coordinates.
PictureRect controlRect(HWND dialog, int controlId);

// Gives each wrapping text control of the dialog the height its text needs
// at its width and moves what lies below it down, the dialog's bottom edge
// with it (reflowDialog). For the texts of the current language, once they
// are set.
void reflowTexts(HWND dialog);

}  // namespace qira::tools
