// UI text selection: the translation table, the lookup, the Simplified
// Chinese ring of buffers and the language of a user locale.

#include "shell/UiText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace qira::shell;

std::u16string_view view(const char16_t* text) {
    return text;
}

std::string narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

TEST(UiText, EveryRowIsCompleteAndKnowsItsKeysLength) {
    for (std::size_t row = 0; row < kTranslationRowCount; ++row) {
        const TranslationRow& r = kTranslationTable[row];
        ASSERT_NE(r.english, nullptr) << row;
        EXPECT_EQ(r.length, std::char_traits<char16_t>::length(r.english)) << row;
        for (const char16_t* text : {r.japanese, r.french, r.spanish}) {
            ASSERT_NE(text, nullptr) << row;
            EXPECT_FALSE(view(text).empty()) << row;
        }
    }
}

// Every English text of a menu, dialog or message that has a row, as the
// code that shows it writes it; each must find its row in all three
// languages.
constexpr const char16_t* kTranslatedTexts[] = {
    u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.",
    u"Game restarted.",
    u"Full-speed audio: muted.",
    u"Full-speed audio: accelerated playback.",
    u"&File",
    u"&Load ROM...\tCtrl+O",
    u"&Restart game",
    u"E&xit",
    u"&View",
    u"Integer &Scale",
    u"&Fullscreen\tAlt+Enter",
    u"Display as 4:3 (default)",
    u"Video &Filter",
    u"Nearest (default)",
    u"Bilinear smoothing",
    u"CRT Full",
    u"CRT Full brightness",
    u"Motion smoothing (reduce LCD judder)",
    u"Mute during full speed",
    u"Hide hotkey operation messages (errors remain visible)",
    u"&Recording format",
    u"MP4 (smaller files)",
    u"AVI (fast finish, larger files)",
    u"&Input",
    u"P1 Keyboard / Controller...",
    u"P2 Keyboard / Controller...",
    u"Hotkey Settings...",
    u"&Cheats",
    u"Memory Search / Cheat Manager...",
    u"Lock all cheats",
    u"&Language",
    u"&Help",
    u"&Performance diagnostic: start / stop and save",
    u"&About Zorv",
    u"ROM running | native 320x240 video | live P1/P2 input",
    u"Load Super A'Can ROM",
    u"Full speed disabled.",
    u"Full speed enabled.",
    u"The interface language is now English.",
    u"Search:",
    u"Exact",
    u"Fuzzy",
    u"Width:",
    u"Format:",
    u"Normal decimal",
    u"BCD displayed digits",
    u"Value:",
    u"New Search",
    u"Refine",
    u"Name:",
    u"Add + Lock",
    u"Saved Cheats",
    u"Lock / Unlock",
    u"Update Value / Name",
    u"Remove",
    u"Close",
    u"Candidate addresses: ",
    u"About Zorv",
    u"Current controller:",
    u"Save",
    u"Cancel",
    u"Click an item, then press a keyboard key or controller button",
    u"Click an item, then press a keyboard or controller button; both may coexist. Delete clears both.",
    u"Defaults",
    u"Save state",
    u"Load state",
    u"Take screenshot",
    u"Start recording",
    u"Stop recording",
    u"Show / hide FPS",
    u"Toggle full speed",
    u"Cycle save-state slot",
    u"Unassigned",
    u"Each action must use a different hotkey.",
    u"Duplicate hotkey",
};

TEST(UiText, EveryTranslatedTextOfTheInterfaceIsFound) {
    for (const char16_t* english : kTranslatedTexts) {
        for (const std::int32_t language : {kLanguageJapanese, kLanguageFrench, kLanguageSpanish}) {
            const char16_t* text = selectUiText(language, u"", english);
            EXPECT_NE(text, english) << narrow(english) << " in language " << language;
        }
    }
}

TEST(UiText, ChineseAndEnglishReturnTheirArguments) {
    const char16_t* tc = u"遊戲已重新啟動。";
    const char16_t* en = u"Game restarted.";
    EXPECT_EQ(selectUiText(kLanguageTraditionalChinese, tc, en), tc);
    EXPECT_EQ(selectUiText(kLanguageEnglish, tc, en), en);
    EXPECT_EQ(selectUiText(6, tc, en), en);
    EXPECT_EQ(selectUiText(-1, tc, en), en);
}

