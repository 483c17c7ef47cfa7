#pragma once
// A display frame that exercises the presentation filters: sharp staircases
// and lines (for the edge filters), gradients, noise and one-pixel
// checkerboards inside a visible aperture, and one colour everywhere outside
// it that must never reach the output.

#include <cstdint>
#include <vector>

#include "output/DisplayFrame.h"

namespace qira::test {

inline constexpr std::uint32_t kOutsideMagenta = 0xFFFF00FFu;
inline constexpr std::uint32_t kOutsideGreen = 0xFF00FF00u;

// 320x240 pixels; inside `aperture` the pattern (alpha varies when
// `varyAlpha`, else 0xFF), outside it `outside`.
inline std::vector<std::uint32_t> filterTestPattern(const output::CaptureAperture& aperture, std::uint32_t outside,
                                                    bool varyAlpha = false) {
    std::vector<std::uint32_t> frame(output::kFramePixels, outside);
    std::uint32_t noise = 0x12345678u;
    for (std::uint32_t y = aperture.top; y < aperture.bottom; ++y) {
        for (std::uint32_t x = aperture.left; x < aperture.right; ++x) {
            std::uint32_t r = 0, g = 0, b = 0;
            const std::uint32_t band = (y - aperture.top) * 4 / (aperture.bottom - aperture.top);
            if (band == 0) {
                // Diagonal staircases and thin lines of a few colours.
                const bool stair = ((x + y / 2) / 6) % 2 == 0;
                r = stair ? 230 : 20;
                g = stair ? 200 : 40;
                b = (x % 17 == 0) ? 255 : 60;
                if (y % 11 == 0) {
                    r = 250, g = 250, b = 250;
                }
            } else if (band == 1) {
                r = (x * 255) / 319;
                g = (y * 255) / 239;
                b = 255 - ((x + y) * 255) / 558;
            } else if (band == 2) {
                noise = noise * 1664525u + 1013904223u;
                r = noise >> 24;
                g = (noise >> 16) & 0xFF;
                b = (noise >> 8) & 0xFF;
            } else {
                const bool one = (x + y) % 2 == 0;
                const bool two = (x / 2 + y / 2) % 2 == 0;
                r = one ? 255 : 0;
                g = two ? 180 : 30;
                b = (x < 160) ? 90 : 200;
            }
            const std::uint32_t a = varyAlpha ? ((x * 7 + y * 3) & 0xFF) : 0xFF;
            frame[y * output::kFrameWidth + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return frame;
}

// The largest difference of one 8-bit channel (alpha included) between two
// pictures of the same size.
inline std::uint32_t maxChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::uint32_t worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const auto x = static_cast<int>((a[i] >> shift) & 0xFF);
            const auto y = static_cast<int>((b[i] >> shift) & 0xFF);
            const auto d = static_cast<std::uint32_t>(x > y ? x - y : y - x);
            worst = d > worst ? d : worst;
        }
    }
    return worst;
}

}  // namespace qira::test
