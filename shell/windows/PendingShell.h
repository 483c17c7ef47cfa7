#pragma once
// Stand-ins for the configuration and UI-text units until they land.

#include <windows.h>

#include "shell/Settings.h"

namespace qira::shell {

inline const wchar_t* selectText(std::int32_t language, const wchar_t* traditionalChinese, const wchar_t* english) {
    return language == kLanguageTraditionalChinese ? traditionalChinese : english;
}

inline std::int32_t defaultLanguageFromUserLocale() { return kLanguageEnglish; }

}  // namespace qira::shell
