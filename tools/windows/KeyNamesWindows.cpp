#include "tools/windows/KeyNamesWindows.h"

#include <windows.h>

#include "shell/windows/WideText.h"
#include "tools/KeyNames.h"

namespace qira::tools {

namespace {

class WindowsKeyNameHost final : public KeyNameHost {
public:
    std::uint32_t scanCode(std::uint32_t key) override { return MapVirtualKeyW(key, MAPVK_VK_TO_VSC); }
    std::u16string keyName(std::int32_t keyParameter) override {
        wchar_t name[64] = {};
        const int length = GetKeyNameTextW(keyParameter, name, 64);
        if (length <= 0) return {};
        return shell::toUtf16(std::wstring_view(name, static_cast<std::size_t>(length)));
    }
};

}  // namespace

std::wstring virtualKeyName(std::uint32_t key) {
    WindowsKeyNameHost host;
    return shell::toWide(virtualKeyName(key, host));
}

}  // namespace qira::tools
