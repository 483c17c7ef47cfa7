// The platform-free UTF-8 / UTF-16 conversions against the system's strict
// ones (MultiByteToWideChar with MB_ERR_INVALID_CHARS, WideCharToMultiByte
// with WC_ERR_INVALID_CHARS): the tricky cases, then every short sequence.
// The one intended difference: a zero byte is refused here and accepted by
// the system.

#include "shell/TextEncoding.h"
#include "shell/windows/WideText.h"

#include "../TextEncodingCases.h"

#include <windows.h>

#include <gtest/gtest.h>


namespace {

using namespace qira::shell;
using qira::test::hexBytes;

struct SystemResult {
    bool ok = false;
    std::u16string text;
};

SystemResult systemUtf8ToWide(std::string_view bytes) {
    if (bytes.empty()) return {true, {}};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length) != length) {
        return {};
    }
    return {true, toUtf16(wide)};
}

struct SystemBytes {
    bool ok = false;
    std::string bytes;
};

SystemBytes systemWideToUtf8(std::u16string_view text) {
    if (text.empty()) return {true, {}};
    const std::wstring wide = toWide(text);
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr,
                                           nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, bytes.data(), length, nullptr,
                            nullptr) != length) {
        return {};
    }
    return {true, bytes};
}

// Returns false (and reports) on the first difference, so that a systematic
// difference shows once instead of thousands of times.
bool sameAsSystem(std::string_view bytes) {
    const Utf16Result ours = utf8ToWide(bytes);
    if (bytes.find('\0') != std::string_view::npos) {
        EXPECT_FALSE(ours.ok) << hexBytes(bytes);
        return !ours.ok;
    }
    const SystemResult system = systemUtf8ToWide(bytes);
    EXPECT_EQ(ours.ok, system.ok) << hexBytes(bytes);
    if (ours.ok && system.ok) {
        EXPECT_EQ(ours.text, system.text) << hexBytes(bytes);
    }
    return ours.ok == system.ok && (!ours.ok || ours.text == system.text);
}

bool sameAsSystem(std::u16string_view text) {
    const Utf8Result ours = wideToUtf8(text);
    const SystemBytes system = systemWideToUtf8(text);
    const std::string units(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    EXPECT_EQ(ours.ok, system.ok) << hexBytes(units);
    if (ours.ok && system.ok) {
        EXPECT_EQ(ours.bytes, system.bytes) << hexBytes(units);
    }
    return ours.ok == system.ok && (!ours.ok || ours.bytes == system.bytes);
}

TEST(TextEncodingWindows, TrickyCasesMatchTheSystem) {
    for (const auto& c : qira::test::kUtf8Cases) {
        sameAsSystem(c.bytes);
    }
    for (const auto& c : qira::test::kUtf16Cases) {
        sameAsSystem(c.text);
    }
}

TEST(TextEncodingWindows, EveryShortUtf8SequenceMatchesTheSystem) {
    // Every one- and two-byte input; every lead byte from 0xC0 with every
    // second byte and the edges of the continuation range after it.
    for (int a = 1; a < 256; ++a) {
        const char one[] = {static_cast<char>(a)};
        ASSERT_TRUE(sameAsSystem(std::string_view(one, 1)));
        for (int b = 0; b < 256; ++b) {
            const char two[] = {static_cast<char>(a), static_cast<char>(b)};
            ASSERT_TRUE(sameAsSystem(std::string_view(two, 2)));
        }
    }
    const int edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    for (int a = 0xC0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (const int c : edges) {
                const char three[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                ASSERT_TRUE(sameAsSystem(std::string_view(three, 3)));
                for (const int d : edges) {
                    const char four[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                         static_cast<char>(d)};
                    ASSERT_TRUE(sameAsSystem(std::string_view(four, 4)));
                }
            }
        }
    }
}

TEST(TextEncodingWindows, EveryCodeUnitAndSurrogateOrderMatchesTheSystem) {
    for (int u = 1; u < 0x10000; ++u) {
        const char16_t one[] = {static_cast<char16_t>(u)};
        ASSERT_TRUE(sameAsSystem(std::u16string_view(one, 1)));
        const char16_t withLetter[] = {static_cast<char16_t>(u), u'a'};
        ASSERT_TRUE(sameAsSystem(std::u16string_view(withLetter, 2)));
    }
    const char16_t units[] = {u'a', 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    for (const char16_t a : units) {
        for (const char16_t b : units) {
            const char16_t two[] = {a, b};
            ASSERT_TRUE(sameAsSystem(std::u16string_view(two, 2)));
        }
    }
}

}  // namespace
