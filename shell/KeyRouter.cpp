#include "shell/KeyRouter.h"

namespace qira::shell {

namespace {

constexpr std::uint32_t kReturn = 0x0D;
constexpr std::uint32_t kEscape = 0x1B;

}  // namespace

std::int32_t matchHotkeyKey(const HotkeyBindings& bindings, std::uint32_t key) {
    if (key == 0 || key >= 256) return -1;
    for (int action = 0; action < kHotkeyCount; ++action) {
        if (bindings.key[action] == static_cast<std::int32_t>(key)) return action;
    }
    return -1;
}

KeyDecision routeKey(const KeyEvent& e, const HotkeyBindings& bindings) {
    KeyDecision d;
    const bool firstPress = !e.wasDown;
    switch (e.message) {
        case KeyMessage::KeyDown: {
            if (e.key == kEscape && e.fullscreen) {
                d.leaveFullscreen = true;
                return d;
            }
            if (e.key == kReturn && e.altHeld) {
                // Once per press: holding the keys down does not flicker.
                d.toggleFullscreen = firstPress;
                return d;
            }
            const std::int32_t action = matchHotkeyKey(bindings, e.key);
            if (action >= 0) {
                // A hotkey key never reaches the pad words; its auto-repeat
                // runs nothing.
                if (firstPress) d.hotkeyAction = action;
                return d;
            }
            if (e.key <= 255) {
                d.setKeyState = true;
                d.watchCheatSequence = true;
                d.pushPadWords = true;
            }
            d.callDefault = true;
            return d;
        }
        case KeyMessage::KeyUp: {
            if (matchHotkeyKey(bindings, e.key) >= 0) return d;
            if (e.key <= 255) {
                d.clearKeyState = true;
                d.watchCheatSequence = true;
                d.pushPadWords = true;
            }
            d.callDefault = true;
            return d;
        }
        case KeyMessage::SystemKeyDown: {
            if (e.key == kReturn) {
                d.toggleFullscreen = firstPress;
                return d;
            }
            // Windows reports F10 (and any key while the menu is being
            // entered) as a system key although no Alt is held: such a key
            // still reaches the keyboard hotkeys, never the pad words.
            if (!e.altHeld) {
                const std::int32_t action = matchHotkeyKey(bindings, e.key);
                if (action >= 0) {
                    if (firstPress) d.hotkeyAction = action;
                    return d;
                }
            }
            d.callDefault = true;
            return d;
        }
        case KeyMessage::SystemKeyUp: {
            // The release of a system-key hotkey goes no further either:
            // Windows would open the menu bar on the release of F10.
            if (!e.altHeld && matchHotkeyKey(bindings, e.key) >= 0) return d;
            if (e.key <= 255) {
                d.clearKeyState = true;
                d.pushPadWords = true;
            }
            d.callDefault = true;
            return d;
        }
    }
    d.callDefault = true;
    return d;
}

}  // namespace qira::shell
