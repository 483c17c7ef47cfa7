#include "shell/windows/FrameTick.h"

#include <windows.h>
#include <mmsystem.h>

#include "shell/windows/AppState.h"

namespace qira::shell {

bool beginTimerResolution() { return timeBeginPeriod(1) == TIMERR_NOERROR; }

void endTimerResolution(bool begun) {
    if (begun) timeEndPeriod(1);
}

void anchorFrameClock(AppState& app) { app.clockAnchored = false; }

void runFrameTick(AppState& app) { (void)app; }

}  // namespace qira::shell
