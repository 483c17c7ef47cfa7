#pragma once
// The presentation filters computed on the processor, in single precision,
// step for step as the presenter's pixel shaders compute them: what the
// pictures the presenter draws are checked against.

#include <array>
#include <cstdint>
#include <vector>

#include "output/DisplayFrame.h"
#include "output/PresenterLayout.h"

namespace qira::output {

using FilterColour = std::array<float, 4>;  // red, green, blue, alpha in 0..1

// The filter shader for one pixel: `frame` the 320x240 source (0xAARRGGBB),
// `positionX` the back-buffer column of the pixel centre, (`u`, `v`) its
// interpolated texture coordinate (0..1 across the viewport).
FilterColour shadeFilterPixel(const std::uint32_t* frame, const PresenterConstants& constants, float positionX,
                              float u, float v);

// The fallback shader for one pixel: the source point-sampled, alpha included.
FilterColour shadeFallbackPixel(const std::uint32_t* frame, const PresenterConstants& constants, float u, float v);

// A whole target of `width` x `height` pixels as the presenter draws it:
// black outside the fitted viewport, the shader inside. 0xAARRGGBB pixels.
std::vector<std::uint32_t> renderPresentationReference(const std::uint32_t* frame, const CaptureAperture& aperture,
                                                       std::int32_t width, std::int32_t height, bool fourThree,
                                                       std::uint32_t filter, std::uint64_t submittedFrames,
                                                       std::uint32_t crtFullBrightness, bool fallback = false);

// A colour in 0..1 as the 8-bit target stores it.
std::uint32_t packTargetColour(const FilterColour& colour);

}  // namespace qira::output
