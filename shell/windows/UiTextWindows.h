#pragma once
// The Windows services behind the UI texts: the Simplified Chinese
// conversion and the language of the user's locale.

#include "shell/UiText.h"

namespace qira::shell {

// LCMapStringEx with "zh-Hans" and LCMAP_SIMPLIFIED_CHINESE, in the form of
// a SimplifiedChineseConverter.
bool convertToSimplifiedChinese(const char16_t* source, char16_t* destination, int capacity);

// Makes convertToSimplifiedChinese the converter of selectUiText when it
// converts at all; where it leaves the text unchanged (Wine), the program's
// own character table. Probes the system once: call it at start-up.
void installSimplifiedChineseConverter();

// The interface language of the user's default locale (GetUserDefaultLocaleName);
// English when the locale cannot be read.
UiLanguage userDefaultUiLanguage();

}  // namespace qira::shell
