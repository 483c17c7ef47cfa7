#pragma once
// Frames, sound, times and identities for the screenshot and recorder tests
// under Windows.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "output/DisplayFrame.h"

namespace qira::test {

inline constexpr std::uint64_t kPeriod342 = 1'792'080;
inline constexpr wchar_t kIdentity[] = L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

inline SYSTEMTIME fixedTime(WORD milliseconds = 41) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 2;
    t.wMilliseconds = milliseconds;
    return t;
}

// A smooth, opaque picture that moves with n: gradients and a bright square.
inline std::vector<std::uint32_t> testFrame(int n) {
    std::vector<std::uint32_t> frame(output::kFramePixels);
    for (std::uint32_t y = 0; y < output::kFrameHeight; ++y) {
        for (std::uint32_t x = 0; x < output::kFrameWidth; ++x) {
            std::uint32_t r = x * 255 / 319;
            std::uint32_t g = y * 255 / 239;
            std::uint32_t b = static_cast<std::uint32_t>(128 + 60 * n) & 0xFF;
            const std::uint32_t sx = static_cast<std::uint32_t>(40 + 8 * n);
            if (x >= sx && x < sx + 48 && y >= 96 && y < 144) {
                r = g = b = 240;
            }
            frame[y * output::kFrameWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return frame;
}

// Interleaved stereo samples that differ from block to block.
inline std::vector<std::int16_t> testSound(std::uint32_t frames, int seed) {
    std::vector<std::int16_t> samples(2 * std::size_t{frames});
    std::uint32_t state = 0x12345u + static_cast<std::uint32_t>(seed) * 7919u;
    for (std::int16_t& s : samples) {
        state = state * 1'103'515'245u + 12'345u;
        s = static_cast<std::int16_t>(state >> 16);
    }
    return samples;
}

inline std::uint32_t readLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace qira::test
