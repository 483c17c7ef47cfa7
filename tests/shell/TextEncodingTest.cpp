// Strict UTF-8 / UTF-16 conversion and the decimal reader of the
// configuration file.

#include "shell/TextEncoding.h"

#include "TextEncodingCases.h"

#include <gtest/gtest.h>


namespace {

using namespace qira::shell;
using qira::test::hexBytes;
using namespace std::string_view_literals;

TEST(TextEncoding, Utf8ToWideAcceptsExactlyWellFormedText) {
    for (const auto& c : qira::test::kUtf8Cases) {
        const Utf16Result result = utf8ToWide(c.bytes);
        EXPECT_EQ(result.ok, c.ok) << hexBytes(c.bytes);
        EXPECT_EQ(result.text, c.ok ? c.text : u"") << hexBytes(c.bytes);
    }
}

TEST(TextEncoding, WideToUtf8RefusesUnpairedSurrogates) {
    for (const auto& c : qira::test::kUtf16Cases) {
        const Utf8Result result = wideToUtf8(c.text);
        const std::string_view units(reinterpret_cast<const char*>(c.text.data()), c.text.size() * 2);
        EXPECT_EQ(result.ok, c.ok) << hexBytes(units);
        EXPECT_EQ(result.bytes, c.ok ? c.bytes : ""sv);
    }
}

TEST(TextEncoding, ValidTextSurvivesBothWays) {
    for (const auto& c : qira::test::kUtf8Cases) {
        if (c.ok) {
            EXPECT_EQ(wideToUtf8(c.text).bytes, c.bytes) << hexBytes(c.bytes);
        }
    }
}

// The length limit is checked before a byte is looked at, so a view that
// only claims the length is enough to see it.
TEST(TextEncoding, InputsLongerThanTheLimitFail) {
    const char bytes[] = "abc";
    EXPECT_FALSE(utf8ToWide(std::string_view(bytes, kMaxConvertibleLength + 1)).ok);
    const char16_t text[] = u"abc";
    EXPECT_FALSE(wideToUtf8(std::u16string_view(text, kMaxConvertibleLength + 1)).ok);
}

TEST(TextEncoding, ParseDecimal) {
    struct Case {
        std::string_view text;
        bool ok;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"0000", true, 0},
        {"03", true, 3},
        {"123", true, 123},
        {"4294967295", true, 4294967295u},
        {"000000000004294967295", true, 4294967295u},  // leading zeros do not count
        {"4294967296", false, 0},
        {"9999999999", false, 0},
        {"10000000000", false, 0},  // eleven significant digits
        {"", false, 0},
        {"+3", false, 0},
        {"-1", false, 0},
        {" 3", false, 0},
        {"3 ", false, 0},
        {"3\r", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"\xEF\xBC\x93", false, 0},  // a full-width 3
    };
    for (const Case& c : cases) {
        const DecimalResult result = parseDecimal(c.text);
        EXPECT_EQ(result.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(result.value, c.value) << c.text;
        }
    }
}

}  // namespace
