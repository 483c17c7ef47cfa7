#pragma once
// File / Load ROM.

namespace qira::shell {

struct AppState;

void loadRomCommand(AppState& app);

}  // namespace qira::shell
