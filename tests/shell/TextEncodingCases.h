#pragma once
// Conversion cases that tell a strict UTF-8 / UTF-16 converter from a lax
// one; the native tests hold the converters to the expected results, the
// Windows tests compare them with MultiByteToWideChar and WideCharToMultiByte.

#include <cstdio>
#include <string>
#include <string_view>

namespace qira::test {

struct Utf8Case {
    std::string_view bytes;
    bool ok;
    std::u16string_view text;  // when ok
};

using namespace std::string_view_literals;

inline constexpr Utf8Case kUtf8Cases[] = {
    {""sv, true, u""},
    {"Zorv.ini"sv, true, u"Zorv.ini"},
    {"\x7F"sv, true, u"\x7F"},
    {"\xC2\x80"sv, true, u"\x0080"},
    {"D:\\Jeux\\\xC3\x89t\xC3\xA9"sv, true, u"D:\\Jeux\\\u00C9t\u00E9"},
    {"\xDF\xBF"sv, true, u"\u07FF"},
    {"\xE0\xA0\x80"sv, true, u"\u0800"},
    {"\xE9\x81\x8A\xE6\x88\xB2"sv, true, u"\u904A\u6232"},
    {"\xED\x9F\xBF"sv, true, u"\uD7FF"},
    {"\xEE\x80\x80"sv, true, u"\uE000"},
    {"\xEF\xBF\xBE\xEF\xBF\xBF"sv, true, u"\uFFFE\uFFFF"},
    {"\xF0\x90\x80\x80"sv, true, u"\U00010000"},
    {"\xF0\x9F\x8E\xAE"sv, true, u"\U0001F3AE"},
    {"\xF4\x8F\xBF\xBF"sv, true, u"\U0010FFFF"},
    {"a\0b"sv, false, u""},                      // a zero byte
    {"\0"sv, false, u""},
    {"\x80"sv, false, u""},                      // continuation bytes alone
    {"a\xBF"sv, false, u""},
    {"\xC0\x80"sv, false, u""},                  // overlong forms
    {"\xC1\xBF"sv, false, u""},
    {"\xE0\x80\xAF"sv, false, u""},
    {"\xE0\x9F\xBF"sv, false, u""},
    {"\xF0\x80\x80\xAF"sv, false, u""},
    {"\xF0\x8F\xBF\xBF"sv, false, u""},
    {"\xED\xA0\x80"sv, false, u""},              // encoded surrogates
    {"\xED\xBF\xBF"sv, false, u""},
    {"\xED\xA0\xBD\xED\xB8\x80"sv, false, u""},  // a surrogate pair encoded as two characters
    {"\xF4\x90\x80\x80"sv, false, u""},          // above U+10FFFF
    {"\xF5\x80\x80\x80"sv, false, u""},
    {"\xF8\x88\x80\x80\x80"sv, false, u""},
    {"\xFE"sv, false, u""},
    {"\xFF"sv, false, u""},
    {"\xC3"sv, false, u""},                      // cut short
    {"abc\xE2\x82"sv, false, u""},
    {"\xF0\x9F\x8E"sv, false, u""},
    {"\xC3\x28"sv, false, u""},                  // a continuation byte missing
    {"\xE2\x28\xA1"sv, false, u""},
    {"\xE2\x82\x28"sv, false, u""},
    {"\xF0\x9F\x28\xAE"sv, false, u""},
};

struct Utf16Case {
    std::u16string_view text;
    bool ok;
    std::string_view bytes;  // when ok
};

inline constexpr Utf16Case kUtf16Cases[] = {
    {u"", true, ""sv},
    {u"C:\\ROMs", true, "C:\\ROMs"sv},
    {u"\u00E9\u904A", true, "\xC3\xA9\xE9\x81\x8A"sv},
    {u"\uFFFF", true, "\xEF\xBF\xBF"sv},
    {u"\U0001F3AE", true, "\xF0\x9F\x8E\xAE"sv},
    {u"\U0010FFFF", true, "\xF4\x8F\xBF\xBF"sv},
    {std::u16string_view(u"a\0b", 3), true, "a\0b"sv},  // a zero is a character like any other here
    {u"\xD800", false, ""sv},                            // unpaired surrogates
    {u"\xDC00", false, ""sv},
    {u"a\xD83C", false, ""sv},
    {u"\xD83C" u"a", false, ""sv},
    {u"\xDFAE\xD83C", false, ""sv},
    {u"\xD83C\xD83C\xDFAE", false, ""sv},
};

// Bytes as hexadecimal pairs, for failure messages.
inline std::string hexBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(c));
        text += hex;
    }
    return text;
}

}  // namespace qira::test
