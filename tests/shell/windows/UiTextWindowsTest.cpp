// The Simplified Chinese conversion through LCMapStringEx, or the program's
// own table where the system converts nothing (Wine maps no characters for
// LCMAP_SIMPLIFIED_CHINESE), and the locale language through
// GetUserDefaultLocaleName.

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
    EXPECT_EQ(std::u16string_view(converted), u"繁体中文");

    const std::u16string fits(2047, u'體');
    const char16_t* long_ = selectUiText(kLanguageSimplifiedChinese, fits.c_str(), u"");
    EXPECT_TRUE(std::u16string_view(long_) == std::u16string(2047, u'体'));

    const std::u16string tooLong(2048, u'體');
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tooLong.c_str(), u""), tooLong.c_str());
}

TEST(WindowsUiText, UserLocaleLanguage) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const bool known = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0;
    EXPECT_EQ(userDefaultUiLanguage(), defaultLanguageForLocale(known ? asUtf16(name) : nullptr));
}

}  // namespace
