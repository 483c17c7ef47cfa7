#pragma once
// What a picture becomes on its way out: the aspect-fit rectangle of the
// window layout, the 320x240 capture frame that recordings and screenshots
// receive, and the idle pattern shown while no game runs.

#include <cstddef>
#include <cstdint>

#include "output/DisplayFrame.h"

namespace qira::output {

struct FittedRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool valid = false;
};

// The largest rectangle of the given aspect that fits the area, centred.
// Any zero argument gives an invalid, all-zero rectangle.
FittedRect fitAspectRect(std::uint32_t areaWidth, std::uint32_t areaHeight, std::uint32_t aspectWidth,
                         std::uint32_t aspectHeight);

// Composes the visible aperture of `source` into the 320x240 `destination`:
// stretched over the whole frame with `fourThree`, else scaled to the frame
// keeping its shape and centred on opaque black. False (destination
// untouched) for an invalid aperture or a source of fewer than 76,800
// pixels.
bool composeCaptureFrame(const std::uint32_t* source, std::size_t sourcePixels, const CaptureAperture& aperture,
                         bool fourThree, std::uint32_t* destination);

// The idle pattern: a checkerboard of 16x16 squares with a one-pixel outline
// four pixels in from the edge, all with alpha 0. The frame is made 320x240
// first when it is not.
void drawIdleFrame(DisplayFrame& frame);

// The apertures the video chip can show: 320 or 256 columns from the left
// edge, and all 240 rows or rows 8 to 231.
bool isDisplayModeAperture(const CaptureAperture& aperture);

}  // namespace qira::output
