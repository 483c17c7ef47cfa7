#pragma once
// The FPS overlay and the fullscreen menu overlay.

#include <windows.h>

namespace qira::shell {

struct AppState;

LRESULT CALLBACK fpsOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void updateMenuOverlayVisibility(AppState& app);

}  // namespace qira::shell
