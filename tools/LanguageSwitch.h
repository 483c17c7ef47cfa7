#pragma once
// The interface language switch: the setting and the thread's UI language
// change at once, then the menu is rebuilt in the new language and the
// setting written; each step that fails says so in the new language.

#include <cstdint>
#include <string>

namespace qira::tools {

// What the switch needs from the application.
class LanguageSwitchHost {
public:
    virtual ~LanguageSwitchHost() = default;
    // The text in the language the setting now holds.
    virtual std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) = 0;
    virtual void showStatus(std::wstring text) = 0;
    virtual void setThreadLanguage(std::int32_t language) = 0;
    // Builds the menu for the language the setting now holds and puts it in
    // place of the old one; false when it could not be built (the old one
    // stays).
    virtual bool rebuildMenu() = 0;
    // Writes the configuration; false with the writer's message.
    virtual bool writeConfiguration(std::wstring& message) = 0;
    virtual void invalidateWindow() = 0;
};

// Switches `setting` to `language`; nothing at all for the current language
// or a value outside the six languages.
void switchLanguage(std::int32_t& setting, std::int32_t language, LanguageSwitchHost& host);

}  // namespace qira::tools
