// Pad words from the keyboard and the controllers, the controller hotkeys on
// their edges, one reading of each device per look, and the cheat unlock.

#include <gtest/gtest.h>

#include <iterator>

#include "shell/ControllerInput.h"
#include "support/FakeControllers.h"

namespace qira::shell {
namespace {

using test::FakeControllers;

constexpr std::uint16_t kIdle = 0xFFFF;

std::uint16_t held(std::initializer_list<PadButton> buttons) {
    std::uint16_t word = kIdle;
    for (PadButton b : buttons) word &= static_cast<std::uint16_t>(~kPadButtonMasks[static_cast<std::size_t>(b)]);
    return word;
}

struct PadFixture : ::testing::Test {
    FakeControllers devices;
    std::array<std::uint8_t, 256> keys{};
    HotkeyBindings hotkeys = defaultHotkeyBindings();

    std::uint16_t word(const PadBindings& bindings) {
        ControllerSnapshot look(devices);
        return computePadWord(keys, look, bindings, hotkeys);
    }
};

PadBindings onDevice(InputDevice device) {
    PadBindings b = defaultPadBindings(0);
    b.device = device;
    return b;
}

PadBindings joystickHat(InputDevice device) {
    PadBindings b = onDevice(device);
    b.pad = {kPovUp, kPovDown, kPovLeft, kPovRight, 0x10000 + 9, 0x10000 + 8, 0x10000, 0x10001, 0x10002, 0x10003,
             0x10004, 0x10005};
    return b;
}

using PadWord = PadFixture;

TEST_F(PadWord, KeyboardKeysPressTheirButtonsForEveryPlayerBoundToThem) {
    EXPECT_EQ(word(defaultPadBindings(0)), kIdle);
    keys[38] = 1;  // up arrow: player 1's up
    keys[90] = 1;  // Z: player 1's a
    EXPECT_EQ(word(defaultPadBindings(0)), held({kPadUp, kPadA}));
    EXPECT_EQ(word(defaultPadBindings(0)) & 0x000F, 0x000F);

    PadBindings p2 = defaultPadBindings(1);
    p2.key[kPadStart] = 38;  // the same key for both players presses both
    EXPECT_EQ(word(p2), held({kPadStart}));

    PadBindings odd = defaultPadBindings(0);
    odd.key = {0, 256, -1, 1000, 0, 0, 0, 0, 0, 0, 0, 0};
    keys[0] = 1;
    EXPECT_EQ(word(odd), kIdle);  // code 0 and codes outside 1-255 never read as held
}

// Each button alone, through player 1's default key and the default XInput
// button of both players: the word with that button's bit cleared.
TEST_F(PadWord, EachButtonClearsItsOwnBit) {
    struct Case {
        const char* button;
        std::int32_t key;             // player 1's default key
        std::uint16_t xinputButton;   // the default controller button
        std::uint16_t word;
    };
    const Case cases[] = {
        {"up", 38, 0x0001, 0xF7FF},     {"down", 40, 0x0002, 0xFBFF},  {"left", 37, 0x0004, 0xFDFF},
        {"right", 39, 0x0008, 0xFEFF},  {"start", 49, 0x0010, 0xDFFF}, {"select", 53, 0x0020, 0xEFFF},
        {"a", 90, 0x1000, 0x7FFF},      {"b", 88, 0x2000, 0xBFFF},     {"c", 65, 0x4000, 0xFF7F},
        {"x", 83, 0x8000, 0xFFBF},      {"y", 81, 0x0100, 0xFFDF},     {"z", 87, 0x0200, 0xFFEF},
    };
    for (const Case& c : cases) {
        keys.fill(0);
        keys[static_cast<std::size_t>(c.key)] = 1;
        EXPECT_EQ(word(defaultPadBindings(0)), c.word) << c.button;
        keys.fill(0);
        devices.press(0, c.xinputButton);
        EXPECT_EQ(word(onDevice(1)), c.word) << c.button;
        PadBindings p2 = defaultPadBindings(1);
        p2.device = 1;
        EXPECT_EQ(word(p2), c.word) << c.button;
        devices.press(0, 0);
    }
}

TEST_F(PadWord, XInputPressesBoundBitsAndNeverTheDeviceHotkeysOrTheUnusableBits) {
    PadBindings p = onDevice(2);  // user 1
    devices.press(1, 0x0001 | 0x1000 | 0x0020);  // d-pad up, A, Back
    EXPECT_EQ(word(p), held({kPadUp, kPadA, kPadSelect}));

    hotkeys.padDevice[kHotkeySaveState] = 2;
    hotkeys.padButton[kHotkeySaveState] = 0x1000;  // A saves the state on this pad
    EXPECT_EQ(word(p), held({kPadUp, kPadSelect}));
    PadBindings other = onDevice(3);  // a hotkey on another pad masks nothing here
    devices.press(2, 0x1000);
    EXPECT_EQ(word(other), held({kPadA}));

    PadBindings unusable = onDevice(2);
    unusable.pad = {0x0400, 0x0800, 0x0003, 0x10000, 0, 0, 0, 0, 0, 0, 0, 0};
    devices.press(1, 0xFFFF);
    EXPECT_EQ(word(unusable), kIdle);
}

TEST_F(PadWord, AControllerThatCannotBeReadGivesTheKeyboardWordAlone) {
    keys[39] = 1;
    PadBindings p = onDevice(3);  // no pad connected on user 2
    EXPECT_EQ(word(p), held({kPadRight}));
    devices.press(2, 0x0001);
    devices.xinputLoaded = false;  // no XInput library
    EXPECT_EQ(word(p), held({kPadRight}));
    PadBindings stick = joystickHat(5);  // joystick 0 not connected
    EXPECT_EQ(word(stick), held({kPadRight}));
    EXPECT_EQ(word(onDevice(21)), held({kPadRight}));
    EXPECT_EQ(word(onDevice(-1)), held({kPadRight}));
}

TEST_F(PadWord, JoystickButtonsPressAndDeviceHotkeyButtonsDoNot) {
    PadBindings p = joystickHat(20);  // joystick 15
    devices.stick(15, (1u << 0) | (1u << 9) | (1u << 31));
    EXPECT_EQ(word(p), held({kPadA, kPadStart}));
    hotkeys.padDevice[kHotkeyFpsToggle] = 20;
    hotkeys.padButton[kHotkeyFpsToggle] = 0x10000;
    EXPECT_EQ(word(p), held({kPadStart}));
}

TEST_F(PadWord, TheHatPressesItsQuarterWithBothBoundsSoDiagonalsPressTwoDirections) {
    struct Case {
        std::uint32_t pov;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0, held({kPadUp})},
        {4'499, held({kPadUp})},
        {4'500, held({kPadUp, kPadRight})},
        {4'501, held({kPadRight})},
        {9'000, held({kPadRight})},
        {13'500, held({kPadRight, kPadDown})},
        {18'000, held({kPadDown})},
        {22'500, held({kPadDown, kPadLeft})},
        {27'000, held({kPadLeft})},
        {31'500, held({kPadLeft, kPadUp})},
        {35'999, held({kPadUp})},
        {36'000, kIdle},
        {kPovCentred, kIdle},
    };
    const PadBindings p = joystickHat(6);
    for (const Case& c : cases) {
        devices.stick(1, 0, c.pov);
        EXPECT_EQ(word(p), c.expected) << c.pov;
    }
}

// A hat hotkey and the pad word use the same quarters: wherever the hotkey
// keeps its direction from the pad word, the hotkey fires, and wherever it
// does not fire, the pad word sees the hat untouched.
TEST_F(PadWord, AHatHotkeyIsNeverBothMaskedAndUnfired) {
    const std::uint32_t povs[] = {0, 2'000, 4'500, 9'000, 13'500, 18'000, 22'500, 27'000, 31'500, 35'999, kPovCentred};
    const PadBindings p = joystickHat(5);
    for (std::uint32_t direction = 0; direction < 4; ++direction) {
        for (const std::uint32_t pov : povs) {
            hotkeys = defaultHotkeyBindings();
            devices.stick(0, 0, pov);
            const std::uint16_t untouched = word(p);
            hotkeys.padDevice[kHotkeyScreenshot] = 5;
            hotkeys.padButton[kHotkeyScreenshot] = kPovUp + static_cast<ControllerButton>(direction);
            std::array<std::uint8_t, kHotkeyCount> edges{};
            ControllerSnapshot look(devices);
            const bool fired = pollControllerHotkeyEdges(look, hotkeys, edges) != 0;
            const std::uint16_t masked = computePadWord(keys, look, p, hotkeys);
            EXPECT_EQ(fired, povPresses(pov, direction)) << direction << " at " << pov;
            // Fired: the hat reads as centred; not fired: the word is as without the hotkey.
            EXPECT_EQ(masked, fired ? kIdle : untouched) << direction << " at " << pov;
        }
    }
    // At 4,500 a hotkey on up fires, and the pad word sees neither up nor right.
    hotkeys.padDevice[kHotkeyScreenshot] = 5;
    hotkeys.padButton[kHotkeyScreenshot] = kPovUp;
    devices.stick(0, 0, 4'500);
    std::array<std::uint8_t, kHotkeyCount> edges{};
    ControllerSnapshot look(devices);
    EXPECT_EQ(pollControllerHotkeyEdges(look, hotkeys, edges), 1u << kHotkeyScreenshot);
    EXPECT_EQ(computePadWord(keys, look, p, hotkeys), kIdle);
}

TEST(PovDirection, ACaptureTakesOneDirectionPerReading) {
    EXPECT_EQ(povDirection(0), kPovDirectionUp);
    EXPECT_EQ(povDirection(4'499), kPovDirectionUp);
    EXPECT_EQ(povDirection(4'500), kPovDirectionRight);
    EXPECT_EQ(povDirection(13'500), kPovDirectionDown);
    EXPECT_EQ(povDirection(22'500), kPovDirectionLeft);
    EXPECT_EQ(povDirection(31'499), kPovDirectionLeft);
    EXPECT_EQ(povDirection(31'500), kPovDirectionUp);
    EXPECT_EQ(povDirection(35'999), kPovDirectionUp);
    EXPECT_EQ(povDirection(36'000), kPovDirectionNone);
    EXPECT_EQ(povDirection(kPovCentred), kPovDirectionNone);
}

TEST(ControllerSnapshot, EachDeviceIsReadOnceForBothPlayersAndTheHotkeys) {
    FakeControllers devices;
    devices.press(0, 0x0001);
    devices.stick(3, 1, 9'000);
    std::array<std::uint8_t, 256> keys{};
    HotkeyBindings hotkeys = defaultHotkeyBindings();
    hotkeys.padDevice = {1, 1, 8, 8, 0, 0, 0, 0, 0};
    hotkeys.padButton = {0x0010, 0x0020, 0x10001, kPovLeft, 0, 0, 0, 0, 0};
    PadBindings p1 = onDevice(1);
    PadBindings p2 = joystickHat(8);
    std::array<std::uint8_t, kHotkeyCount> edges{};

    ControllerSnapshot look(devices);
    pollControllerHotkeyEdges(look, hotkeys, edges);
    computePadWord(keys, look, p1, hotkeys);
    computePadWord(keys, look, p2, hotkeys);
    computePadWord(keys, look, p1, hotkeys);  // the cheat watch reads player 1 again
    EXPECT_EQ(devices.padReads[0], 1);
    EXPECT_EQ(devices.stickReads[3], 1);
    // Devices nobody uses are not read at all.
    EXPECT_EQ(devices.padReads[1] + devices.padReads[2] + devices.padReads[3], 0);
    EXPECT_EQ(devices.stickReads[0], 0);

    ControllerSnapshot next(devices);  // the next message or tick reads again
    computePadWord(keys, next, p1, hotkeys);
    EXPECT_EQ(devices.padReads[0], 2);
}

TEST(ControllerHotkeys, AHeldInputFiresOnceAndAgainOnlyAfterATickSawItReleased) {
    FakeControllers devices;
    HotkeyBindings hotkeys = defaultHotkeyBindings();
    hotkeys.padDevice[kHotkeyFullSpeed] = 4;  // user 3
    hotkeys.padButton[kHotkeyFullSpeed] = 0x8000;
    hotkeys.padDevice[kHotkeySaveState] = 7;  // joystick 2, button 5
    hotkeys.padButton[kHotkeySaveState] = 0x10005;
    std::array<std::uint8_t, kHotkeyCount> edges{};
    auto tick = [&] {
        ControllerSnapshot look(devices);
        return pollControllerHotkeyEdges(look, hotkeys, edges);
    };
    devices.press(3, 0x8000);
    devices.stick(2, 1u << 5);
    EXPECT_EQ(tick(), (1u << kHotkeyFullSpeed) | (1u << kHotkeySaveState));
    EXPECT_EQ(edges[kHotkeyFullSpeed], 1);
    EXPECT_EQ(tick(), 0u);
    devices.press(3, 0);
    EXPECT_EQ(tick(), 0u);
    EXPECT_EQ(edges[kHotkeyFullSpeed], 0);
    devices.press(3, 0x8000);
    EXPECT_EQ(tick(), 1u << kHotkeyFullSpeed);

    // Whatever cannot be held clears its edge: no XInput library, a joystick
    // that cannot be read, an unbound hotkey.
    devices.xinputLoaded = false;
    devices.sticks[2].connected = false;
    tick();
    EXPECT_EQ(edges[kHotkeyFullSpeed], 0);
    EXPECT_EQ(edges[kHotkeySaveState], 0);
    edges.fill(1);
    tick();
    EXPECT_EQ(edges, (std::array<std::uint8_t, kHotkeyCount>{}));
}

TEST(ControllerHotkeys, UnknownDevicesAndCodesNeverFire) {
    FakeControllers devices;
    devices.stick(0, 0xFFFFFFFF, 0);
    devices.press(0, 0xFFFF);
    HotkeyBindings hotkeys = defaultHotkeyBindings();
    hotkeys.padDevice = {0, 21, 5, 5, 1, 0, 0, 0, 0};
    hotkeys.padButton = {0x0001, 0x0001, 0x0001, 0x10104, 0x10000, 0, 0, 0, 0};
    std::array<std::uint8_t, kHotkeyCount> edges{};
    ControllerSnapshot look(devices);
    EXPECT_EQ(pollControllerHotkeyEdges(look, hotkeys, edges), 0u);
}

TEST(CheatUnlock, TenPressesOfStartAndSelectInOrderSwitchTheFeatureOn) {
    std::uint16_t previous = kIdle;
    std::uint64_t progress = 0;
    auto press = [&](std::uint16_t mask) {
        const bool down = stepCheatUnlockSequence(static_cast<std::uint16_t>(~mask), true, previous, progress);
        const bool up = stepCheatUnlockSequence(kIdle, true, previous, progress);
        EXPECT_FALSE(up);  // releases never count
        return down;
    };
    for (std::size_t i = 0; i + 1 < kCheatUnlockSequence.size(); ++i) {
        EXPECT_FALSE(press(kCheatUnlockSequence[i])) << i;
        EXPECT_EQ(progress, i + 1);
    }
    EXPECT_TRUE(press(kCheatUnlockSequence.back()));
    EXPECT_EQ(progress, 0u);
}

// Start, select, select, start, start, select, start, select, select, start.
TEST(CheatUnlock, TheSequenceIsStartAndSelectInItsOwnOrder) {
    constexpr std::uint16_t kStart = 0xDFFF, kSelect = 0xEFFF;
    const std::uint16_t presses[] = {kStart, kSelect, kSelect, kStart, kStart, kSelect, kStart, kSelect, kSelect, kStart};
    std::uint16_t previous = kIdle;
    std::uint64_t progress = 0;
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        const bool done = stepCheatUnlockSequence(presses[i], true, previous, progress);
        stepCheatUnlockSequence(kIdle, true, previous, progress);
        EXPECT_EQ(done, i + 1 == std::size(presses)) << i;
        EXPECT_EQ(progress, done ? 0u : i + 1) << i;
    }
}

TEST(CheatUnlock, WrongPressesRestartTheSequence) {
    std::uint16_t previous = kIdle;
    std::uint64_t progress = 0;
    auto step = [&](std::uint16_t word, bool watching = true) {
        return stepCheatUnlockSequence(word, watching, previous, progress);
    };
    step(0xDFFF);  // start
    step(kIdle);
    step(0xEFFF);  // select
    step(kIdle);
    EXPECT_EQ(progress, 2u);
    step(0xCFFF);  // start and select in one look: restart
    EXPECT_EQ(progress, 0u);
    step(kIdle);
    step(0xDFFF);
    step(kIdle);
    step(0xF7FF);  // up: a wrong button
    EXPECT_EQ(progress, 0u);
    step(kIdle);
    step(0xDFFF);
    step(kIdle);
    step(0xDFFF);  // start again where select was due: the first step of a new try
    EXPECT_EQ(progress, 1u);
    // Holding start while select goes down: only the new press counts.
    step(0xCFFF);
    EXPECT_EQ(progress, 2u);
    // The low four bits play no part.
    step(0xCFF0);
    EXPECT_EQ(progress, 2u);
    // Not watching (a game was loaded, or the feature is on): remembered only.
    EXPECT_FALSE(step(0xDFFF, false));
    EXPECT_EQ(progress, 0u);
    EXPECT_EQ(previous, 0xDFFF);
    // A progress out of range restarts instead of reading past the sequence.
    progress = 77;
    step(kIdle);
    step(0xDFFF);
    EXPECT_EQ(progress, 1u);
}

}  // namespace
}  // namespace qira::shell
