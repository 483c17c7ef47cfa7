#pragma once
// Strict conversions between UTF-8 bytes and UTF-16 text, and the decimal
// reader of the configuration file. Nothing invalid is ever repaired or
// replaced: a conversion either gives back every character or fails.

#include <cstdint>
#include <string>
#include <string_view>

namespace qira::shell {

// Longest input either conversion takes: 2,147,483,647 bytes or code units.
inline constexpr std::size_t kMaxConvertibleLength = 0x7FFFFFFF;

struct Utf16Result {
    bool ok = false;
    std::u16string text;
};

struct Utf8Result {
    bool ok = false;
    std::string bytes;
};

struct DecimalResult {
    bool ok = false;
    std::uint32_t value = 0;
};

// UTF-8 to UTF-16. Empty gives empty. Fails on a zero byte, on input longer
// than kMaxConvertibleLength, and on anything that is not well-formed UTF-8:
// stray continuation bytes, truncated sequences, overlong forms, encoded
// surrogates (U+D800-U+DFFF) and values above U+10FFFF.
Utf16Result utf8ToWide(std::string_view bytes);

// UTF-16 to UTF-8. Empty gives empty. Fails on input longer than
// kMaxConvertibleLength and on an unpaired surrogate.
Utf8Result wideToUtf8(std::u16string_view text);

// The whole text must be decimal digits (no sign, no blanks); leading zeros
// are skipped; at most ten significant digits and at most 4,294,967,295.
// Empty fails; zeros only give 0.
DecimalResult parseDecimal(std::string_view text);

}  // namespace qira::shell
