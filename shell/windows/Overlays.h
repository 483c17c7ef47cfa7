#pragma once
// The status strip's painting, the FPS overlay and the fullscreen menu
// overlay.

#include <windows.h>

namespace qira::shell {

struct AppState;

// The FPS overlay's window class ("Zorv.fps.overlay"); false when Windows
// refuses it.
bool registerFpsOverlayClass(HINSTANCE instance);
// The status strip (a static control, layered at alpha 218) and the FPS
// overlay (layered, black its colour key), hidden children of the main
// window; null when Windows makes none. Each paints itself as the screen
// shows it: where the main window's GDI frame holds it, the same pixels as
// that frame.
HWND createStatusStrip(AppState& app, HINSTANCE instance);
HWND createFpsOverlay(AppState& app, HINSTANCE instance);
// The strip's and the FPS overlay's own pixels, which the system puts over
// the picture as a layered window: the strip's white text, centred on one
// line and cut with an ellipsis, on black (the colours its parent gives a
// static control); the overlay's green segments on black, its colour key.
void drawStatusStripLayer(HWND strip, HDC dc);
void drawFpsOverlayLayer(HWND overlay, HDC dc);
LRESULT CALLBACK fpsOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void updateMenuOverlayVisibility(AppState& app);

}  // namespace qira::shell
