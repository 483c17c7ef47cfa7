#pragma once
// The texts of the user interface in six languages. Every text is written in
// the code as a pair, Traditional Chinese and English; selectUiText picks the
// one for the current language, looks the English up in the translation
// table for Japanese, French and Spanish, or converts the Traditional Chinese
// to Simplified Chinese through the converter the platform installs.

#include "shell/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qira::shell {

struct TranslationRow {
    const char16_t* english;  // the key
    std::size_t length;       // of the key, in UTF-16 code units
    const char16_t* japanese;
    const char16_t* french;
    const char16_t* spanish;
};

inline constexpr std::size_t kTranslationRowCount = 85;
extern const std::array<TranslationRow, kTranslationRowCount> kTranslationTable;

// The Simplified Chinese results of one thread: a ring of buffers.
inline constexpr std::size_t kConversionBufferCount = 16;
inline constexpr int kConversionBufferLength = 2048;  // code units, terminating zero included

// Writes the Simplified Chinese form of the zero-terminated `source` into
// `destination`, which has room for `capacity` code units including the
// terminating zero. True on success (the result is then zero-terminated);
// false when it does not fit or cannot be converted.
using SimplifiedChineseConverter = bool (*)(const char16_t* source, char16_t* destination, int capacity);

// Installs the converter, once at start-up (Windows: LCMapStringEx, or the
// program's own character table where the system converts nothing; see
// SimplifiedChinese.h). Without one, Simplified Chinese selections give the
// Traditional Chinese text.
void setSimplifiedChineseConverter(SimplifiedChineseConverter converter);

// The text of `language` for the pair. Never fails: the result is one of the
// two arguments, a table text, or one of the calling thread's conversion
// buffers, which stays valid until the same thread has made 16 further
// Simplified Chinese selections; copy it or use it at once.
const char16_t* selectUiText(std::int32_t language, const char16_t* traditionalChinese, const char16_t* english);

// The interface language for a user locale name ("zh-TW", "fr-CA", ...);
// null (the locale could not be read) gives English.
UiLanguage defaultLanguageForLocale(const char16_t* localeName);

}  // namespace qira::shell
