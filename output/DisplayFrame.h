#pragma once
// The picture that leaves the machine: the 320x240 display frame, its
// visible rectangle, and the result record of recordings and screenshots.

#include <cstdint>
#include <string>
#include <vector>

namespace qira::output {

inline constexpr std::uint32_t kFrameWidth = 320;
inline constexpr std::uint32_t kFrameHeight = 240;
inline constexpr std::uint32_t kFramePixels = kFrameWidth * kFrameHeight;  // 76,800
inline constexpr std::uint32_t kFrameBytes = kFramePixels * 4;             // 307,200

// 320x240 pixels 0xAARRGGBB, 320 per row, rows top-down. Frames from the
// console carry alpha 0xFF; the idle pattern carries alpha 0x00.
struct DisplayFrame {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kFramePixels, 0);
};

// The visible rectangle of a display frame; right and bottom exclusive.
// Valid when left < right <= 320 and top < bottom <= 240.
struct CaptureAperture {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = kFrameWidth;
    std::uint32_t bottom = kFrameHeight;
};

inline bool isValidAperture(const CaptureAperture& a) {
    return a.left < a.right && a.right <= kFrameWidth && a.top < a.bottom && a.bottom <= kFrameHeight;
}

// The outcome of a recording or screenshot operation: the final file on
// success, the English failure text otherwise.
struct RecordingResult {
    bool ok = false;
    std::wstring path;
    std::wstring message;
};

}  // namespace qira::output
