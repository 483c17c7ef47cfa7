// The program's own Traditional to Simplified Chinese table: its order, its
// conversion of the program's texts, the buffer rules of selectUiText, and
// the start-up choice between it and the system's conversion.

#include "shell/SimplifiedChinese.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace qira::shell;

std::u16string convert(const char16_t* text) {
    char16_t out[kConversionBufferLength] = {};
    EXPECT_TRUE(convertWithSimplifiedChineseTable(text, out, kConversionBufferLength));
    return out;
}

TEST(SimplifiedChineseTable, IsSortedAndChangesEveryCharacterItHolds) {
    const auto table = simplifiedChineseTable();
    ASSERT_GT(table.size(), 100u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_NE(table[i].traditional, table[i].simplified) << i;
        if (i > 0) {
            EXPECT_LT(table[i - 1].traditional, table[i].traditional) << i;
        }
    }
}

TEST(SimplifiedChineseTable, ConvertsTheProgramsTexts) {
    struct Case {
        const char16_t* traditional;
        const char16_t* simplified;
    };
    // Menus, dialogs and messages, with the characters whose Simplified form
    // depends on the sense (後, 於, 畫, 覆, 復/複/製) in the senses they have here.
    const Case cases[] = {
        {u"檔案(&F)", u"档案(&F)"},
        {u"檢視(&V)", u"检视(&V)"},
        {u"輸入(&I)", u"输入(&I)"},
        {u"語言(&L)", u"语言(&L)"},
        {u"說明(&H)", u"说明(&H)"},
        {u"關於 Zorv(&A)", u"关于 Zorv(&A)"},
        {u"儲存", u"储存"},
        {u"設定無法儲存：", u"设定无法储存："},
        {u"載入卡帶 ROM(&O)...\tCtrl+O", u"载入卡带 ROM(&O)...\tCtrl+O"},
        {u"為避免進入戰鬥後黑畫面，本次不會啟動遊戲。", u"为避免进入战斗后黑画面，本次不会启动游戏。"},
        {u"為避免用空白資料覆蓋壞檔，ROM 不會啟動。", u"为避免用空白资料覆盖坏档，ROM 不会启动。"},
        {u"無法建立全螢幕選單覆蓋層。", u"无法建立全萤幕选单覆盖层。"},
        {u"隱藏快捷鍵操作訊息（錯誤仍顯示）", u"隐藏快捷键操作讯息（错误仍显示）"},
        {u"ROM 執行中｜320×240 原生畫面｜P1/P2 即時輸入", u"ROM 执行中｜320×240 原生画面｜P1/P2 即时输入"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.traditional), c.simplified);
    }
}

TEST(SimplifiedChineseTable, LeavesEveryOtherCharacterAsItIs) {
    for (const char16_t* text : {u"", u"Zorv 0.0.8b\tCtrl+O (&S) \\ %", u"ROMを読み込む", u"简体中文：界面已切换",
                                 u"（）：｜／「」。", u"\U0002A6A5"}) {
        EXPECT_EQ(convert(text), text);
    }
}

TEST(SimplifiedChineseTable, ThroughSelectUiTextTheLongestTextThatConvertsIs2047CodeUnits) {
    setSimplifiedChineseConverter(convertWithSimplifiedChineseTable);
    const std::u16string fits = std::u16string(2046, u'檔') + u"a";
    const char16_t* converted = selectUiText(kLanguageSimplifiedChinese, fits.c_str(), u"");
    EXPECT_TRUE(std::u16string_view(converted) == std::u16string(2046, u'档') + u"a");
    const std::u16string tooLong(2048, u'檔');
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tooLong.c_str(), u""), tooLong.c_str());
    setSimplifiedChineseConverter(nullptr);

    // Directly: room for the text and its zero, or nothing is written.
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_TRUE(convertWithSimplifiedChineseTable(u"檔案", out, 3));
    EXPECT_EQ(std::u16string_view(out), u"档案");
    out[0] = u'x';
    EXPECT_FALSE(convertWithSimplifiedChineseTable(u"檔案", out, 2));
    EXPECT_EQ(out[0], u'x');
}

// Stand-ins for the system's conversion.
bool systemThatConverts(const char16_t* source, char16_t* destination, int capacity) {
    std::u16string text(source);
    for (char16_t& c : text) c = c == u'檔' ? u'档' : c;
    if (text.size() >= static_cast<std::size_t>(capacity)) return false;
    std::char_traits<char16_t>::copy(destination, text.c_str(), text.size() + 1);
    return true;
}
bool systemThatCopies(const char16_t* source, char16_t* destination, int capacity) {
    const std::size_t length = std::char_traits<char16_t>::length(source);
    if (length >= static_cast<std::size_t>(capacity)) return false;
    std::char_traits<char16_t>::copy(destination, source, length + 1);
    return true;
}
bool systemThatFails(const char16_t*, char16_t*, int) {
    return false;
}

TEST(SimplifiedChineseTable, IsChosenOnlyWhereTheSystemDoesNotConvert) {
    EXPECT_EQ(chooseSimplifiedChineseConverter(systemThatConverts), &systemThatConverts);
    EXPECT_EQ(chooseSimplifiedChineseConverter(systemThatCopies), &convertWithSimplifiedChineseTable);
    EXPECT_EQ(chooseSimplifiedChineseConverter(systemThatFails), &convertWithSimplifiedChineseTable);
    EXPECT_EQ(chooseSimplifiedChineseConverter(nullptr), &convertWithSimplifiedChineseTable);
}

}  // namespace
