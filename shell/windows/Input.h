#pragma once
// Keyboard and controllers into the two pad words and the hotkeys.

#include <cstdint>

#include "shell/Settings.h"

namespace qira::shell {

struct AppState;

std::uint16_t readPadWord(AppState& app, const PadBindings& bindings);
void pushPadWords(AppState& app);
// True when the key is a keyboard hotkey (the message is consumed); the
// action runs only on a first press.
bool handleHotkeyKey(AppState& app, std::uint32_t key, bool firstPress);
void pollControllerHotkeys(AppState& app);
void watchCheatUnlockSequence(AppState& app);

}  // namespace qira::shell
