// The captures of the input and hotkey settings dialogs, their binding
// texts, key names and the key seam.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shell/Configuration.h"
#include "support/FakeControllers.h"
#include "tools/BindingCapture.h"
#include "tools/BindingText.h"
#include "tools/KeyCaptureSeam.h"
#include "tools/KeyNames.h"

namespace qira::tools {
namespace {

using shell::ControllerSnapshot;
using test::FakeControllers;

class FakeKeyboard final : public KeyboardSource {
public:
    std::set<std::uint32_t> down;
    bool isKeyDown(std::uint32_t key) override { return down.count(key) != 0; }
};

struct InputFixture : ::testing::Test {
    FakeControllers devices;
    FakeKeyboard keyboard;
    InputCapture capture;

    InputFixture() { capture.bindings = shell::defaultPadBindings(0); }
    void begin(std::uint64_t index) {
        ControllerSnapshot look(devices);
        capture.begin(index, keyboard, look);
    }
    bool look(std::uint32_t* key = nullptr) {
        ControllerSnapshot snapshot(devices);
        std::uint32_t taken = 0;
        const bool bound = capture.look(keyboard, snapshot, taken);
        if (key != nullptr) *key = taken;
        return bound;
    }
};

using InputDialogCapture = InputFixture;

TEST_F(InputDialogCapture, AKeyHeldWhenTheCaptureStartsBindsOnlyWhenPressedAgain) {
    keyboard.down = {'K', 1};  // 'K' and the left mouse button that clicked
    begin(shell::kPadA);
    EXPECT_TRUE(capture.capturing);
    EXPECT_FALSE(look());
    keyboard.down = {1};
    EXPECT_FALSE(look());
    keyboard.down = {1, 'K'};
    std::uint32_t key = 0;
    EXPECT_TRUE(look(&key));
    EXPECT_EQ(key, std::uint32_t{'K'});
    EXPECT_FALSE(capture.capturing);
    EXPECT_EQ(capture.bindings.key[shell::kPadA], 'K');
    EXPECT_EQ(capture.bindings.device, shell::kDeviceKeyboard);
}

TEST_F(InputDialogCapture, EscNeverBindsAndCancelsAKeyDownCapture) {
    begin(shell::kPadUp);
    keyboard.down = {kKeyEscape};
    EXPECT_FALSE(look());
    EXPECT_TRUE(capture.capturing);
    keyboard.down = {kKeyEscape, 'Q'};  // the lowest new code wins; Esc is passed over
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.key[shell::kPadUp], 'Q');

    begin(shell::kPadDown);
    EXPECT_EQ(capture.keyDown(300), CaptureKey::Ignored);
    EXPECT_TRUE(capture.capturing);
    EXPECT_EQ(capture.keyDown(kKeyEscape), CaptureKey::Cancelled);
    EXPECT_FALSE(capture.capturing);
    EXPECT_EQ(capture.bindings.key[shell::kPadDown], 40);
    EXPECT_EQ(capture.keyDown('M'), CaptureKey::Ignored);  // no capture running

    begin(shell::kPadDown);
    EXPECT_EQ(capture.keyDown(0x79), CaptureKey::Bound);  // F10, as a system key
    EXPECT_EQ(capture.bindings.key[shell::kPadDown], 0x79);
    begin(shell::kPadDown);
    EXPECT_EQ(capture.keyDown(0x0D), CaptureKey::Bound);  // Enter
    EXPECT_EQ(capture.bindings.key[shell::kPadDown], 0x0D);
}

TEST_F(InputDialogCapture, XInputPrioritiesBetweenPadsAndWithinAPad) {
    struct Case {
        std::uint16_t pad1;
        std::uint16_t pad2;
        shell::InputDevice device;
        shell::ControllerButton button;
    };
    const Case cases[] = {
        {0x1000, 0x0001, 1, 0x1000},  // both pads at one look: the lower user wins
        {0, 0x1000 | 0x0008, 2, 0x0008},  // the d-pad wins over the face buttons
        {0x1000 | 0x0100 | 0x0040, 0, 1, 0x1000},  // A over the shoulder and stick buttons
        {0x0200 | 0x0080, 0, 1, 0x0200},  // a shoulder over a stick click
        {0x0400, 0, 0, 0},  // bits 10 and 11 are never taken
    };
    for (const Case& c : cases) {
        devices.press(0, 0);
        devices.press(1, 0);
        begin(shell::kPadB);
        devices.press(0, c.pad1);
        devices.press(1, c.pad2);
        const bool bound = look();
        EXPECT_EQ(bound, c.device != 0) << c.pad1 << " " << c.pad2;
        if (bound) {
            EXPECT_EQ(capture.bindings.device, c.device);
            EXPECT_EQ(capture.bindings.pad[shell::kPadB], c.button);
        }
    }
}

TEST_F(InputDialogCapture, AControllerInputHeldAtTheStartBindsOnlyAfterItsRelease) {
    devices.press(0, 0x1000);
    devices.stick(4, 1u << 2);
    begin(shell::kPadC);
    EXPECT_FALSE(look());
    devices.press(0, 0);
    devices.stick(4, 0);
    EXPECT_FALSE(look());
    devices.stick(4, 1u << 2);
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.device, 9);
    EXPECT_EQ(capture.bindings.pad[shell::kPadC], 0x10002);
}

