#include "tools/windows/Commands.h"

#include "shell/windows/AppState.h"

namespace qira::tools {

void runCheatManagerDialog(AppState& app) { (void)app; }
void lockAllCheats(AppState& app) { (void)app; }

}  // namespace qira::tools
