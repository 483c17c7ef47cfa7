#pragma once
// Keyboard and controllers into the two pad words, the hotkeys and the
// hidden sequence that switches the cheat feature on.
//
// The controllers are read once per message or timer tick: a ControllerLook
// made where the message or tick is handled is shared by every pad word and
// hotkey worked out during it (nested calls, such as a state load run by a
// hotkey, reuse it too). Calls outside any look take a look of their own.

#include <array>
#include <cstdint>

#include "shell/ControllerInput.h"
#include "shell/Settings.h"
#include "shell/windows/AppState.h"

namespace qira::shell {

// XInputGetState and joyGetPosEx.
class WindowsControllerSource final : public ControllerSource {
public:
    explicit WindowsControllerSource(XInputGetStateFn getState) : getState_(getState) {}
    bool xinputAvailable() const override { return getState_ != nullptr; }
    bool readXInput(int user, std::uint16_t& buttons) override;
    bool readJoystick(int id, std::uint32_t& buttons, std::uint32_t& pov) override;

private:
    XInputGetStateFn getState_;
};

// One look at the controllers for the message or tick being handled.
class ControllerLook {
public:
    explicit ControllerLook(AppState& app);
    ~ControllerLook();
    ControllerLook(const ControllerLook&) = delete;
    ControllerLook& operator=(const ControllerLook&) = delete;
    ControllerSnapshot& snapshot() { return *active_; }

private:
    AppState& app_;
    WindowsControllerSource source_;
    ControllerSnapshot own_;
    ControllerSnapshot* active_;
    bool installed_ = false;
};

std::uint16_t readPadWord(AppState& app, const PadBindings& bindings);
// Both players' pad words, from one look at the controllers.
std::array<std::uint16_t, 2> readPadWords(AppState& app);
// Both pad words into the session, when there is one.
void pushPadWords(AppState& app);
// Runs a hotkey action, from a key or a controller.
void runHotkey(AppState& app, std::int32_t action);
void pollControllerHotkeys(AppState& app);
void watchCheatUnlockSequence(AppState& app);

}  // namespace qira::shell
