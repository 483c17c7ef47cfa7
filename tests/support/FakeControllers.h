#pragma once
// Controllers for tests: fixed XInput button words and joystick readings,
// with a count of the reads of each device.

#include <array>
#include <cstdint>

#include "shell/ControllerInput.h"

namespace qira::test {

class FakeControllers final : public shell::ControllerSource {
public:
    struct Pad {
        bool connected = false;
        std::uint16_t buttons = 0;
    };
    struct Stick {
        bool connected = false;
        std::uint32_t buttons = 0;
        std::uint32_t pov = shell::kPovCentred;
    };

    bool xinputLoaded = true;
    std::array<Pad, shell::kXInputUserCount> pads{};
    std::array<Stick, shell::kJoystickCount> sticks{};
    std::array<int, shell::kXInputUserCount> padReads{};
    std::array<int, shell::kJoystickCount> stickReads{};

    void press(int user, std::uint16_t buttons) { pads[static_cast<std::size_t>(user)] = {true, buttons}; }
    void stick(int id, std::uint32_t buttons, std::uint32_t pov = shell::kPovCentred) {
        sticks[static_cast<std::size_t>(id)] = {true, buttons, pov};
    }

    bool xinputAvailable() const override { return xinputLoaded; }
    bool readXInput(int user, std::uint16_t& buttons) override {
        const Pad& pad = pads.at(static_cast<std::size_t>(user));
        ++padReads.at(static_cast<std::size_t>(user));
        if (!pad.connected) return false;
        buttons = pad.buttons;
        return true;
    }
    bool readJoystick(int id, std::uint32_t& buttons, std::uint32_t& pov) override {
        const Stick& s = sticks.at(static_cast<std::size_t>(id));
        ++stickReads.at(static_cast<std::size_t>(id));
        if (!s.connected) return false;
        buttons = s.buttons;
        pov = s.pov;
        return true;
    }
};

}  // namespace qira::test