TEST(UiText, LookupIsExact) {
    EXPECT_EQ(view(selectUiText(kLanguageJapanese, u"遊戲已重新啟動。", u"Game restarted.")), u"ゲームを再起動しました。");
    const char16_t* noStop = u"Game restarted";
    EXPECT_EQ(selectUiText(kLanguageJapanese, u"", noStop), noStop);
    const char16_t* lower = u"game restarted.";
    EXPECT_EQ(selectUiText(kLanguageSpanish, u"", lower), lower);
    const char16_t* empty = u"";
    EXPECT_EQ(selectUiText(kLanguageFrench, u"x", empty), empty);
    const char16_t* noRow = u"Cycle save-state slot (0-9)";
    EXPECT_EQ(selectUiText(kLanguageFrench, u"", noRow), noRow);
}

TEST(UiText, TheGivenTranslations) {
    struct Case {
        const char16_t* english;
        const char16_t* japanese;
        const char16_t* french;
        const char16_t* spanish;
    };
    const Case cases[] = {
        {u"&Load ROM...\tCtrl+O", u"ROMを読み込む(&O)...\tCtrl+O", u"&Charger une ROM...\tCtrl+O", u"&Cargar ROM...\tCtrl+O"},
        {u"&Fullscreen\tAlt+Enter", u"全画面(&F)\tAlt+Enter", u"&Plein écran\tAlt+Entrée", u"&Pantalla completa\tAlt+Entrar"},
        {u"&About Zorv", u"Zorv について(&A)", u"À &propos de Zorv", u"&Acerca de Zorv"},
        {u"The interface language is now English.", u"インターフェイス言語を日本語に変更しました。",
         u"La langue de l'interface est maintenant le français.", u"El idioma de la interfaz ahora es español."},
        {u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.",
         u"準備完了。BIOSを bios\\ に置き、ファイル／ROMを読み込むを選択してください。",
         u"Prêt. Placez vos BIOS dans bios\\, puis choisissez Fichier / Charger une ROM.",
         u"Listo. Coloque sus BIOS en bios\\ y elija Archivo / Cargar ROM."},
        {u"Unassigned", u"未割り当て", u"Non attribué", u"Sin asignar"},
        {u"Game restarted.", u"ゲームを再起動しました。", u"Jeu redémarré.", u"Juego reiniciado."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view(selectUiText(kLanguageJapanese, u"", c.english)), c.japanese) << narrow(c.english);
        EXPECT_EQ(view(selectUiText(kLanguageFrench, u"", c.english)), c.french) << narrow(c.english);
        EXPECT_EQ(view(selectUiText(kLanguageSpanish, u"", c.english)), c.spanish) << narrow(c.english);
    }
}

TEST(UiText, RepeatedKeysCarryTheSameTexts) {
    std::size_t repeated = 0;
    for (std::size_t a = 0; a < kTranslationRowCount; ++a) {
        for (std::size_t b = a + 1; b < kTranslationRowCount; ++b) {
            const TranslationRow& x = kTranslationTable[a];
            const TranslationRow& y = kTranslationTable[b];
            if (view(x.english) != view(y.english)) continue;
            ++repeated;
            EXPECT_EQ(view(x.japanese), view(y.japanese)) << a << " " << b;
            EXPECT_EQ(view(x.french), view(y.french)) << a << " " << b;
            EXPECT_EQ(view(x.spanish), view(y.spanish)) << a << " " << b;
        }
    }
    EXPECT_EQ(repeated, 2u);
}

