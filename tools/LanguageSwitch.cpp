#include "tools/LanguageSwitch.h"

#include "shell/Settings.h"

namespace qira::tools {

namespace {

// The confirmation of each interface language, in that language.
constexpr const wchar_t* kLanguageConfirmations[shell::kLanguageCount] = {
    L"介面已切換為繁體中文。",
    L"The interface language is now English.",
    L"インターフェイス言語を日本語に変更しました。",
    L"La langue de l'interface est maintenant le français.",
    L"El idioma de la interfaz ahora es español.",
    L"界面已切换为简体中文。",
};

}  // namespace

void switchLanguage(std::int32_t& setting, std::int32_t language, LanguageSwitchHost& host) {
    if (language < 0 || language >= shell::kLanguageCount || language == setting) return;
    setting = language;
    host.setThreadLanguage(language);
    if (!host.rebuildMenu()) {
        host.showStatus(host.text(L"語言已切換，但選單無法完整重建。",
                                  L"Language changed, but the menu could not be rebuilt."));
        return;
    }
    std::wstring message;
    if (host.writeConfiguration(message)) {
        host.showStatus(kLanguageConfirmations[language]);
    } else {
        host.showStatus(host.text(L"語言已切換，但設定無法儲存：",
                                  L"Language changed, but the setting could not be saved: ") +
                        message);
    }
    host.invalidateWindow();
}

}  // namespace qira::tools
