#include "shell/windows/UiTextWindows.h"

#include "shell/SimplifiedChinese.h"
#include "shell/windows/WideText.h"

#include <windows.h>

namespace qira::shell {

bool convertToSimplifiedChinese(const char16_t* source, char16_t* destination, int capacity) {
    return LCMapStringEx(L"zh-Hans", LCMAP_SIMPLIFIED_CHINESE, asWide(source), -1,
                         reinterpret_cast<LPWSTR>(destination), capacity, nullptr, nullptr, 0) > 0;
}

void installSimplifiedChineseConverter() {
    setSimplifiedChineseConverter(chooseSimplifiedChineseConverter(convertToSimplifiedChinese));
}

UiLanguage userDefaultUiLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) {
        return defaultLanguageForLocale(nullptr);
    }
    return defaultLanguageForLocale(asUtf16(name));
}

}  // namespace qira::shell
