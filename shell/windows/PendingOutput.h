#pragma once
// Stand-in for the capture-frame utilities until they land.

#include "output/DisplayFrame.h"

namespace qira::output {

inline void drawIdleFrame(DisplayFrame& frame) {
    frame.pixels.assign(kFramePixels, 0);
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        for (std::uint32_t x = 0; x < kFrameWidth; ++x) {
            frame.pixels[y * kFrameWidth + x] = (((x >> 4) + (y >> 4)) & 1) == 0 ? 0x101528u : 0x141B33u;
        }
    }
}

}  // namespace qira::output

namespace qira::output {

inline bool composeCaptureFrame(const std::uint32_t* source, std::size_t count, const CaptureAperture& aperture,
                                bool fourThree, std::uint32_t* destination) {
    (void)fourThree;
    if (!isValidAperture(aperture) || count < kFramePixels) return false;
    for (std::size_t i = 0; i < kFramePixels; ++i) destination[i] = source[i];
    return true;
}

}  // namespace qira::output
