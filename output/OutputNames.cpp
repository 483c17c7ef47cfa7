#include "output/OutputNames.h"

#include "media/Bytes.h"

namespace qira::output {
namespace {

void appendDecimal(std::wstring& text, std::uint64_t value, int minimumDigits) {
    wchar_t digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < minimumDigits; ++i) {
        text += L'0';
    }
    while (count > 0) {
        text += digits[--count];
    }
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

void appendTimeStamp(std::wstring& name, const LocalTime& time, unsigned n) {
    appendDecimal(name, time.year, 4);
    appendDecimal(name, time.month, 2);
    appendDecimal(name, time.day, 2);
    name += L'-';
    appendDecimal(name, time.hour, 2);
    appendDecimal(name, time.minute, 2);
    appendDecimal(name, time.second, 2);
    name += L'-';
    appendDecimal(name, time.milliseconds, 3);
    if (n >= 1) {
        name += L'-';
        appendDecimal(name, n, 3);
    }
}

}  // namespace

bool isValidOutputPath(std::wstring_view path) {
    std::size_t units = 0;
    for (const wchar_t c : path) {
        if (c == L'\0') {
            return false;
        }
        // Two UTF-16 units for a character beyond the basic plane where a
        // wide character holds it whole.
        units += static_cast<std::uint32_t>(c) >> 16 != 0 ? 2 : 1;
    }
    return units >= 1 && units <= kMaxOutputPathUnits;
}

bool isAbsoluteOutputFolder(std::wstring_view path) {
    if (!isValidOutputPath(path)) {
        return false;
    }
    const bool drive = path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == L':' && isSeparator(path[2]);
    const bool network = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    return drive || network;
}

bool isRecordingIdentity(std::wstring_view identity) {
    if (identity.size() != 64) {
        return false;
    }
    for (const wchar_t c : identity) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) {
            return false;
        }
    }
    return true;
}

std::wstring formatGuidHex(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                           const std::uint8_t (&data4)[8]) {
    std::wstring text;
    text.reserve(32);
    state::appendHexNumber(text, data1, 8, true);
    state::appendHexNumber(text, data2, 4, true);
    state::appendHexNumber(text, data3, 4, true);
    for (const std::uint8_t byte : data4) {
        state::appendHexNumber(text, byte, 2, true);
    }
    return text;
}

std::wstring screenshotFileName(const LocalTime& time, unsigned n) {
    std::wstring name = L"Zorv-";
    appendTimeStamp(name, time, n);
    name += L".png";
    return name;
}

std::wstring formatRecordingFileName(std::wstring_view identityPrefix, const LocalTime& time, unsigned n,
                                     std::wstring_view extension) {
    std::wstring name = L"Zorv-";
    name += identityPrefix.substr(0, 12);
    name += L'-';
    appendTimeStamp(name, time, n);
    name += extension;
    return name;
}

std::wstring screenshotTemporaryName(std::wstring_view guidHex) {
    std::wstring name = L".Zorv-png-";
    name += guidHex;
    name += L".tmp";
    return name;
}

std::wstring recordingTemporaryName(std::wstring_view guidHex, std::wstring_view extension) {
    std::wstring name = L".Zorv-";
    name += guidHex;
    name += L".tmp";
    name += extension;
    return name;
}

std::wstring formatHresultError(std::wstring_view step, std::uint32_t hresult) {
    std::wstring text(step);
    text += L" failed (0x";
    state::appendHexNumber(text, hresult, 8, true);
    text += L").";
    return text;
}

std::wstring formatWindowsErrorCode(std::wstring_view step, std::uint32_t error) {
    std::wstring text(step);
    text += L" failed (Windows error ";
    appendDecimal(text, error, 1);
    text += L").";
    return text;
}

}  // namespace qira::output