TEST_F(InputDialogCapture, AHatRestingPressedBindsOnlyWhenItTurnsToAnotherDirection) {
    devices.stick(0, 0, 0);  // up
    begin(shell::kPadUp);
    EXPECT_FALSE(look());
    devices.stick(0, 0, 4'500);  // the diagonal reads as right
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.pad[shell::kPadUp], shell::kPovRight);
    devices.stick(0, 0, shell::kPovCentred);
    begin(shell::kPadUp);
    devices.stick(0, 0, 27'000);
    devices.stick(1, 1u << 3);
    EXPECT_TRUE(look());  // joystick 0's hat comes before joystick 1's button
    EXPECT_EQ(capture.bindings.device, 5);
    EXPECT_EQ(capture.bindings.pad[shell::kPadUp], shell::kPovLeft);
}

TEST_F(InputDialogCapture, AJoystickInputSwitchesThePlayersDeviceForAllButtons) {
    capture.bindings.device = 1;  // XInput user 0
    devices.stick(2, 0);
    begin(shell::kPadUp);
    devices.stick(2, 1u << 0);
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.device, 7);
    EXPECT_EQ(padControllerText(7, capture.bindings.pad[shell::kPadUp]), u"B1");
    // The other buttons keep their XInput codes, which a joystick cannot press.
    EXPECT_EQ(capture.bindings.pad[shell::kPadDown], 0x0002);
    EXPECT_EQ(padControllerText(7, capture.bindings.pad[shell::kPadDown]), u"-");
}

TEST_F(InputDialogCapture, WithoutXInputOnlyKeysAndJoysticksAreLookedAt) {
    devices.xinputLoaded = false;
    begin(shell::kPadZ);
    devices.press(0, 0x0001);
    EXPECT_FALSE(look());
    EXPECT_EQ(devices.padReads[0], 0);
}

struct HotkeyFixture : ::testing::Test {
    FakeControllers devices;
    HotkeyCapture capture;
    HotkeyFixture() { capture.bindings = shell::defaultHotkeyBindings(); }
    void begin(shell::HotkeyAction action) {
        ControllerSnapshot look(devices);
        capture.begin(static_cast<std::uint64_t>(action), look);
    }
    bool look() {
        ControllerSnapshot snapshot(devices);
        return capture.look(snapshot);
    }
};

using HotkeyDialogCapture = HotkeyFixture;

TEST_F(HotkeyDialogCapture, AKeyInUseSwapsWithTheCapturedActionsPreviousKey) {
    begin(shell::kHotkeySaveState);
    EXPECT_EQ(capture.keyDown(0x75), CaptureKey::Bound);  // F6, held by Cycle save-state slot
    EXPECT_EQ(capture.bindings.key[shell::kHotkeySaveState], 0x75);
    EXPECT_EQ(capture.bindings.key[shell::kHotkeyCycleStateSlot], 0x74);  // F5
    EXPECT_TRUE(shell::validateHotkeyBindings(capture.bindings));

    begin(shell::kHotkeyLoadState);
    EXPECT_EQ(capture.keyDown(0x79), CaptureKey::Bound);  // F10, Stop recording's
    EXPECT_EQ(capture.bindings.key[shell::kHotkeyRecordingStop], 0x76);
    begin(shell::kHotkeyScreenshot);
    EXPECT_EQ(capture.keyDown(0x0D), CaptureKey::Bound);  // Enter, unused
    EXPECT_EQ(capture.bindings.key[shell::kHotkeyScreenshot], 0x0D);
    EXPECT_TRUE(shell::validateHotkeyBindings(capture.bindings));
}

