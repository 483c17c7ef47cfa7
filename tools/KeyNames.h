#pragma once
// The display text of a virtual-key code, as the input and hotkey settings
// dialogs show it.

#include <cstdint>
#include <string>

namespace qira::tools {

// The keyboard layout's names (Windows: MapVirtualKeyW and GetKeyNameTextW).
class KeyNameHost {
public:
    virtual ~KeyNameHost() = default;
    // The scan code of a virtual-key code (0 when it has none).
    virtual std::uint32_t scanCode(std::uint32_t key) = 0;
    // The layout's name for a key-message parameter (scan code in bits
    // 16-23, the extended-key flag in bit 24); empty when it has none.
    virtual std::u16string keyName(std::int32_t keyParameter) = 0;
};

// U+2014 for a code outside 1-255, "+" for VK_OEM_PLUS, else the layout's
// name, or "VK " and the code in decimal when the layout has none.
std::u16string virtualKeyName(std::uint32_t key, KeyNameHost& host);

// The key-message parameter whose name names the key: its scan code in
// bits 16-23, and bit 24 for the extended navigation keys (Page Up to Down,
// Insert, Delete), whose names would otherwise be the keypad's.
std::int32_t keyNameParameter(std::uint32_t key, std::uint32_t scanCode);

}  // namespace qira::tools
