#pragma once
// Keyboard and controllers as the console sees them: one look at the XInput
// pads and the joysticks per message or timer tick, the pad word of one
// player's bindings, the controller hotkeys on their rising edges, and the
// hidden press sequence that switches the cheat feature on.
//
// The joystick hat has one rule for the pad words and the controller
// hotkeys alike: a direction is pressed while the hat points into its
// quarter with both bounds included, so each of the four diagonals presses
// its two neighbours. A hat hotkey therefore fires exactly when it keeps its
// direction out of the pad word. Captures in the settings dialogs bind one
// direction per reading (half-open quarters, see povDirection).

#include <array>
#include <cstdint>

#include "shell/Settings.h"

namespace qira::shell {

inline constexpr int kXInputUserCount = 4;
inline constexpr int kJoystickCount = 16;
inline constexpr std::uint32_t kPovCentred = 0xFFFF;
inline constexpr std::uint32_t kPovFullTurn = 36'000;  // hundredths of a degree

// The hat directions in ControllerButton order (kPovUp + direction).
enum PovDirection : std::uint32_t {
    kPovDirectionUp = 0,
    kPovDirectionRight = 1,
    kPovDirectionDown = 2,
    kPovDirectionLeft = 3,
    kPovDirectionNone = 4,
};

// Where controller readings come from. Windows reads XInputGetState and
// joyGetPosEx; the tests give fixed readings.
class ControllerSource {
public:
    virtual ~ControllerSource() = default;
    // False when no XInput library is loaded.
    virtual bool xinputAvailable() const = 0;
    // The button word of XInput user 0-3; false when it cannot be read
    // (no pad connected).
    virtual bool readXInput(int user, std::uint16_t& buttons) = 0;
    // The 32 buttons and the hat (hundredths of a degree clockwise from up,
    // 0xFFFF centred) of joystick 0-15; false when it cannot be read.
    virtual bool readJoystick(int id, std::uint32_t& buttons, std::uint32_t& pov) = 0;
};

struct XInputReading {
    bool valid = false;
    std::uint16_t buttons = 0;
};

struct JoystickReading {
    bool valid = false;
    std::uint32_t buttons = 0;
    std::uint32_t pov = kPovCentred;
};

// One look at the controllers: each device is read at most once, when it is
// first asked for, and the reading is kept for the rest of the look.
class ControllerSnapshot {
public:
    explicit ControllerSnapshot(ControllerSource& source) : source_(source) {}
    ControllerSnapshot(const ControllerSnapshot&) = delete;
    ControllerSnapshot& operator=(const ControllerSnapshot&) = delete;

    bool xinputAvailable() const { return source_.xinputAvailable(); }
    // User 0-3; any other number reads as not connected.
    const XInputReading& xinput(int user);
    // Id 0-15; any other number reads as not connected.
    const JoystickReading& joystick(int id);

private:
    ControllerSource& source_;
    std::array<XInputReading, kXInputUserCount> xinput_{};
    std::array<JoystickReading, kJoystickCount> joystick_{};
    std::array<bool, kXInputUserCount> xinputRead_{};
    std::array<bool, kJoystickCount> joystickRead_{};
};

// The one direction of a hat reading, as a capture binds it: half-open
// quarters (below 4,500 or from 31,500 up; below 13,500 right; below 22,500
// down; otherwise left), so a diagonal counts as the next direction
// clockwise. Centred and readings from 36,000 on give kPovDirectionNone.
PovDirection povDirection(std::uint32_t pov);

// Whether the hat presses a direction (0-3) in the pad words and the
// controller hotkeys: below 36,000 and inside the direction's quarter with
// both bounds included (up: 0-4,500 and 31,500-35,999; right 4,500-13,500;
// down 13,500-22,500; left 22,500-31,500).
bool povPresses(std::uint32_t pov, std::uint32_t direction);

// The keyboard part of a pad word: a button is held while the key bound to
// it (1-255) is held.
std::uint16_t keyboardPadWord(const std::array<std::uint8_t, 256>& keyStates, const PadBindings& bindings);

// The controller part of a pad word, from the player's device. A button or
// hat direction that serves as a controller hotkey on the same device
// never presses a pad button.
std::uint16_t controllerPadWord(ControllerSnapshot& controllers, const PadBindings& bindings,
                                const HotkeyBindings& hotkeys);

// The active-low pad word: held on either source is held.
inline std::uint16_t computePadWord(const std::array<std::uint8_t, 256>& keyStates, ControllerSnapshot& controllers,
                                    const PadBindings& bindings, const HotkeyBindings& hotkeys) {
    return static_cast<std::uint16_t>(keyboardPadWord(keyStates, bindings) &
                                      controllerPadWord(controllers, bindings, hotkeys));
}

// One timer tick of the controller hotkeys: stores in `held` which hotkeys
// are held now and answers the ones to run (bit i for action i), those held
// now that were not held at the previous tick.
std::uint32_t pollControllerHotkeyEdges(ControllerSnapshot& controllers, const HotkeyBindings& hotkeys,
                                        std::array<std::uint8_t, kHotkeyCount>& held);

// The hidden sequence on player 1's pad (start and select) that switches the
// cheat feature on.
inline constexpr std::array<std::uint16_t, 10> kCheatUnlockSequence{
    0x2000, 0x1000, 0x1000, 0x2000, 0x2000, 0x1000, 0x2000, 0x1000, 0x1000, 0x2000};

// One look at player 1's pad word. While not watching (a game was loaded or
// the feature is on) the word is only remembered. A press of one button
// that is the next of the sequence advances it, a press of several buttons
// at once restarts it, a wrong button restarts it (counting as its first
// step when it is the sequence's first button). True when this press
// completes the sequence (the progress is then 0 again).
bool stepCheatUnlockSequence(std::uint16_t word, bool watching, std::uint16_t& previous, std::uint64_t& progress);

}  // namespace qira::shell
