#include "shell/windows/LoadRom.h"

#include "shell/windows/AppState.h"
#include "shell/windows/Layout.h"

namespace qira::shell {

void loadRomCommand(AppState& app) {
    showStatusMessage(app, L"Load ROM is not available in this build yet.");
}

}  // namespace qira::shell
