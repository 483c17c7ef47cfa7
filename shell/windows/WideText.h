#pragma once
// UTF-16 text between the platform-free code (char16_t) and Win32 (wchar_t,
// 16 bits on Windows).

#include <string>
#include <string_view>

namespace qira::shell {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

inline const wchar_t* asWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline const char16_t* asUtf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline std::wstring toWide(std::u16string_view text) { return {asWide(text.data()), text.size()}; }
inline std::u16string toUtf16(std::wstring_view text) { return {asUtf16(text.data()), text.size()}; }

}  // namespace qira::shell
