// The language switch: each language's confirmation in its own language,
// nothing at all for the current language, and the two failures told in the
// new language, the menu's without writing the configuration.

#include "tools/LanguageSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qira::tools {
namespace {

using Calls = std::vector<std::string>;

// Texts in Traditional Chinese while the setting says so, English otherwise.
class FakeLanguageHost final : public LanguageSwitchHost {
public:
    explicit FakeLanguageHost(const std::int32_t& setting) : setting_(setting) {}
    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        return setting_ == 0 ? traditionalChinese : english;
    }
    void showStatus(std::wstring text) override {
        calls.push_back("status");
        statuses.push_back(std::move(text));
    }
    void setThreadLanguage(std::int32_t language) override {
        calls.push_back("thread language " + std::to_string(language));
    }
    bool rebuildMenu() override {
        calls.push_back("menu " + std::to_string(setting_));
        return menuWorks;
    }
    bool writeConfiguration(std::wstring& message) override {
        calls.push_back("write configuration");
        if (!writeWorks) message = L"The disk is full.";
        return writeWorks;
    }
    void invalidateWindow() override { calls.push_back("invalidate"); }

    Calls calls;
    std::vector<std::wstring> statuses;
    bool menuWorks = true;
    bool writeWorks = true;

private:
    const std::int32_t& setting_;
};

TEST(LanguageSwitch, EachLanguageIsConfirmedInItself) {
    const wchar_t* confirmations[] = {
        L"介面已切換為繁體中文。",
        L"The interface language is now English.",
        L"インターフェイス言語を日本語に変更しました。",
        L"La langue de l'interface est maintenant le français.",
        L"El idioma de la interfaz ahora es español.",
        L"界面已切换为简体中文。",
    };
    for (std::int32_t language = 0; language < 6; ++language) {
        std::int32_t setting = language == 1 ? 0 : 1;
        FakeLanguageHost host(setting);
        switchLanguage(setting, language, host);
        EXPECT_EQ(setting, language);
        const std::string n = std::to_string(language);
        EXPECT_EQ(host.calls, (Calls{"thread language " + n, "menu " + n, "write configuration", "status",
                                     "invalidate"}));
        EXPECT_EQ(host.statuses, std::vector<std::wstring>{confirmations[language]}) << language;
    }
}

TEST(LanguageSwitch, TheCurrentLanguageOrNoLanguageDoesNothing) {
    for (const std::int32_t language : {3, -1, 6}) {
        std::int32_t setting = 3;
        FakeLanguageHost host(setting);
        switchLanguage(setting, language, host);
        EXPECT_EQ(setting, 3);
        EXPECT_TRUE(host.calls.empty()) << language;
    }
}

TEST(LanguageSwitch, FailuresAreToldInTheNewLanguage) {
    std::int32_t setting = 1;
    FakeLanguageHost menuFails(setting);
    menuFails.menuWorks = false;
    switchLanguage(setting, 0, menuFails);
    EXPECT_EQ(setting, 0);  // the language stays switched
    EXPECT_EQ(menuFails.calls, (Calls{"thread language 0", "menu 0", "status"}));
    EXPECT_EQ(menuFails.statuses, std::vector<std::wstring>{L"語言已切換，但選單無法完整重建。"});

    FakeLanguageHost writeFails(setting);
    writeFails.writeWorks = false;
    switchLanguage(setting, 4, writeFails);
    EXPECT_EQ(setting, 4);
    EXPECT_EQ(writeFails.calls, (Calls{"thread language 4", "menu 4", "write configuration", "status", "invalidate"}));
    EXPECT_EQ(writeFails.statuses,
              std::vector<std::wstring>{L"Language changed, but the setting could not be saved: The disk is full."});
}

}  // namespace
}  // namespace qira::tools
