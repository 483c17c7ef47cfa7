#pragma once
// Window layout, the present glue, the GDI compatibility path, the status
// strip and fullscreen.

#include <windows.h>

#include <string>

namespace qira::shell {

struct AppState;
class GdiCanvas;

void resizeWindowToScale(AppState& app);
// The outer window size that gives the main window this client size with
// its current style, menu bar and DPI.
POINT windowSizeForClient(AppState& app, int clientWidth, int clientHeight);
bool layoutVideoSurface(AppState& app, std::wstring& error);
bool presentCurrentFrame(AppState& app, bool verticalSync);
void switchToCompatibilityPresentation(AppState& app, const std::wstring& detail);
void showStatusMessage(AppState& app, std::wstring text);
void setFullscreen(AppState& app, bool on);
void paintMainWindow(AppState& app);

// Whether the main window's GDI frame holds the status strip and the FPS
// overlay: on the GDI path where the system does not compose layered child
// windows apart from their parent. There each is drawn into the frame as
// the system would blend it over the picture, and shows the frame's pixels
// when it paints itself.
bool gdiFrameHoldsOverlays(const AppState& app);
// The GDI frame for a part of the main window's client area (client
// coordinates), in a canvas of the part's size.
void composeGdiFrame(AppState& app, GdiCanvas& canvas, const RECT& part);

}  // namespace qira::shell
