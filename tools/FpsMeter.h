#pragma once
// The FPS display's measurement: emulated frames per second over windows of
// about one second, with one decimal, at most 999.9.

#include <cstdint>

namespace qira::tools {

inline constexpr int kFpsTextCapacity = 32;  // UTF-16 units, the terminating zero included
inline constexpr std::uint64_t kFpsMaxTenths = 9'999;
inline constexpr std::uint64_t kFpsWindowMs = 1'000;

// "whole.tenths" ("%llu.%llu") into the buffer with its terminating zero;
// the character count, or -1 when the text does not fit (the buffer then
// holds an empty text).
int formatFpsText(char16_t (&buffer)[kFpsTextCapacity], std::uint64_t whole, std::uint64_t tenths);

// Frames per second in tenths, rounded to nearest, for `frames` emulated
// frames in `elapsedMs` milliseconds (elapsedMs > 0); capped at 9,999, also
// when the arithmetic would overflow.
std::uint64_t fpsTenths(std::uint64_t frames, std::uint64_t elapsedMs);

// The measurement window: its start time in milliseconds (0 = not started)
// and the emulated-frame counter's value then.
struct FpsWindow {
    std::uint64_t startMs = 0;
    std::uint64_t framesAtStart = 0;
};

struct FpsReading {
    enum class Kind : std::uint8_t { None, Placeholder, Value };
    Kind kind = Kind::None;
    std::uint64_t tenths = 0;
};

// One timer tick of a shown FPS display. A window not started starts now
// and shows the placeholder ("--.-"); a window of a second or more gives a
// value and the next window starts now. A counter below the window's start
// value (it went backwards) counts from 0.
FpsReading stepFpsWindow(FpsWindow& window, std::uint64_t nowMs, std::uint64_t frameCounter);

}  // namespace qira::tools
