#pragma once
// The captures of the input and hotkey settings dialogs: after a click on a
// binding the dialog takes the first new press of a key or controller input.
// A press counts only when the input was released at the previous look, so
// what was held when the capture began binds only after it is released and
// pressed again.

#include <array>
#include <cstdint>
#include <optional>

#include "shell/ControllerInput.h"
#include "shell/Settings.h"

namespace qira::tools {

inline constexpr std::uint32_t kKeyEscape = 27;
inline constexpr std::uint32_t kKeyDelete = 46;

// The keyboard as a capture looks at it (Windows: GetAsyncKeyState).
class KeyboardSource {
public:
    virtual ~KeyboardSource() = default;
    // Whether the key (0-255) is down now.
    virtual bool isKeyDown(std::uint32_t key) = 0;
};

// The XInput buttons a capture takes, in the order in which they win when
// several are pressed at one look: the d-pad, Start, Back, the face buttons,
// the shoulders, the stick clicks.
inline constexpr std::array<std::uint16_t, 14> kXInputCaptureOrder{
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0040, 0x0080};

struct JoystickBaseline {
    std::uint32_t buttons = 0;
    std::uint32_t direction = shell::kPovDirectionNone;
    bool valid = false;
};

struct CapturedControl {
    shell::InputDevice device = shell::kDeviceKeyboard;
    shell::ControllerButton button = 0;
};

// What the controllers showed at the previous look of a capture.
struct ControllerBaseline {
    std::array<std::uint16_t, shell::kXInputUserCount> xinput{};
    std::array<JoystickBaseline, shell::kJoystickCount> joystick{};

    // Remembers every controller as it is now (at the start of a capture).
    void take(shell::ControllerSnapshot& controllers);
    // The first new press: XInput users 0-3 (buttons in capture order), then
    // joysticks 0-15 (the lowest new button, else a hat that turned to
    // another direction). The devices looked at become the new baseline.
    std::optional<CapturedControl> look(shell::ControllerSnapshot& controllers);
};

// What a key-down does to a running capture.
enum class CaptureKey : std::uint8_t {
    Ignored,    // no capture, or a code that is no key
    Cancelled,  // Esc: the binding is unchanged
    Cleared,    // Delete in the hotkey dialog: key and controller unbound
    Bound,      // the key is the new binding
};

// The input settings dialog: one player's twelve pad buttons.
struct InputCapture {
    shell::PadBindings bindings;  // the working copy
    std::uint64_t captureIndex = 0;
    bool capturing = false;
    std::array<std::uint8_t, 256> keyBaseline{};
    ControllerBaseline controllers;

    // Starts (or restarts) the capture of a pad button (0-11).
    void begin(std::uint64_t index, KeyboardSource& keyboard, shell::ControllerSnapshot& snapshot);
    CaptureKey keyDown(std::uint32_t key);
    // One timer look: keys 8-255 (Esc never binds), then the controllers. A
    // controller input also makes its device the player's device. True when
    // the capture ended with a binding; `key` is then the key taken, or 0
    // for a controller input.
    bool look(KeyboardSource& keyboard, shell::ControllerSnapshot& snapshot, std::uint32_t& key);
};

// The hotkey settings dialog: a key and a controller input for each action.
struct HotkeyCapture {
    shell::HotkeyBindings bindings;  // the working copy
    std::uint64_t captureIndex = 0;
    bool capturing = false;
    ControllerBaseline controllers;

    // Starts (or restarts) the capture of an action (0-8).
    void begin(std::uint64_t action, shell::ControllerSnapshot& snapshot);
    // Esc cancels, Delete unbinds both inputs of the action, any other key
    // becomes its key; an action that had that key takes the captured
    // action's previous key.
    CaptureKey keyDown(std::uint32_t key);
    // One timer look at the controllers; an action that had the captured
    // input takes the captured action's previous controller input. True
    // when the capture ended with a binding.
    bool look(shell::ControllerSnapshot& snapshot);
    // The default keys, no controller inputs; a running capture ends.
    void restoreDefaults();
};

}  // namespace qira::tools
