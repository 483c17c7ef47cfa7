#include "shell/ControllerInput.h"

#include <bit>

namespace qira::shell {

namespace {

const XInputReading kNoXInput{};
const JoystickReading kNoJoystick{};

bool isXInputDevice(InputDevice device) { return device >= kDeviceFirstXInput && device <= kDeviceLastXInput; }
bool isJoystickDevice(InputDevice device) { return device >= kDeviceFirstJoystick && device <= kDeviceLastJoystick; }

// The XInput button bits a binding may press: one bit of 0-9 or 12-15.
bool isPressingXInputBit(ControllerButton code) {
    return code > 0 && code <= 0xFFFF && std::has_single_bit(static_cast<std::uint32_t>(code)) && code != 0x0400 &&
           code != 0x0800;
}

bool isJoystickButton(ControllerButton code) {
    return code >= kJoystickButtonBase && code <= kJoystickButtonBase + 31;
}

bool isPovCode(ControllerButton code) { return code >= kPovUp && code <= kPovLeft; }

std::uint32_t joystickBit(ControllerButton code) {
    return std::uint32_t{1} << static_cast<std::uint32_t>(code - kJoystickButtonBase);
}

std::uint32_t povCodeDirection(ControllerButton code) { return static_cast<std::uint32_t>(code - kPovUp); }

std::uint16_t xinputPadWord(ControllerSnapshot& controllers, const PadBindings& bindings,
                            const HotkeyBindings& hotkeys) {
    if (!controllers.xinputAvailable()) return 0xFFFF;
    const XInputReading& reading = controllers.xinput(bindings.device - kDeviceFirstXInput);
    if (!reading.valid) return 0xFFFF;
    std::uint32_t buttons = reading.buttons;
    for (int i = 0; i < kHotkeyCount; ++i) {
        const ControllerButton code = hotkeys.padButton[static_cast<std::size_t>(i)];
        if (hotkeys.padDevice[static_cast<std::size_t>(i)] == bindings.device && code > 0 && code <= 0xFFFF) {
            buttons &= ~static_cast<std::uint32_t>(code);
        }
    }
    std::uint16_t word = 0xFFFF;
    for (int b = 0; b < kPadButtonCount; ++b) {
        const ControllerButton code = bindings.pad[static_cast<std::size_t>(b)];
        if (isPressingXInputBit(code) && (buttons & static_cast<std::uint32_t>(code)) != 0) {
            word &= static_cast<std::uint16_t>(~kPadButtonMasks[static_cast<std::size_t>(b)]);
        }
    }
    return word;
}

std::uint16_t joystickPadWord(ControllerSnapshot& controllers, const PadBindings& bindings,
                              const HotkeyBindings& hotkeys) {
    const JoystickReading& reading = controllers.joystick(bindings.device - kDeviceFirstJoystick);
    if (!reading.valid) return 0xFFFF;
    std::uint32_t buttons = reading.buttons;
    std::uint32_t pov = reading.pov;
    for (int i = 0; i < kHotkeyCount; ++i) {
        if (hotkeys.padDevice[static_cast<std::size_t>(i)] != bindings.device) continue;
        const ControllerButton code = hotkeys.padButton[static_cast<std::size_t>(i)];
        if (isJoystickButton(code)) {
            buttons &= ~joystickBit(code);
        } else if (isPovCode(code) && povPresses(pov, povCodeDirection(code))) {
            pov = kPovCentred;
        }
    }
    std::uint16_t word = 0xFFFF;
    for (int b = 0; b < kPadButtonCount; ++b) {
        const ControllerButton code = bindings.pad[static_cast<std::size_t>(b)];
        bool pressed = false;
        if (isJoystickButton(code)) {
            pressed = (buttons & joystickBit(code)) != 0;
        } else if (isPovCode(code)) {
            pressed = povPresses(pov, povCodeDirection(code));
        }
        if (pressed) word &= static_cast<std::uint16_t>(~kPadButtonMasks[static_cast<std::size_t>(b)]);
    }
    return word;
}

// Whether a controller hotkey is held in this look. An unbound hotkey, an
// unknown device or code, a missing XInput library and a hat that cannot be
// read all count as released.
bool controllerHotkeyHeld(ControllerSnapshot& controllers, InputDevice device, ControllerButton code) {
    if (code == 0) return false;
    if (isXInputDevice(device)) {
        if (!controllers.xinputAvailable()) return false;
        const XInputReading& reading = controllers.xinput(device - kDeviceFirstXInput);
        return reading.valid && (static_cast<std::uint32_t>(code) & reading.buttons) != 0;
    }
    if (isJoystickDevice(device)) {
        const JoystickReading& reading = controllers.joystick(device - kDeviceFirstJoystick);
        if (!reading.valid) return false;
        if (isJoystickButton(code)) return (reading.buttons & joystickBit(code)) != 0;
        if (isPovCode(code)) return povPresses(reading.pov, povCodeDirection(code));
    }
    return false;
}

}  // namespace

const XInputReading& ControllerSnapshot::xinput(int user) {
    if (user < 0 || user >= kXInputUserCount) return kNoXInput;
    const auto index = static_cast<std::size_t>(user);
    if (!xinputRead_[index]) {
        xinputRead_[index] = true;
        XInputReading reading;
        if (source_.xinputAvailable()) reading.valid = source_.readXInput(user, reading.buttons);
        if (!reading.valid) reading.buttons = 0;
        xinput_[index] = reading;
    }
    return xinput_[index];
}

const JoystickReading& ControllerSnapshot::joystick(int id) {
    if (id < 0 || id >= kJoystickCount) return kNoJoystick;
    const auto index = static_cast<std::size_t>(id);
    if (!joystickRead_[index]) {
        joystickRead_[index] = true;
        JoystickReading reading;
        reading.valid = source_.readJoystick(id, reading.buttons, reading.pov);
        if (!reading.valid) reading = JoystickReading{};
        joystick_[index] = reading;
    }
    return joystick_[index];
}

PovDirection povDirection(std::uint32_t pov) {
    if (pov >= kPovFullTurn) return kPovDirectionNone;
    if (pov < 4'500 || pov >= 31'500) return kPovDirectionUp;
    if (pov < 13'500) return kPovDirectionRight;
    if (pov < 22'500) return kPovDirectionDown;
    return kPovDirectionLeft;
}

bool povPresses(std::uint32_t pov, std::uint32_t direction) {
    if (pov >= kPovFullTurn) return false;
    switch (direction) {
        case kPovDirectionUp: return pov <= 4'500 || pov >= 31'500;
        case kPovDirectionRight: return pov >= 4'500 && pov <= 13'500;
        case kPovDirectionDown: return pov >= 13'500 && pov <= 22'500;
        case kPovDirectionLeft: return pov >= 22'500 && pov <= 31'500;
        default: return false;
    }
}

std::uint16_t keyboardPadWord(const std::array<std::uint8_t, 256>& keyStates, const PadBindings& bindings) {
    std::uint16_t word = 0xFFFF;
    for (int b = 0; b < kPadButtonCount; ++b) {
        const std::int32_t key = bindings.key[static_cast<std::size_t>(b)];
        if (key > 0 && key <= 255 && keyStates[static_cast<std::size_t>(key)] != 0) {
            word &= static_cast<std::uint16_t>(~kPadButtonMasks[static_cast<std::size_t>(b)]);
        }
    }
    return word;
}

std::uint16_t controllerPadWord(ControllerSnapshot& controllers, const PadBindings& bindings,
                                const HotkeyBindings& hotkeys) {
    if (isXInputDevice(bindings.device)) return xinputPadWord(controllers, bindings, hotkeys);
    if (isJoystickDevice(bindings.device)) return joystickPadWord(controllers, bindings, hotkeys);
    return 0xFFFF;
}

std::uint32_t pollControllerHotkeyEdges(ControllerSnapshot& controllers, const HotkeyBindings& hotkeys,
                                        std::array<std::uint8_t, kHotkeyCount>& held) {
    std::uint32_t fire = 0;
    for (std::size_t i = 0; i < kHotkeyCount; ++i) {
        const bool now = controllerHotkeyHeld(controllers, hotkeys.padDevice[i], hotkeys.padButton[i]);
        if (now && held[i] == 0) fire |= std::uint32_t{1} << i;
        held[i] = now ? 1 : 0;
    }
    return fire;
}

bool stepCheatUnlockSequence(std::uint16_t word, bool watching, std::uint16_t& previous, std::uint64_t& progress) {
    if (!watching) {
        previous = word;
        progress = 0;
        return false;
    }
    const auto pressed = static_cast<std::uint16_t>(~word & previous & 0xFFF0);
    previous = word;
    if (pressed == 0) return false;
    if (!std::has_single_bit(pressed)) {
        progress = 0;
        return false;
    }
    if (progress < kCheatUnlockSequence.size() && pressed == kCheatUnlockSequence[progress]) {
        ++progress;
        if (progress == kCheatUnlockSequence.size()) {
            progress = 0;
            return true;
        }
        return false;
    }
    progress = pressed == kCheatUnlockSequence[0] ? 1 : 0;
    return false;
}

}  // namespace qira::shell
