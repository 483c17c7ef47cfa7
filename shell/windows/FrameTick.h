#pragma once
// The message loop's frame tick and the process timer resolution.

#include "shell/FrameClock.h"

namespace qira::shell {

struct AppState;

bool beginTimerResolution();
void endTimerResolution(bool begun);
// The performance counter now; empty when it cannot be read or is negative.
CounterReading readPerformanceCounter();
void anchorFrameClock(AppState& app);
void runFrameTick(AppState& app);

}  // namespace qira::shell
