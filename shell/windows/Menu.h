#pragma once
// The menu bar: built in the current language, marks refreshed from the
// application state.

#include <windows.h>

#include <cstdint>

namespace qira::shell {

struct AppState;

// Null when a menu could not be created (everything created until then is
// destroyed).
HMENU buildMainMenu(std::int32_t language, bool cheatFeature);
void refreshMenuState(AppState& app);
// Puts a newly built menu bar in place of app.menu: marks refreshed, shown
// on the main window unless fullscreen (where the menu overlay shows it),
// the previous bar destroyed.
void replaceMainMenu(AppState& app, HMENU menu);

}  // namespace qira::shell
