#pragma once
// The main window: its procedure, which contains every exception that
// escapes a message, and the orderly end after such an exception.

#include <windows.h>

#include <exception>

namespace qira::shell {

inline constexpr UINT_PTR kFrameTimerId = 1;
inline constexpr UINT kFrameTimerPeriodMs = 10;
inline constexpr UINT kToggleFullscreenMessage = WM_APP + 1;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The fatal path after an exception escaped the handling of a message, with
// the text for the exception's kind; nothing escapes it.
void endAfterEscapedException(HWND window, UINT message, const std::exception_ptr& escaped) noexcept;

}  // namespace qira::shell
