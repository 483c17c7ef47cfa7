#include "tools/KeyNames.h"

#include "tools/BindingText.h"

namespace qira::tools {

namespace {

constexpr std::uint32_t kOemPlus = 187;

bool isExtendedNavigationKey(std::uint32_t key) { return (key >= 0x21 && key <= 0x28) || key == 0x2D || key == 0x2E; }

}  // namespace

std::int32_t keyNameParameter(std::uint32_t key, std::uint32_t scanCode) {
    std::uint32_t parameter = (scanCode & 0xFF) << 16;
    if (isExtendedNavigationKey(key)) parameter |= 1u << 24;
    return static_cast<std::int32_t>(parameter);
}

std::u16string virtualKeyName(std::uint32_t key, KeyNameHost& host) {
    if (key < 1 || key > 255) return u"\u2014";
    if (key == kOemPlus) return u"+";
    std::u16string name = host.keyName(keyNameParameter(key, host.scanCode(key)));
    if (!name.empty()) return name;
    name = u"VK ";
    name += decimalText(key);
    return name;
}

}  // namespace qira::tools
