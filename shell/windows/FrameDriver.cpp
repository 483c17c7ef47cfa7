#include "shell/windows/FrameDriver.h"

#include "shell/windows/AppState.h"

namespace qira::shell {

bool runEmulatedFrame(AppState& app) { return app.running && app.session; }

bool renderCompletedFrame(AppState& app) { return app.running && app.session; }

}  // namespace qira::shell
