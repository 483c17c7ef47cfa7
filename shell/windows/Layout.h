#pragma once
// Window layout, the present glue, the GDI compatibility path, the status
// strip and fullscreen.

#include <windows.h>

#include <string>

namespace qira::shell {

struct AppState;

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

}  // namespace qira::shell
