#include "shell/FileStem.h"

#include "media/BinaryFile.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qira::shell {

namespace {

constexpr std::wstring_view kForbidden = L"<>:\"/\\|?*";

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

wchar_t upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool equalsUpper(std::wstring_view text, std::wstring_view upperName) {
    if (text.size() != upperName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upperName[i]) {
            return false;
        }
    }
    return true;
}

// The length of the device name the text starts with (before its first full
// stop and trailing blanks), or 0.
std::size_t reservedLength(std::wstring_view name) {
    std::wstring_view base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.remove_suffix(1);
    }
    static constexpr std::array<std::wstring_view, 4> kPlain{L"CON", L"PRN", L"AUX", L"NUL"};
    for (const std::wstring_view device : kPlain) {
        if (equalsUpper(base, device)) {
            return base.size();
        }
    }
    if (base.size() == 4 && base[3] >= L'1' && base[3] <= L'9' &&
        (equalsUpper(base.substr(0, 3), L"COM") || equalsUpper(base.substr(0, 3), L"LPT"))) {
        return base.size();
    }
    return 0;
}

}  // namespace

bool isReservedDeviceName(const std::wstring& name) {
    return reservedLength(name) != 0;
}

std::wstring sanitizeFileStem(const std::wstring& path, const std::wstring& fallback) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1])) {
        --start;
    }
    const std::wstring_view name = std::wstring_view(path).substr(start);
    std::wstring stem(name);
    if (name != L"." && name != L"..") {
        const std::size_t dot = name.rfind(L'.');
        if (dot != std::wstring_view::npos && dot != 0) {
            stem = name.substr(0, dot);
        }
    }
    if (stem.empty() || stem == L"." || stem == L"..") {
        stem = fallback;
    }
    for (wchar_t& c : stem) {
        if (static_cast<std::uint32_t>(c) < 0x20 || kForbidden.find(c) != std::wstring_view::npos) {
            c = L'_';
        }
    }
    while (!stem.empty() && (stem.back() == L'.' || stem.back() == L' ')) {
        stem.pop_back();
    }
    if (stem.empty()) {
        return L"game";
    }
    if (const std::size_t device = reservedLength(stem); device != 0) {
        stem.insert(device, 1, L'_');
    }
    return stem;
}

std::wstring cheatFilePathFor(const std::wstring& saveFolder, const std::wstring& stem) {
    return state::joinPath(saveFolder, stem + L".cht");
}

}  // namespace qira::shell