TEST_F(HotkeyDialogCapture, DeleteClearsBothInputsAndEscChangesNothing) {
    capture.bindings.padDevice[shell::kHotkeyFpsToggle] = 5;
    capture.bindings.padButton[shell::kHotkeyFpsToggle] = 0x10003;
    begin(shell::kHotkeyFpsToggle);
    const shell::HotkeyBindings before = capture.bindings;
    EXPECT_EQ(capture.keyDown(kKeyEscape), CaptureKey::Cancelled);
    EXPECT_EQ(capture.bindings, before);
    begin(shell::kHotkeyFpsToggle);
    EXPECT_EQ(capture.keyDown(300), CaptureKey::Ignored);
    EXPECT_EQ(capture.keyDown(kKeyDelete), CaptureKey::Cleared);
    EXPECT_EQ(capture.bindings.key[shell::kHotkeyFpsToggle], 0);
    EXPECT_EQ(capture.bindings.padDevice[shell::kHotkeyFpsToggle], 0);
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeyFpsToggle], 0);
    EXPECT_EQ(hotkeyControllerText(0, 0), u"\u2014");
}

TEST_F(HotkeyDialogCapture, AControllerInputInUseMovesItsOwnerToThePreviousInput) {
    capture.bindings.padDevice[shell::kHotkeySaveState] = 2;
    capture.bindings.padButton[shell::kHotkeySaveState] = 0x1000;
    devices.press(1, 0x1000);  // held when the capture starts
    begin(shell::kHotkeyLoadState);
    EXPECT_FALSE(look());
    devices.press(1, 0);
    EXPECT_FALSE(look());
    devices.press(1, 0x1000);
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.padDevice[shell::kHotkeyLoadState], 2);
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeyLoadState], 0x1000);
    // Load state had no controller input: Save state now has none either.
    EXPECT_EQ(capture.bindings.padDevice[shell::kHotkeySaveState], 0);
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeySaveState], 0);

    begin(shell::kHotkeySaveState);
    devices.stick(0, 0, 0);
    EXPECT_TRUE(look());
    EXPECT_EQ(capture.bindings.padDevice[shell::kHotkeySaveState], 5);
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeySaveState], shell::kPovUp);
    begin(shell::kHotkeyLoadState);
    devices.stick(0, 0, 9'000);
    EXPECT_TRUE(look());
    begin(shell::kHotkeySaveState);
    devices.stick(0, 0, 18'000);
    EXPECT_TRUE(look());
    devices.stick(0, 0, shell::kPovCentred);
    begin(shell::kHotkeyLoadState);
    devices.stick(0, 0, 18'000);
    EXPECT_TRUE(look());
    // The two swap: Save state gets Load state's hat right.
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeyLoadState], shell::kPovDown);
    EXPECT_EQ(capture.bindings.padButton[shell::kHotkeySaveState], shell::kPovRight);
    EXPECT_TRUE(shell::validateHotkeyBindings(capture.bindings));
}

TEST_F(HotkeyDialogCapture, DefaultsRestoreTheKeysAndEndTheCapture) {
    capture.bindings.key = {1, 2, 3, 4, 5, 6, 7, 9, 10};
    capture.bindings.padDevice.fill(5);
    capture.bindings.padButton = {0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x10007, 0x10008};
    begin(shell::kHotkeyFullSpeed);
    capture.restoreDefaults();
    EXPECT_FALSE(capture.capturing);
    const shell::HotkeyBindings expected{{0x74, 0x76, 0x75, 0x77, 0x78, 0x79, 0x7B, 0x08, 187}, {}, {}};
    EXPECT_EQ(capture.bindings, expected);
}

