#pragma once
// How the settings dialogs write a controller binding on their buttons. The
// two dialogs name a few XInput buttons differently: the input dialog says
// "Select", "L3" and "R3", the hotkey dialog "Back" and "?".

#include <cstdint>
#include <string>

#include "shell/Settings.h"

namespace qira::tools {

// A number in decimal digits (with "-" when negative).
std::u16string decimalText(std::int64_t value);

// The input dialog: U+2014 without a controller; "Up", "A", ... for an
// XInput bit; "B1"-"B32" or a hat direction for a joystick; "-" for a code
// the device cannot press.
std::u16string padControllerText(shell::InputDevice device, shell::ControllerButton code);

// The hotkey dialog: U+2014 when the device or the button is 0; "X2:A" for
// XInput user 1's A; "J1:B4" or "J1:Up" for joystick 0; "?" after the colon
// for a code the device cannot press.
std::u16string hotkeyControllerText(shell::InputDevice device, shell::ControllerButton code);

}  // namespace qira::tools
