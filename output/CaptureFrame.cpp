#include "output/CaptureFrame.h"

#include <algorithm>
#include <array>

namespace qira::output {

FittedRect fitAspectRect(std::uint32_t areaWidth, std::uint32_t areaHeight, std::uint32_t aspectWidth,
                         std::uint32_t aspectHeight) {
    if (areaWidth == 0 || areaHeight == 0 || aspectWidth == 0 || aspectHeight == 0) {
        return {};
    }
    std::uint64_t width = areaWidth;
    std::uint64_t height = std::uint64_t{areaWidth} * aspectHeight / aspectWidth;
    if (areaHeight < height) {
        width = std::uint64_t{areaHeight} * aspectWidth / aspectHeight;
        height = areaHeight;
    }
    FittedRect rect;
    rect.width = static_cast<std::uint32_t>(width);
    rect.height = static_cast<std::uint32_t>(height);
    rect.x = static_cast<std::uint32_t>((areaWidth - width) / 2);
    rect.y = static_cast<std::uint32_t>((areaHeight - height) / 2);
    rect.valid = true;
    return rect;
}

bool composeCaptureFrame(const std::uint32_t* source, std::size_t sourcePixels, const CaptureAperture& aperture,
                         bool fourThree, std::uint32_t* destination) {
    if (source == nullptr || destination == nullptr || !isValidAperture(aperture) || sourcePixels < kFramePixels) {
        return false;
    }
    const std::uint32_t apertureWidth = aperture.right - aperture.left;
    const std::uint32_t apertureHeight = aperture.bottom - aperture.top;

    std::uint32_t targetX = 0;
    std::uint32_t targetY = 0;
    std::uint32_t targetWidth = kFrameWidth;
    std::uint32_t targetHeight = kFrameHeight;
    if (!fourThree) {
        const std::uint32_t scaledHeight = apertureHeight * kFrameWidth / apertureWidth;
        if (scaledHeight <= kFrameHeight) {
            targetHeight = scaledHeight;
            targetY = (kFrameHeight - scaledHeight) / 2;
        } else {
            targetWidth = apertureWidth * kFrameHeight / apertureHeight;
            targetX = (kFrameWidth - targetWidth) / 2;
        }
    }

    const bool wholeFrame = targetWidth == kFrameWidth && targetHeight == kFrameHeight;
    if (wholeFrame && apertureWidth == kFrameWidth && apertureHeight == kFrameHeight) {
        std::copy_n(source, kFramePixels, destination);
        return true;
    }

    std::fill_n(destination, kFramePixels, 0xFF000000u);
    if (targetWidth == apertureWidth && targetHeight == apertureHeight) {
        for (std::uint32_t row = 0; row < targetHeight; ++row) {
            const std::uint32_t* from = source + std::size_t{aperture.top + row} * kFrameWidth + aperture.left;
            std::copy_n(from, targetWidth, destination + std::size_t{targetY + row} * kFrameWidth + targetX);
        }
        return true;
    }

    std::array<std::uint32_t, kFrameWidth> sourceColumn{};
    for (std::uint32_t i = 0; i < targetWidth; ++i) {
        sourceColumn[i] = aperture.left + i * apertureWidth / targetWidth;
    }
    for (std::uint32_t j = 0; j < targetHeight; ++j) {
        const std::uint32_t* from = source + std::size_t{aperture.top + j * apertureHeight / targetHeight} * kFrameWidth;
        std::uint32_t* to = destination + std::size_t{targetY + j} * kFrameWidth + targetX;
        for (std::uint32_t i = 0; i < targetWidth; ++i) {
            to[i] = from[sourceColumn[i]];
        }
    }
    return true;
}

void drawIdleFrame(DisplayFrame& frame) {
    constexpr std::uint32_t kDark = 0x00101528u;
    constexpr std::uint32_t kLight = 0x00141B33u;
    constexpr std::uint32_t kOutline = 0x00215A75u;
    if (frame.pixels.size() != kFramePixels) {
        frame.pixels.assign(kFramePixels, 0);
    }
    std::uint32_t* pixels = frame.pixels.data();
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        for (std::uint32_t x = 0; x < kFrameWidth; ++x) {
            pixels[y * kFrameWidth + x] = (((x >> 4) + (y >> 4)) & 1u) == 0 ? kDark : kLight;
        }
    }
    for (std::uint32_t x = 4; x <= 315; ++x) {
        pixels[4 * kFrameWidth + x] = kOutline;
        pixels[235 * kFrameWidth + x] = kOutline;
    }
    for (std::uint32_t y = 4; y <= 235; ++y) {
        pixels[y * kFrameWidth + 4] = kOutline;
        pixels[y * kFrameWidth + 315] = kOutline;
    }
}

bool isDisplayModeAperture(const CaptureAperture& aperture) {
    const bool columns = aperture.left == 0 && (aperture.right == 256 || aperture.right == 320);
    const bool rows = (aperture.top == 0 && aperture.bottom == 240) || (aperture.top == 8 && aperture.bottom == 232);
    return columns && rows;
}

}  // namespace qira::output
