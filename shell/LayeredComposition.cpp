#include "shell/LayeredComposition.h"

#include <algorithm>

namespace qira::shell {

namespace {

constexpr std::uint32_t kColourMask = 0x00FFFFFF;

}  // namespace

std::uint8_t blendChannel(std::uint8_t layer, std::uint8_t beneath, std::uint8_t alpha) {
    const std::uint32_t sum = static_cast<std::uint32_t>(alpha) * layer + (255U - alpha) * static_cast<std::uint32_t>(beneath);
    return static_cast<std::uint8_t>((sum + 127U) / 255U);
}

std::uint32_t layeredPixel(std::uint32_t layer, std::uint32_t beneath, const LayeredLook& look) {
    if (look.keyed && (layer & kColourMask) == (look.key & kColourMask)) return beneath & kColourMask;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto l = static_cast<std::uint8_t>(layer >> shift);
        const auto b = static_cast<std::uint8_t>(beneath >> shift);
        out |= static_cast<std::uint32_t>(blendChannel(l, b, look.alpha)) << shift;
    }
    return out;
}

bool composeLayer(const FramePixels& frame, std::int32_t left, std::int32_t top, const LayerPixels& layer,
                  const LayeredLook& look) {
    if (!frame.valid() || !layer.valid()) return false;
    // The layer's rows and columns that fall on the frame.
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(left));
    const std::int64_t endColumn =
        std::min<std::int64_t>(layer.width, static_cast<std::int64_t>(frame.width) - left);
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(top));
    const std::int64_t endRow = std::min<std::int64_t>(layer.height, static_cast<std::int64_t>(frame.height) - top);
    for (std::int64_t y = firstRow; y < endRow; ++y) {
        const std::int64_t from = y * layer.stride;
        const std::int64_t onto = (y + top) * frame.stride + left;
        for (std::int64_t x = firstColumn; x < endColumn; ++x) {
            std::uint32_t& pixel = frame.buffer[static_cast<std::size_t>(onto + x)];
            pixel = layeredPixel(layer.buffer[static_cast<std::size_t>(from + x)], pixel, look);
        }
    }
    return true;
}

}  // namespace qira::shell
