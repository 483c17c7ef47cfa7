#include "shell/windows/Input.h"

#include "shell/KeyRouter.h"
#include "shell/windows/AppState.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

std::uint16_t readPadWord(AppState& app, const PadBindings& bindings) {
    std::uint16_t word = 0xFFFF;
    for (int i = 0; i < kPadButtonCount; ++i) {
        const std::int32_t key = bindings.key[i];
        if (key > 0 && key <= 255 && app.keyStates[key] != 0) word &= static_cast<std::uint16_t>(~kPadButtonMasks[i]);
    }
    return word;
}

void pushPadWords(AppState& app) {
    if (!app.session) return;
    app.session->controllers[0] = readPadWord(app, app.settings.p1);
    app.session->controllers[1] = readPadWord(app, app.settings.p2);
}

bool handleHotkeyKey(AppState& app, std::uint32_t key, bool firstPress) {
    const std::int32_t action = matchHotkeyKey(app.settings.hotkeys, key);
    if (action < 0) return false;
    if (firstPress) {
        if (action == kHotkeyFullSpeed) {
            tools::toggleFullSpeed(app);
        } else {
            tools::runHotkeyAction(app, action);
        }
    }
    return true;
}

void pollControllerHotkeys(AppState& app) { (void)app; }

void watchCheatUnlockSequence(AppState& app) { (void)app; }

}  // namespace qira::shell
