#pragma once
// What the frame driver keeps between display frames for motion smoothing:
// two copies of the video RAM and the previous presentation descriptor.

#include <cstdint>
#include <memory>

#include "machine/video/PresentationDescriptor.h"

namespace qira::shell {

inline constexpr std::uint32_t kVideoRamCopyBytes = 131'072;

struct OutputDescriptor {
    std::unique_ptr<std::uint8_t[]> previousVideoRam;  // allocated on first use, without throwing
    std::unique_ptr<std::uint8_t[]> smoothedVideoRam;
    hardware::PresentationDescriptor previous{};
    bool previousValid = false;
    std::uint32_t outputWidth = 320;
    std::uint32_t outputHeight = 240;
};

// Forgets the previous descriptor (its display window becomes the whole
// picture) and keeps both buffers.
inline void resetOutputDescriptor(OutputDescriptor& descriptor) {
    descriptor.previous = hardware::PresentationDescriptor{};
    descriptor.previousValid = false;
}

}  // namespace qira::shell