// The mnemonic letter of a menu text ('&' and the character after it), or 0.
char16_t mnemonic(std::u16string_view text) {
    const std::size_t at = text.find(u'&');
    if (at == std::u16string_view::npos || at + 1 >= text.size()) return 0;
    const char16_t c = text[at + 1];
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// After the tab: the accelerator, with its key names in the language.
std::u16string_view accelerator(std::u16string_view text) {
    const std::size_t at = text.find(u'\t');
    return at == std::u16string_view::npos ? std::u16string_view() : text.substr(at + 1);
}

TEST(UiText, MenuTextsKeepOneMnemonicAndTheirAccelerators) {
    for (std::size_t row = 0; row < kTranslationRowCount; ++row) {
        const TranslationRow& r = kTranslationTable[row];
        const std::u16string_view english(r.english);
        const bool hasMnemonic = english.find(u'&') != std::u16string_view::npos;
        for (const std::u16string_view text : {view(r.japanese), view(r.french), view(r.spanish)}) {
            EXPECT_EQ(text.find(u'&') != std::u16string_view::npos, hasMnemonic) << row;
            EXPECT_EQ(text.find(u'&'), text.rfind(u'&')) << row;
            EXPECT_EQ(text.find(u'\t') != std::u16string_view::npos, !accelerator(english).empty()) << row;
            EXPECT_EQ(english.find(u"...") != english.npos, text.find(u"...") != text.npos) << row;
        }
        if (hasMnemonic) {
            // Japanese puts the letter in brackets at the end of the name.
            const std::u16string_view ja(r.japanese);
            const std::size_t at = ja.find(u"(&");
            ASSERT_NE(at, std::u16string_view::npos) << row;
            EXPECT_EQ(ja[at + 3], u')') << row;
            EXPECT_GE(ja[at + 2], u'A') << row;
            EXPECT_LE(ja[at + 2], u'Z') << row;
        }
        if (!accelerator(english).empty()) {
            EXPECT_EQ(accelerator(r.japanese), accelerator(english)) << row;
        }
    }
    EXPECT_EQ(accelerator(selectUiText(kLanguageFrench, u"", u"&Load ROM...\tCtrl+O")), u"Ctrl+O");
    EXPECT_EQ(accelerator(selectUiText(kLanguageSpanish, u"", u"&Load ROM...\tCtrl+O")), u"Ctrl+O");
    EXPECT_EQ(accelerator(selectUiText(kLanguageFrench, u"", u"&Fullscreen\tAlt+Enter")), u"Alt+Entrée");
    EXPECT_EQ(accelerator(selectUiText(kLanguageSpanish, u"", u"&Fullscreen\tAlt+Enter")), u"Alt+Entrar");
}

// Within one menu no two translated items share a mnemonic. (The English
// View menu itself gives F to both Fullscreen and Video Filter.)
TEST(UiText, MnemonicsAreUniqueWithinEachMenu) {
    const std::vector<std::vector<const char16_t*>> menus = {
        {u"&File", u"&View", u"&Input", u"&Cheats", u"&Language", u"&Help"},
        {u"&Load ROM...\tCtrl+O", u"&Restart game", u"E&xit"},
        {u"Integer &Scale", u"&Fullscreen\tAlt+Enter", u"Video &Filter", u"&Recording format"},
        {u"&Performance diagnostic: start / stop and save", u"&About Zorv"},
    };
    for (const std::int32_t language : {kLanguageJapanese, kLanguageFrench, kLanguageSpanish}) {
        for (const auto& menu : menus) {
            std::set<char16_t> letters;
            for (const char16_t* item : menu) {
                const char16_t letter = mnemonic(selectUiText(language, u"", item));
                EXPECT_NE(letter, 0) << narrow(item) << " in language " << language;
                EXPECT_TRUE(letters.insert(letter).second) << narrow(item) << " in language " << language;
            }
        }
    }
}

// A stand-in for the system conversion: 體 becomes 体 and 啟 becomes 启, and
// like the system call it fails when the result and its terminating zero do
// not fit.
int fakeConversions = 0;
bool fakeSimplify(const char16_t* source, char16_t* destination, int capacity) {
    ++fakeConversions;
    const std::size_t length = std::char_traits<char16_t>::length(source);
    if (length + 1 > static_cast<std::size_t>(capacity)) return false;
    for (std::size_t i = 0; i <= length; ++i) {
        const char16_t c = source[i];
        destination[i] = c == u'體' ? u'体' : c == u'啟' ? u'启' : c;
    }
    return true;
}

class SimplifiedChinese : public ::testing::Test {
protected:
    void SetUp() override {
        fakeConversions = 0;
        setSimplifiedChineseConverter(fakeSimplify);
    }
    void TearDown() override { setSimplifiedChineseConverter(nullptr); }
};

TEST_F(SimplifiedChinese, ConvertsTheTraditionalText) {
    const char16_t* tc = u"繁體中文：重新啟動";
    const char16_t* result = selectUiText(kLanguageSimplifiedChinese, tc, u"English");
    EXPECT_NE(result, tc);
    EXPECT_EQ(view(result), u"繁体中文：重新启動");
    EXPECT_EQ(view(tc), u"繁體中文：重新啟動");
}

TEST_F(SimplifiedChinese, SeventeenSelectionsReuseTheFirstBuffer) {
    std::vector<std::u16string> texts;
    std::vector<const char16_t*> results;
    for (int i = 0; i < 17; ++i) {
        texts.push_back(u"體" + std::u16string(static_cast<std::size_t>(i) + 1, u'啟'));
    }
    for (const std::u16string& text : texts) {
        results.push_back(selectUiText(kLanguageSimplifiedChinese, text.c_str(), u""));
    }
    EXPECT_EQ(std::set<const char16_t*>(results.begin(), results.begin() + 16).size(), 16u);
    EXPECT_EQ(results[16], results[0]);
    EXPECT_EQ(view(results[0]), u"体" + std::u16string(17, u'启'));
    EXPECT_EQ(view(results[1]), u"体" + std::u16string(2, u'启'));
}

TEST_F(SimplifiedChinese, TheLongestTextThatFitsIs2047CodeUnits) {
    const std::u16string fits(2047, u'體');
    const char16_t* converted = selectUiText(kLanguageSimplifiedChinese, fits.c_str(), u"");
    EXPECT_NE(converted, fits.c_str());
    EXPECT_EQ(view(converted), std::u16string(2047, u'体'));
    const std::u16string tooLong(2048, u'體');
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tooLong.c_str(), u""), tooLong.c_str());
    EXPECT_EQ(fakeConversions, 2);
}

