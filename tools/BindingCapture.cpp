#include "tools/BindingCapture.h"

#include <bit>

namespace qira::tools {

namespace {

using shell::ControllerSnapshot;

// The first key code the keyboard look reads: below it are the mouse buttons.
constexpr std::uint32_t kFirstLookedKey = 8;

JoystickBaseline joystickNow(ControllerSnapshot& controllers, int id) {
    const shell::JoystickReading& reading = controllers.joystick(id);
    if (!reading.valid) return {};
    return {reading.buttons, shell::povDirection(reading.pov), true};
}

}  // namespace

void ControllerBaseline::take(ControllerSnapshot& controllers) {
    xinput.fill(0);
    if (controllers.xinputAvailable()) {
        for (int user = 0; user < shell::kXInputUserCount; ++user) {
            const shell::XInputReading& reading = controllers.xinput(user);
            if (reading.valid) xinput[static_cast<std::size_t>(user)] = reading.buttons;
        }
    }
    for (int id = 0; id < shell::kJoystickCount; ++id) joystick[static_cast<std::size_t>(id)] = joystickNow(controllers, id);
}

std::optional<CapturedControl> ControllerBaseline::look(ControllerSnapshot& controllers) {
    if (controllers.xinputAvailable()) {
        for (int user = 0; user < shell::kXInputUserCount; ++user) {
            const shell::XInputReading& reading = controllers.xinput(user);
            const std::uint16_t now = reading.valid ? reading.buttons : 0;
            std::uint16_t& before = xinput[static_cast<std::size_t>(user)];
            const auto pressed = static_cast<std::uint16_t>(now & ~before);
            before = now;
            for (const std::uint16_t bit : kXInputCaptureOrder) {
                if ((pressed & bit) != 0) return CapturedControl{shell::kDeviceFirstXInput + user, bit};
            }
        }
    }
    for (int id = 0; id < shell::kJoystickCount; ++id) {
        JoystickBaseline& before = joystick[static_cast<std::size_t>(id)];
        const JoystickBaseline now = joystickNow(controllers, id);
        const JoystickBaseline previous = before;
        before = now;
        if (!now.valid) continue;
        const std::uint32_t pressed = now.buttons & ~previous.buttons;
        const shell::InputDevice device = shell::kDeviceFirstJoystick + id;
        if (pressed != 0) {
            return CapturedControl{device, shell::kJoystickButtonBase + std::countr_zero(pressed)};
        }
        if (now.direction < shell::kPovDirectionNone && now.direction != previous.direction) {
            return CapturedControl{device, shell::kPovUp + static_cast<shell::ControllerButton>(now.direction)};
        }
    }
    return std::nullopt;
}

void InputCapture::begin(std::uint64_t index, KeyboardSource& keyboard, ControllerSnapshot& snapshot) {
    captureIndex = index < shell::kPadButtonCount ? index : 0;
    capturing = true;
    for (std::uint32_t key = 0; key < keyBaseline.size(); ++key) keyBaseline[key] = keyboard.isKeyDown(key) ? 1 : 0;
    controllers.take(snapshot);
}

CaptureKey InputCapture::keyDown(std::uint32_t key) {
    if (!capturing || key == 0 || key > 255) return CaptureKey::Ignored;
    capturing = false;
    if (key == kKeyEscape) return CaptureKey::Cancelled;
    bindings.key[captureIndex] = static_cast<std::int32_t>(key);
    return CaptureKey::Bound;
}

bool InputCapture::look(KeyboardSource& keyboard, ControllerSnapshot& snapshot, std::uint32_t& key) {
    key = 0;
    if (!capturing) return false;
    for (std::uint32_t code = kFirstLookedKey; code <= 255; ++code) {
        const bool down = keyboard.isKeyDown(code);
        const bool wasDown = keyBaseline[code] != 0;
        keyBaseline[code] = down ? 1 : 0;
        if (down && !wasDown && code != kKeyEscape) {
            bindings.key[captureIndex] = static_cast<std::int32_t>(code);
            capturing = false;
            key = code;
            return true;
        }
    }
    if (const std::optional<CapturedControl> found = controllers.look(snapshot)) {
        bindings.device = found->device;
        bindings.pad[captureIndex] = found->button;
        capturing = false;
        return true;
    }
    return false;
}

void HotkeyCapture::begin(std::uint64_t action, ControllerSnapshot& snapshot) {
    captureIndex = action < shell::kHotkeyCount ? action : 0;
    capturing = true;
    controllers.take(snapshot);
}

CaptureKey HotkeyCapture::keyDown(std::uint32_t key) {
    if (!capturing || key == 0 || key > 255) return CaptureKey::Ignored;
    capturing = false;
    if (key == kKeyEscape) return CaptureKey::Cancelled;
    const std::size_t captured = captureIndex;
    if (key == kKeyDelete) {
        bindings.key[captured] = 0;
        bindings.padDevice[captured] = 0;
        bindings.padButton[captured] = 0;
        return CaptureKey::Cleared;
    }
    const auto code = static_cast<std::int32_t>(key);
    for (std::size_t other = 0; other < shell::kHotkeyCount; ++other) {
        if (other != captured && bindings.key[other] == code) {
            bindings.key[other] = bindings.key[captured];
            break;
        }
    }
    bindings.key[captured] = code;
    return CaptureKey::Bound;
}

bool HotkeyCapture::look(ControllerSnapshot& snapshot) {
    if (!capturing) return false;
    const std::optional<CapturedControl> found = controllers.look(snapshot);
    if (!found) return false;
    const std::size_t captured = captureIndex;
    for (std::size_t other = 0; other < shell::kHotkeyCount; ++other) {
        if (other != captured && bindings.padDevice[other] == found->device &&
            bindings.padButton[other] == found->button) {
            bindings.padDevice[other] = bindings.padDevice[captured];
            bindings.padButton[other] = bindings.padButton[captured];
            break;
        }
    }
    bindings.padDevice[captured] = found->device;
    bindings.padButton[captured] = found->button;
    capturing = false;
    return true;
}

void HotkeyCapture::restoreDefaults() {
    bindings = shell::defaultHotkeyBindings();
    capturing = false;
}

}  // namespace qira::tools
