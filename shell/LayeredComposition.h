#pragma once
// How the system shows a layered window over the window beneath it, in
// pixels: each pixel of the layered window at its constant alpha over the
// pixel beneath, except the pixels painted in its colour key, which leave
// the pixel beneath as it is. Where the system does not compose layered
// child windows apart from their parent (no desktop composition), the GDI
// path draws the status strip and the FPS overlay into its frame this way.
//
// Pixels are 32-bit words 0x00RRGGBB, the memory order of a 32-bit DIB (blue
// in the lowest byte); the top byte is ignored when read and written as 0.

#include <cstdint>
#include <span>

namespace qira::shell {

// What SetLayeredWindowAttributes gives a layered window.
struct LayeredLook {
    std::uint8_t alpha = 255;
    bool keyed = false;
    std::uint32_t key = 0;  // 0x00RRGGBB, used when keyed
};

// The status strip: white text on black at alpha 218.
inline constexpr LayeredLook kStatusStripLook{218, false, 0};
// The FPS overlay: opaque, black is its colour key.
inline constexpr LayeredLook kFpsOverlayLook{255, true, 0x000000};

// One colour channel of a layered window at `alpha` over the channel
// beneath: (alpha x layer + (255 - alpha) x beneath) / 255, rounded to the
// nearest integer (an exact half cannot occur: twice the sum is even, 255
// times an odd number is odd).
std::uint8_t blendChannel(std::uint8_t layer, std::uint8_t beneath, std::uint8_t alpha);

// A pixel of a layered window over the pixel beneath, as the screen shows
// it.
std::uint32_t layeredPixel(std::uint32_t layer, std::uint32_t beneath, const LayeredLook& look);

// Rows of pixels in a buffer: `width` x `height` pixels, each row starting
// `stride` pixels after the one above it.
template <class Pixel>
struct PixelRows {
    std::span<Pixel> buffer;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;

    // Whether it holds at least one pixel and every row lies in the buffer.
    bool valid() const {
        if (width <= 0 || height <= 0 || stride < width) return false;
        const auto last = static_cast<std::uint64_t>(height - 1) * static_cast<std::uint64_t>(stride) +
                          static_cast<std::uint64_t>(width);
        return last <= buffer.size();
    }
};
using FramePixels = PixelRows<std::uint32_t>;
using LayerPixels = PixelRows<const std::uint32_t>;

// Puts a layered window's pixels over a frame, its top-left pixel at
// (left, top) of the frame (either may be negative); what falls outside the
// frame is left out. False, with the frame untouched, when the frame or the
// layer is not valid.
bool composeLayer(const FramePixels& frame, std::int32_t left, std::int32_t top, const LayerPixels& layer,
                  const LayeredLook& look);

}  // namespace qira::shell