TEST_F(SimplifiedChinese, EachThreadHasItsOwnBuffers) {
    const char16_t* here = selectUiText(kLanguageSimplifiedChinese, u"體", u"");
    const char16_t* there = nullptr;
    std::thread([&] { there = selectUiText(kLanguageSimplifiedChinese, u"啟", u""); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(view(here), u"体");
}

TEST(UiText, WithoutAConverterSimplifiedChineseFallsBackToTraditional) {
    const char16_t* tc = u"繁體中文";
    EXPECT_EQ(selectUiText(kLanguageSimplifiedChinese, tc, u"English"), tc);
}

TEST(UiText, LanguageOfTheUserLocale) {
    struct Case {
        const char16_t* locale;
        UiLanguage language;
    };
    const Case cases[] = {
        {u"zh-TW", kLanguageTraditionalChinese},
        {u"zh-HK", kLanguageTraditionalChinese},
        {u"zh-MO", kLanguageTraditionalChinese},
        {u"zh-Hant-TW", kLanguageTraditionalChinese},
        {u"zh-CN", kLanguageSimplifiedChinese},
        {u"zh-SG", kLanguageSimplifiedChinese},
        {u"zh-Hans-HK", kLanguageSimplifiedChinese},
        {u"zh", kLanguageSimplifiedChinese},
        {u"ja-JP", kLanguageJapanese},
        {u"fr-FR", kLanguageFrench},
        {u"fr-CA", kLanguageFrench},
        {u"fy-NL", kLanguageEnglish},
        {u"es-ES_tradnl", kLanguageSpanish},
        {u"es-MX", kLanguageSpanish},
        {u"de-DE", kLanguageEnglish},
        {u"en-US", kLanguageEnglish},
        {u"FR-fr", kLanguageEnglish},  // case-sensitive
        {u"ZH-TW", kLanguageEnglish},
        {u"z", kLanguageEnglish},
        {u"", kLanguageEnglish},
        {nullptr, kLanguageEnglish},  // the locale could not be read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultLanguageForLocale(c.locale), c.language) << (c.locale ? narrow(c.locale) : "(none)");
    }
}

}  // namespace