TEST(BindingText, EachDialogNamesTheControllerInputsItsOwnWay) {
    struct Case {
        shell::InputDevice device;
        shell::ControllerButton code;
        const char16_t* pad;
        const char16_t* hotkey;
    };
    const Case cases[] = {
        {0, 0x0001, u"\u2014", u"\u2014"},
        {1, 0, u"-", u"\u2014"},
        {1, 0x0001, u"Up", u"X1:Up"},
        {3, 0x0100, u"L", u"X3:L"},
        {2, 0x0020, u"Select", u"X2:Back"},
        {2, 0x0040, u"L3", u"X2:?"},
        {2, 0x0080, u"R3", u"X2:?"},
        {4, 0x0400, u"-", u"X4:?"},
        {4, 0x0003, u"-", u"X4:?"},
        {4, 0x8000, u"Y", u"X4:Y"},
        {4, 0x10000, u"-", u"X4:?"},
        {5, 0x10003, u"B4", u"J1:B4"},
        {20, 0x1001F, u"B32", u"J16:B32"},
        {6, shell::kPovLeft, u"Left", u"J2:Left"},
        {6, 0x0001, u"-", u"J2:?"},
        {6, 0x10104, u"-", u"J2:?"},
        {21, 0x10000, u"\u2014", u"J17:B1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(padControllerText(c.device, c.code), c.pad) << c.device << " " << c.code;
        EXPECT_EQ(hotkeyControllerText(c.device, c.code), c.hotkey) << c.device << " " << c.code;
    }
    EXPECT_EQ(decimalText(-1234), u"-1234");
    EXPECT_EQ(decimalText(0), u"0");
}

class FakeKeyNames final : public KeyNameHost {
public:
    std::map<std::int32_t, std::u16string> names;
    std::int32_t lastParameter = -1;
    std::uint32_t scanCode(std::uint32_t key) override { return key == 0x91 ? 0 : (key * 7) & 0xFF; }
    std::u16string keyName(std::int32_t parameter) override {
        lastParameter = parameter;
        auto found = names.find(parameter);
        return found == names.end() ? std::u16string() : found->second;
    }
};

TEST(VirtualKeyName, NamesComeFromTheLayoutWithTheExtendedFlagForNavigationKeys) {
    FakeKeyNames host;
    EXPECT_EQ(virtualKeyName(0, host), u"\u2014");
    EXPECT_EQ(virtualKeyName(256, host), u"\u2014");
    EXPECT_EQ(virtualKeyName(187, host), u"+");
    EXPECT_EQ(host.lastParameter, -1);  // neither asks the layout

    // Page Up, Page Down, End, Home, the four arrows, Insert and Delete.
    const std::set<std::uint32_t> extendedKeys{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E};
    for (std::uint32_t key = 1; key <= 255; ++key) {
        const bool extended = extendedKeys.count(key) != 0;
        const std::int32_t parameter = keyNameParameter(key, (key * 7) & 0xFF);
        EXPECT_EQ((parameter >> 24) & 1, extended ? 1 : 0) << key;
        EXPECT_EQ((parameter >> 16) & 0xFF, static_cast<std::int32_t>((key * 7) & 0xFF)) << key;
        EXPECT_EQ(parameter & 0xFFFF, 0) << key;
    }

    host.names[keyNameParameter(0x79, (0x79 * 7) & 0xFF)] = u"F10";
    host.names[keyNameParameter(0x2E, (0x2E * 7) & 0xFF)] = u"Delete";
    EXPECT_EQ(virtualKeyName(0x79, host), u"F10");
    EXPECT_EQ(virtualKeyName(0x2E, host), u"Delete");
    EXPECT_EQ(virtualKeyName(0x91, host), u"VK 145");  // no scan code, no name
    EXPECT_EQ(virtualKeyName(255, host), u"VK 255");
}

TEST(KeyCaptureSeam, WhileArmedEveryKeyGoesToTheDialogAndTheCapturedKeyEndsQuietly) {
    KeyCaptureSeam seam;
    EXPECT_EQ(seam.route(SeamMessage::DialogCode, 0x0D), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::KeyDown, 0x0D), SeamAction::Default);
    seam.arm();
    for (std::uint32_t key : {0x0Du, 0x1Bu, 0x09u, 0x79u, 0x26u}) {
        EXPECT_EQ(seam.route(SeamMessage::DialogCode, key), SeamAction::WantAllKeys) << key;
    }
    EXPECT_EQ(seam.route(SeamMessage::KeyDown, 0x0D), SeamAction::Forward);  // Enter reaches the capture
    seam.disarm();  // the dialog took it
    EXPECT_EQ(seam.route(SeamMessage::Character, 0x0D), SeamAction::Swallow);
    EXPECT_EQ(seam.route(SeamMessage::DialogCode, 0x0D), SeamAction::WantAllKeys);
    EXPECT_EQ(seam.route(SeamMessage::KeyDown, 0x0D), SeamAction::Swallow);  // its auto-repeat
    EXPECT_EQ(seam.route(SeamMessage::DialogCode, 0x1B), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::KeyUp, 0x0D), SeamAction::Swallow);
    // Released: Enter is the dialog's own again (it presses Save).
    EXPECT_EQ(seam.route(SeamMessage::DialogCode, 0x0D), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::KeyDown, 0x0D), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::Character, 0x0D), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::KeyUp, 0x0D), SeamAction::Default);
}

TEST(KeyCaptureSeam, AKeyTakenByLookingAtTheKeyboardHasItsLaterMessagesSwallowed) {
    KeyCaptureSeam seam;
    seam.arm();
    EXPECT_EQ(seam.route(SeamMessage::KeyUp, 0x20), SeamAction::Swallow);  // releases during a capture do nothing
    seam.disarm();
    seam.holdUntilReleased(0x79);  // F10 seen by the timer before its message came
    EXPECT_EQ(seam.route(SeamMessage::KeyDown, 0x79), SeamAction::Swallow);
    EXPECT_EQ(seam.route(SeamMessage::KeyUp, 0x79), SeamAction::Swallow);
    EXPECT_EQ(seam.route(SeamMessage::KeyUp, 0x79), SeamAction::Default);
    EXPECT_EQ(seam.route(SeamMessage::Other, 0), SeamAction::Default);
}

}  // namespace
}  // namespace qira::tools
