#include "tools/FpsMeter.h"

#include <algorithm>
#include <limits>

namespace qira::tools {

namespace {

// The decimal digits of a value into `out` (at least 20 units); the count.
int decimalDigits(std::uint64_t value, char16_t* out) {
    char16_t reversed[20];
    int n = 0;
    do {
        reversed[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

}  // namespace

int formatFpsText(char16_t (&buffer)[kFpsTextCapacity], std::uint64_t whole, std::uint64_t tenths) {
    char16_t text[20 + 1 + 20];
    int n = decimalDigits(whole, text);
    text[n++] = u'.';
    n += decimalDigits(tenths, text + n);
    if (n >= kFpsTextCapacity) {
        buffer[0] = u'\0';
        return -1;
    }
    std::copy(text, text + n, buffer);
    buffer[n] = u'\0';
    return n;
}

std::uint64_t fpsTenths(std::uint64_t frames, std::uint64_t elapsedMs) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (elapsedMs == 0 || frames > 1'844'674'407'370'955ull) return kFpsMaxTenths;
    const std::uint64_t scaled = frames * 10'000;
    const std::uint64_t half = elapsedMs / 2;
    if (scaled > kMax - half) return kFpsMaxTenths;
    return std::min((scaled + half) / elapsedMs, kFpsMaxTenths);
}

FpsReading stepFpsWindow(FpsWindow& window, std::uint64_t nowMs, std::uint64_t frameCounter) {
    if (window.startMs == 0) {
        window.startMs = nowMs;
        window.framesAtStart = frameCounter;
        return {FpsReading::Kind::Placeholder, 0};
    }
    // A clock that went backwards is a window that has not ended yet.
    if (nowMs < window.startMs || nowMs - window.startMs < kFpsWindowMs) return {};
    const std::uint64_t elapsed = nowMs - window.startMs;
    const std::uint64_t previous = frameCounter < window.framesAtStart ? 0 : window.framesAtStart;
    const FpsReading reading{FpsReading::Kind::Value, fpsTenths(frameCounter - previous, elapsed)};
    window.startMs = nowMs;
    window.framesAtStart = frameCounter;
    return reading;
}

}  // namespace qira::tools
