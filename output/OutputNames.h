#pragma once
// Names and texts of the files that leave the program: the output-path
// check, the time-stamped names of screenshots and recordings, the hidden
// temporary names, and the error-text forms shared by the screenshot path
// and both recorders.

#include <cstdint>
#include <string>
#include <string_view>

namespace qira::output {

// A local calendar time to the millisecond (the fields of the Windows
// SYSTEMTIME that name files).
struct LocalTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// The longest path the output code hands to the file system, in UTF-16 units.
inline constexpr std::size_t kMaxOutputPathUnits = 31'999;
// Collision suffixes run from -001 to this number.
inline constexpr unsigned kMaxNameSuffix = 999;
// Attempts at a fresh temporary name before giving up.
inline constexpr int kTemporaryNameAttempts = 8;

// 1 to 31,999 UTF-16 units, none of them 0 (a character beyond the basic
// plane counts as two units where wide characters are wider than 16 bits).
bool isValidOutputPath(std::wstring_view path);

// Non-empty and absolute: a drive letter, ":" and a separator, or two
// leading separators ("\" or "/"), and a valid output path.
bool isAbsoluteOutputFolder(std::wstring_view path);

// Exactly 64 characters, each "0"-"9" or "a"-"f".
bool isRecordingIdentity(std::wstring_view identity);

// 32 upper-case hexadecimal digits of a GUID's fields, no separators.
std::wstring formatGuidHex(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                           const std::uint8_t (&data4)[8]);

// "Zorv-YYYYMMDD-HHMMSS-mmm.png", with "-NNN" before ".png" when n >= 1.
std::wstring screenshotFileName(const LocalTime& time, unsigned n);

// "Zorv-<prefix>-YYYYMMDD-HHMMSS-mmm<extension>", with "-NNN" before the
// extension when n >= 1; the prefix is cut to 12 characters.
std::wstring formatRecordingFileName(std::wstring_view identityPrefix, const LocalTime& time, unsigned n,
                                     std::wstring_view extension);

// ".Zorv-png-<hex>.tmp" for screenshots.
std::wstring screenshotTemporaryName(std::wstring_view guidHex);
// ".Zorv-<hex>.tmp<extension>" for recordings (".mp4", ".avi").
std::wstring recordingTemporaryName(std::wstring_view guidHex, std::wstring_view extension);

// step + " failed (0xXXXXXXXX)." with the HRESULT in eight upper-case digits.
std::wstring formatHresultError(std::wstring_view step, std::uint32_t hresult);
// step + " failed (Windows error N)." with the code in decimal.
std::wstring formatWindowsErrorCode(std::wstring_view step, std::uint32_t error);

}  // namespace qira::output
