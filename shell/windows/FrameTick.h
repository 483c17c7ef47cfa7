#pragma once
// The message loop's frame tick and the process timer resolution.

namespace qira::shell {

struct AppState;

bool beginTimerResolution();
void endTimerResolution(bool begun);
void anchorFrameClock(AppState& app);
void runFrameTick(AppState& app);

}  // namespace qira::shell
