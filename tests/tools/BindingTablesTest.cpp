// The fixed tables of the settings dialogs, entry by entry: the names each
// dialog gives the XInput buttons, joystick buttons and hat directions, and
// the order in which a capture takes XInput buttons pressed together.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>

#include "support/FakeControllers.h"
#include "tools/BindingCapture.h"
#include "tools/BindingText.h"

namespace qira::tools {
namespace {

// Each bit of the XInput button word, on the input dialog's button (player 1
// on XInput user 2) and on the hotkey dialog's (user 3).
TEST(BindingTables, EachXInputBitByItsNameInEachDialog) {
    const struct {
        int bit;
        const char16_t* pad;
        const char16_t* hotkey;
    } bits[] = {
        {0, u"Up", u"X3:Up"},         {1, u"Down", u"X3:Down"},   {2, u"Left", u"X3:Left"},  {3, u"Right", u"X3:Right"},
        {4, u"Start", u"X3:Start"},   {5, u"Select", u"X3:Back"}, {6, u"L3", u"X3:?"},       {7, u"R3", u"X3:?"},
        {8, u"L", u"X3:L"},           {9, u"R", u"X3:R"},         {10, u"-", u"X3:?"},       {11, u"-", u"X3:?"},
        {12, u"A", u"X3:A"},          {13, u"B", u"X3:B"},        {14, u"X", u"X3:X"},       {15, u"Y", u"X3:Y"},
    };
    for (const auto& b : bits) {
        const shell::ControllerButton code = 1 << b.bit;
        EXPECT_EQ(padControllerText(2, code), b.pad) << b.bit;
        EXPECT_EQ(hotkeyControllerText(3, code), b.hotkey) << b.bit;
    }
}

// Joystick buttons count from 1; the hat's four codes name their directions.
TEST(BindingTables, JoystickButtonsAndHatDirectionsByName) {
    const struct {
        shell::ControllerButton code;
        const char16_t* pad;
        const char16_t* hotkey;  // on joystick id 2 (device 7)
    } codes[] = {
        {0x10000, u"B1", u"J3:B1"},     {0x10001, u"B2", u"J3:B2"},       {0x10009, u"B10", u"J3:B10"},
        {0x1001F, u"B32", u"J3:B32"},   {0x10100, u"Up", u"J3:Up"},       {0x10101, u"Right", u"J3:Right"},
        {0x10102, u"Down", u"J3:Down"}, {0x10103, u"Left", u"J3:Left"},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(padControllerText(7, c.code), c.pad) << c.code;
        EXPECT_EQ(hotkeyControllerText(7, c.code), c.hotkey) << c.code;
    }
}

// Buttons pressed at one look: the d-pad up, down, left, right, then Start,
// Back, A, B, X, Y, the left and right shoulders, the left and right stick
// clicks. With every button from one place in that order on pressed at
// once (and the two bits no capture takes), the capture takes that place's.
TEST(BindingTables, ACaptureTakesXInputButtonsInItsOrder) {
    const std::uint16_t order[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x1000,
                                   0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0040, 0x0080};
    for (std::size_t place = 0; place < std::size(order); ++place) {
        std::uint16_t pressed = 0x0C00;
        for (std::size_t later = place; later < std::size(order); ++later) pressed |= order[later];
        test::FakeControllers devices;
        devices.press(1, 0);
        ControllerBaseline baseline;
        {
            shell::ControllerSnapshot before(devices);
            baseline.take(before);
        }
        devices.press(1, pressed);
        shell::ControllerSnapshot now(devices);
        const std::optional<CapturedControl> taken = baseline.look(now);
        ASSERT_TRUE(taken.has_value()) << place;
        EXPECT_EQ(taken->device, 2) << place;
        EXPECT_EQ(taken->button, order[place]) << place;
    }
}

}  // namespace
}  // namespace qira::tools
