#pragma once
// One emulated frame and the picture that comes out of it.

namespace qira::shell {

struct AppState;

bool runEmulatedFrame(AppState& app);
bool renderCompletedFrame(AppState& app);

}  // namespace qira::shell
