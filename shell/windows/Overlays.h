#pragma once
// The status strip's painting, the FPS overlay and the fullscreen menu
// overlay.

#include <windows.h>

namespace qira::shell {

struct AppState;

// The status strip (a static control) paints itself through the same code
// that draws it into the main window's GDI frame (WM_PRINTCLIENT).
void paintStatusStripItself(HWND strip);
LRESULT CALLBACK fpsOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void updateMenuOverlayVisibility(AppState& app);

}  // namespace qira::shell
