// The Simplified Chinese conversion through LCMapStringEx and the locale
// language through GetUserDefaultLocaleName. (Wine maps no characters for
// LCMAP_SIMPLIFIED_CHINESE; the buffer rules are the system's own.)

#include "shell/windows/UiTextWindows.h"
#include "shell/windows/WideText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qira::shell;

class WindowsSimplifiedChinese : public ::testing::Test {
protected:
    void SetUp() override { installSimplifiedChineseConverter(); }
    void TearDown() override { setSimplifiedChineseConverter(nullptr); }
};

TEST_F(WindowsSimplifiedChinese, ConvertsIntoTheRingUpTo2047CodeUnits) {
    const char16_t* short_ = u"繁體中文";
    const char16_t* converted = selectUiText(kLanguageSimplifiedChinese, short_, u"English");
    EXPECT_NE(converted, short_);
    const std::u16string_view result(converted);
    EXPECT_TRUE(result == u"繁体中文" || result == u"繁體中文");

    const std::u16string fits(2047, u'體');
    const char16_t* long_ = selectUiText(kLanguageSimplifiedChinese, fits.c_str(), u"");
    EXPECT_NE(long_, fits.c_str());
    EXPECT_EQ(std::char_traits<char16_t>::length(long_), 2047u);

    const std::u16string tooLong(2048, u'體');
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tooLong.c_str(), u""), tooLong.c_str());
}

TEST(WindowsUiText, UserLocaleLanguage) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const bool known = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0;
    EXPECT_EQ(userDefaultUiLanguage(), defaultLanguageForLocale(known ? asUtf16(name) : nullptr));
}

}  // namespace
