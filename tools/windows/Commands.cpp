#include "tools/windows/Commands.h"

#include "shell/windows/AppState.h"

namespace qira::tools {

void runInputSettingsDialog(AppState& app, int player) { (void)app, (void)player; }
void runHotkeySettingsDialog(AppState& app) { (void)app; }
void runCheatManagerDialog(AppState& app) { (void)app; }
void lockAllCheats(AppState& app) { (void)app; }

}  // namespace qira::tools
