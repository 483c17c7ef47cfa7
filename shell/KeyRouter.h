#pragma once
// Where a key message of the main window goes: fullscreen, a keyboard
// hotkey, the pad words, or Windows' default handling.

#include <cstdint>

#include "shell/Settings.h"

namespace qira::shell {

enum class KeyMessage : std::uint8_t { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp };

struct KeyEvent {
    KeyMessage message = KeyMessage::KeyDown;
    std::uint32_t key = 0;      // the virtual-key code (wParam)
    bool wasDown = false;       // lParam bit 30: an auto-repeat
    bool altHeld = false;       // KeyDown: the Alt key is down; system keys: lParam bit 29
    bool fullscreen = false;
};

struct KeyDecision {
    bool leaveFullscreen = false;
    bool toggleFullscreen = false;
    std::int32_t hotkeyAction = -1;  // the action to run, when >= 0
    bool setKeyState = false;        // keyStates[key] = 1
    bool clearKeyState = false;      // keyStates[key] = 0
    bool watchCheatSequence = false;
    bool pushPadWords = false;
    bool callDefault = false;        // else the message's result is 0
};

// The first keyboard hotkey (in action order) bound to the key, or -1.
// Codes 0 and 256 and above are no hotkey.
std::int32_t matchHotkeyKey(const HotkeyBindings& bindings, std::uint32_t key);

KeyDecision routeKey(const KeyEvent& event, const HotkeyBindings& bindings);

}  // namespace qira::shell
