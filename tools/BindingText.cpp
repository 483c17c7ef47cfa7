#include "tools/BindingText.h"

#include <array>
#include <bit>

namespace qira::tools {

namespace {

using shell::ControllerButton;
using shell::InputDevice;

constexpr const char16_t* kEmDash = u"\u2014";

// The names of the XInput button bits 0-15; null where a dialog gives none.
using XInputNames = std::array<const char16_t*, 16>;
constexpr XInputNames kPadXInputNames{u"Up", u"Down", u"Left", u"Right", u"Start", u"Select", u"L3", u"R3",
                                      u"L",  u"R",    nullptr, nullptr,  u"A",     u"B",      u"X",  u"Y"};
constexpr XInputNames kHotkeyXInputNames{u"Up", u"Down", u"Left", u"Right", u"Start", u"Back", nullptr, nullptr,
                                         u"L",  u"R",    nullptr, nullptr,  u"A",     u"B",    u"X",    u"Y"};
constexpr std::array<const char16_t*, 4> kPovNames{u"Up", u"Right", u"Down", u"Left"};

const char16_t* xinputName(const XInputNames& names, ControllerButton code) {
    if (code <= 0 || code > 0xFFFF || !std::has_single_bit(static_cast<std::uint32_t>(code))) return nullptr;
    return names[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(code)))];
}

// "B1"-"B32" for a joystick button, a direction for a hat code; null else.
std::u16string joystickName(ControllerButton code) {
    if (code >= shell::kJoystickButtonBase && code <= shell::kJoystickButtonBase + 31) {
        std::u16string name = u"B";
        name += decimalText(code - shell::kJoystickButtonBase + 1);
        return name;
    }
    if (code >= shell::kPovUp && code <= shell::kPovLeft) return kPovNames[static_cast<std::size_t>(code - shell::kPovUp)];
    return {};
}

}  // namespace

std::u16string decimalText(std::int64_t value) {
    char16_t digits[24];
    std::size_t start = sizeof digits / sizeof digits[0];
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) magnitude = 0 - magnitude;
    do {
        digits[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--start] = u'-';
    return std::u16string(digits + start, digits + sizeof digits / sizeof digits[0]);
}

std::u16string padControllerText(InputDevice device, ControllerButton code) {
    if (device >= shell::kDeviceFirstXInput && device <= shell::kDeviceLastXInput) {
        const char16_t* name = xinputName(kPadXInputNames, code);
        return name != nullptr ? name : u"-";
    }
    if (device >= shell::kDeviceFirstJoystick && device <= shell::kDeviceLastJoystick) {
        const std::u16string name = joystickName(code);
        return name.empty() ? u"-" : name;
    }
    return kEmDash;
}

std::u16string hotkeyControllerText(InputDevice device, ControllerButton code) {
    if (device == 0 || code == 0) return kEmDash;
    // Appending (rather than adding to a literal) keeps GCC 12's overlap
    // warning quiet.
    std::u16string text;
    if (device >= shell::kDeviceFirstJoystick) {
        const std::u16string name = joystickName(code);
        text += u"J";
        text += decimalText(device - shell::kDeviceFirstJoystick + 1);
        text += u":";
        text += name.empty() ? u"?" : name;
        return text;
    }
    const char16_t* name = xinputName(kHotkeyXInputNames, code);
    text += u"X";
    text += decimalText(device);
    text += u":";
    text += name != nullptr ? name : u"?";
    return text;
}

}  // namespace qira::tools
