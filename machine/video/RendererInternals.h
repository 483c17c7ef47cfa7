#pragma once
// What the renderer's layer and sprite code share within one render.

#include <array>
#include <cstdint>
#include <cstring>

#include "machine/video/Um6618Renderer.h"
#include "machine/video/VideoRamAddress.h"

namespace qira::hardware::render {

// mosaic(m, i) = (i / m) x m for m = 1..8 and i = 0..319.
struct MosaicTable {
    std::array<std::array<std::uint16_t, kFrameWidth>, 9> values{};
    constexpr MosaicTable() {
        for (int m = 1; m <= 8; ++m) {
            for (int i = 0; i < kFrameWidth; ++i) {
                values[m][i] = static_cast<std::uint16_t>(i / m * m);
            }
        }
    }
};
inline constexpr MosaicTable kMosaic{};
inline int mosaic(int m, int i) { return kMosaic.values[m][i]; }

// Pixel (px, py) of pattern `tile` at `depth` bits: tile n starts at byte
// n x 8 x depth, rows of 8 pixels, the first pixel in the top bits.
inline unsigned patternPixel(const std::uint8_t* ram, unsigned depth, std::uint32_t tile, unsigned px, unsigned py) {
    const std::uint32_t bit = px * depth;
    const std::uint8_t byte = videoRamByte(ram, tile * 8u * depth + py * depth + bit / 8u);
    return (byte >> (8u - depth - (bit & 7u))) & ((1u << depth) - 1u);
}

// Row py of pattern `tile` at `depth` bits as one number, its first pixel
// in the top bits: pixel px is (bits >> (depth x (7 - px))) AND the depth's
// mask, the same pixel as patternPixel.
inline std::uint64_t patternRow(const std::uint8_t* ram, unsigned depth, std::uint32_t tile, unsigned py) {
    const std::uint32_t first = tile * 8u * depth + py * depth;
    std::uint64_t bits = 0;
    for (unsigned b = 0; b < depth; ++b) {
        bits = bits << 8 | videoRamByte(ram, first + b);
    }
    return bits;
}

// patternRow for a depth known when compiling: one big-endian load. A row
// of a tile masked by its depth's tile mask never runs past the end of video
// RAM, and wrapping its start is the same as wrapping each byte: the row
// starts at a multiple of its own length.
template <unsigned Depth>
inline std::uint64_t patternRowOf(const std::uint8_t* ram, std::uint32_t tile, unsigned py) {
    static_assert(Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8);
    const std::uint8_t* row = ram + ((tile * 8u * Depth + py * Depth) & kVideoRamMask);
    if constexpr (Depth == 8) {
        std::uint64_t bits;
        std::memcpy(&bits, row, sizeof bits);
        return __builtin_bswap64(bits);
    } else if constexpr (Depth == 4) {
        std::uint32_t bits;
        std::memcpy(&bits, row, sizeof bits);
        return __builtin_bswap32(bits);
    } else if constexpr (Depth == 2) {
        return static_cast<std::uint64_t>(row[0]) << 8 | row[1];
    } else {
        return row[0];
    }
}

// Which code a render draws with: the fast paths, each made for a common
// case (no mosaic, no contest for a priority level, whole runs of pixels),
// where they apply, or the general per-pixel code everywhere. Both draw the
// same picture and planes; the tests hold them to it.
enum class RenderPaths : std::uint8_t { kFast, kGeneral };

struct RenderContext {
    const PresentationDescriptor& d;
    const std::uint8_t* ram;
    std::uint32_t* frame;
    std::uint8_t* layerPriority;
    std::uint8_t* layerHigh;
    std::uint16_t* layerColour;
    SpritePlanes sprites;
    std::array<std::uint32_t, 256> colours;
    int x0, x1, y0, y1;  // the display window
    bool general;        // RenderPaths::kGeneral
};

// renderUm6618Frame (windowRowsOnly false) and renderUm6618WindowRows
// (true), drawn along the given paths.
std::uint64_t renderPicture(const PresentationDescriptor& d, std::uint32_t* frame, std::uint64_t pixelCount,
                            std::uint8_t* side, bool windowRowsOnly, RenderPaths paths);

// The sprite layer: its table walk into the sprite planes, and its
// composite over the picture once the layers are drawn.
void drawSprites(const RenderContext& c);
void compositeSprites(const RenderContext& c);

}  // namespace qira::hardware::render
