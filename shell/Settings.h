#pragma once
// The settings record that Zorv.ini holds, with its enumerations and the
// pad and hotkey bindings.

#include <array>
#include <cstdint>
#include <string>

namespace qira::shell {

enum UiLanguage : std::int32_t {
    kLanguageTraditionalChinese = 0,
    kLanguageEnglish = 1,
    kLanguageJapanese = 2,
    kLanguageFrench = 3,
    kLanguageSpanish = 4,
    kLanguageSimplifiedChinese = 5,
};
inline constexpr int kLanguageCount = 6;

enum VideoFilter : std::int32_t {
    kFilterNearest = 0,
    kFilterBilinear = 1,
    kFilterScanline25 = 2,
    kFilterScanline50 = 3,
    kFilterScanline75 = 4,
    kFilterCrtLite = 5,
    kFilterCrtFull = 6,
    kFilterHq2x = 7,
    kFilterXbrz = 8,
    kFilterNtsc = 9,
    kFilterComposite = 10,
};
inline constexpr int kVideoFilterCount = 11;

enum RecordingFormat : std::int32_t {
    kRecordingMp4 = 0,
    kRecordingAvi = 1,
};

enum HotkeyAction : std::int32_t {
    kHotkeySaveState = 0,
    kHotkeyLoadState = 1,
    kHotkeyCycleStateSlot = 2,
    kHotkeyScreenshot = 3,
    kHotkeyRecordingStart = 4,
    kHotkeyRecordingStop = 5,
    kHotkeyFpsToggle = 6,
    kHotkeyFullSpeed = 7,
    kHotkeyLockAllCheats = 8,
};
inline constexpr int kHotkeyCount = 9;

// 0 keyboard only; 1-4 the XInput controller of user index 0-3; 5-20 the
// joystick of id 0-15.
using InputDevice = std::int32_t;
inline constexpr InputDevice kDeviceKeyboard = 0;
inline constexpr InputDevice kDeviceFirstXInput = 1;
inline constexpr InputDevice kDeviceLastXInput = 4;
inline constexpr InputDevice kDeviceFirstJoystick = 5;
inline constexpr InputDevice kDeviceLastJoystick = 20;

// 0 unbound; for XInput one bit of the button word (bits 0-9 and 12-15);
// for a joystick 0x10000 + n for button n (0-31), or 0x10100-0x10103 for the
// hat pointing up, right, down, left.
using ControllerButton = std::int32_t;
inline constexpr ControllerButton kJoystickButtonBase = 0x10000;
inline constexpr ControllerButton kPovUp = 0x10100;
inline constexpr ControllerButton kPovRight = 0x10101;
inline constexpr ControllerButton kPovDown = 0x10102;
inline constexpr ControllerButton kPovLeft = 0x10103;

// True for exactly the values a ControllerButton may hold (0 included).
constexpr bool isValidControllerButton(std::int64_t value) {
    if (value == 0) return true;
    if (value >= 0x0001 && value <= 0x8000 && (value & (value - 1)) == 0) {
        return value <= 0x0200 || value >= 0x1000;
    }
    if (value >= kJoystickButtonBase && value <= kJoystickButtonBase + 31) return true;
    return value >= kPovUp && value <= kPovLeft;
}

// The twelve buttons of a console pad, in binding order.
enum PadButton : std::int32_t {
    kPadUp = 0,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadStart,
    kPadSelect,
    kPadA,
    kPadB,
    kPadC,
    kPadX,
    kPadY,
    kPadZ,
};
inline constexpr int kPadButtonCount = 12;

// The bit of each PadButton in the active-low pad word; the low four bits
// of a pad word are always 1.
inline constexpr std::array<std::uint16_t, kPadButtonCount> kPadButtonMasks{
    0x0800, 0x0400, 0x0200, 0x0100, 0x2000, 0x1000, 0x8000, 0x4000, 0x0080, 0x0040, 0x0020, 0x0010};

struct PadBindings {
    InputDevice device = kDeviceKeyboard;
    std::array<std::int32_t, kPadButtonCount> key{};        // virtual-key codes, 0 = unbound
    std::array<ControllerButton, kPadButtonCount> pad{};    // controller buttons
    bool operator==(const PadBindings&) const = default;
};

struct HotkeyBindings {
    std::array<std::int32_t, kHotkeyCount> key{};           // virtual-key codes, 0 = none
    std::array<InputDevice, kHotkeyCount> padDevice{};      // 1-20, or 0 = no controller hotkey
    std::array<ControllerButton, kHotkeyCount> padButton{};
    bool operator==(const HotkeyBindings&) const = default;
};

PadBindings defaultPadBindings(int player);  // player 0 or 1
HotkeyBindings defaultHotkeyBindings();

struct Settings {
    std::int32_t integerScale = 2;
    bool fullscreen = false;
    bool displayFourThree = true;
    bool motionSmoothing = false;
    bool presentationTrace = false;
    bool fullSpeedMute = false;
    bool hideOperationMessages = false;
    bool cheat = false;
    std::int32_t videoFilter = kFilterNearest;
    std::int32_t crtFullBrightness = 100;
    std::int32_t recordingFormat = kRecordingMp4;
    std::int32_t language = kLanguageEnglish;
    std::u16string lastRomDirectory;
    PadBindings p1 = defaultPadBindings(0);
    PadBindings p2 = defaultPadBindings(1);
    HotkeyBindings hotkeys = defaultHotkeyBindings();
    bool operator==(const Settings&) const = default;
};

// The defaults, with the language given (the start-up picks it from the
// user's locale).
Settings defaultSettings(std::int32_t language);

}  // namespace qira::shell
