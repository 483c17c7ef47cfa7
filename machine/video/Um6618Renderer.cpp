#include "machine/video/Um6618Renderer.h"

#include <algorithm>
#include <cstring>

#include "machine/video/RendererInternals.h"
#include "machine/video/Um6618Registers.h"

namespace qira::hardware {

using render::RenderContext;

namespace {

struct MapSize {
    int tilesWide;
    int tilesHigh;
    int width;   // pixels
    int height;
};

// Control bits 8-11 of a tilemap or rotation/zoom layer.
int mapSizeCode(std::uint16_t control) { return (control & 0x0100) != 0 ? 7 : (control >> 9) & 7; }

MapSize mapSize(std::uint16_t control) {
    static constexpr int kTiles[8][2] = {{8, 8}, {16, 16}, {32, 32}, {64, 32}, {32, 32}, {128, 32}, {64, 64}, {32, 32}};
    const int* t = kTiles[mapSizeCode(control)];
    return {t[0], t[1], t[0] * 8, t[1] * 8};
}

bool hasLargeMap(std::uint16_t control) {
    const int code = mapSizeCode(control);
    return code == 4 || code == 7;
}

// A map of `tiles` words from `mapBase` (in words) must lie inside the
// 64 Ki words of video RAM.
bool mapFits(std::uint32_t mapBase, std::uint32_t tiles) {
    return mapBase <= 0xFFFF && 0x10000 - mapBase >= tiles;
}

std::uint32_t tileCount(std::uint16_t control) {
    const MapSize size = mapSize(control);
    return static_cast<std::uint32_t>(size.tilesWide * size.tilesHigh);
}

int signExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<int>(value ^ sign) - static_cast<int>(sign);
}

std::uint32_t paletteColour(std::uint16_t word) {
    const std::uint32_t r = word & 0x1F;
    const std::uint32_t g = (word >> 5) & 0x1F;
    const std::uint32_t b = (word >> 10) & 0x1F;
    const auto expand = [](std::uint32_t v) { return (v << 3) | (v >> 2); };
    return 0xFF000000u | (expand(r) << 16) | (expand(g) << 8) | expand(b);
}

std::uint32_t tileMaskForDepth(unsigned depth) {
    switch (depth) {
        case 1: return 0x3FFF;
        case 2: return 0x1FFF;
        case 4: return 0x0FFF;
        default: return 0x07FF;
    }
}

bool windowValid(const std::array<std::uint16_t, 4>& w, int width, int height) {
    return w[kWindowX1] <= width && w[kWindowX0] <= w[kWindowX1] && w[kWindowY1] <= height &&
           w[kWindowY0] <= w[kWindowY1];
}

std::uint8_t validate(const PresentationDescriptor& d, const std::uint32_t* frame, std::uint64_t pixelCount,
                      const std::uint8_t* side) {
    if (side == nullptr) {
        return kRenderNoSideBuffer;
    }
    if (d.videoRam == nullptr || d.videoRamSize != kUm6618VideoRamBytes) {
        return kRenderVideoRamSize;
    }
    if (d.palette == nullptr || d.paletteSize != kUm6618PaletteWords) {
        return kRenderPaletteSize;
    }
    if (frame == nullptr || pixelCount != kFramePixels) {
        return kRenderPixelCount;
    }
    if (!windowValid(d.displayWindow, kFrameWidth, kFrameHeight)) {
        return kRenderDisplayWindow;
    }
    for (const PresentationTilemapLayer& layer : d.layer) {
        if (layer.enabled && !mapFits(layer.mapBase, tileCount(layer.control))) {
            return kRenderMapOutside;
        }
    }
    const PresentationSprites& s = d.sprites;
    if (s.enabled && (s.count > 4096 || s.tableBase > 0x10000 || (0x10000 - s.tableBase) / 4 < s.count)) {
        return kRenderSpriteTable;
    }
    const PresentationRotationZoom& roz = d.roz;
    if (roz.enabled && (roz.control & 3) != 0) {
        const std::uint32_t tiles = (roz.control & 0x0F00) == 0 ? 1024 : tileCount(roz.control);
        if (!mapFits(roz.mapBase, tiles)) {
            return kRenderMapOutside;
        }
    }
    return 0;
}

std::uint32_t featureFlags(const PresentationDescriptor& d) {
    std::uint32_t flags = 0;
    for (const PresentationTilemapLayer& layer : d.layer) {
        if (layer.enabled && hasLargeMap(layer.control)) {
            flags |= kFeatureLargeMap;
        }
    }
    if (d.roz.enabled && hasLargeMap(d.roz.control)) {
        flags |= kFeatureLargeMap;
    }
    if (d.secondWindow.enabled) {
        flags |= kFeatureSecondWindow;
    }
    return flags;
}

bool anyElementEnabled(const PresentationDescriptor& d) {
    return d.layer[0].enabled || d.layer[1].enabled || d.layer[2].enabled || d.sprites.enabled || d.roz.enabled ||
           d.window.enabled || d.secondWindow.enabled;
}

// The index that colour addition adds: the sprite pixel when it lies in
// front of what the layers show so far but behind this level, else what the
// layers show.
unsigned colourBeneath(const RenderContext& c, int p, unsigned level) {
    if (c.d.sprites.enabled && c.sprites.colour[p] != 0) {
        const unsigned sp = c.sprites.priority[p];
        const unsigned lp = c.layerPriority[p];
        if (level < sp && (sp < lp || (sp == lp && c.layerHigh[p] == 0))) {
            return c.sprites.colour[p];
        }
    }
    return c.layerColour[p];
}

inline void putLayerPixel(const RenderContext& c, int p, unsigned index, unsigned level, bool high, bool add) {
    if (add) {
        index = (index + colourBeneath(c, p, level)) & 0xFF;
    }
    c.frame[p] = c.colours[index];
    c.layerColour[p] = static_cast<std::uint16_t>(index);
    c.layerPriority[p] = static_cast<std::uint8_t>(level);
    c.layerHigh[p] = high ? 1 : 0;
}

// A map entry: bits 0-9 tile, 10 flip vertically, 11 flip horizontally,
// 12-15 palette bank. With the high-half flag the bank gets bit 3 and the
// pixel the high flag unless entry bit 15 is set.
struct MapEntry {
    std::uint32_t tile = 0;  // with the layer's tile bank, masked by depth
    unsigned bank = 0;
    bool flipH = false;
    bool flipV = false;
    bool high = false;

    unsigned px(unsigned column) const { return flipH ? 7 - (column & 7) : column & 7; }
    unsigned py(unsigned row) const { return flipV ? 7 - (row & 7) : row & 7; }
};

// Decodes map entries, once for each run of pixels that share one.
class MapEntryReader {
public:
    MapEntryReader(const std::uint8_t* ram, bool highHalf, std::uint32_t tileOffset, std::uint32_t tileMask)
        : ram_(ram), highHalf_(highHalf), tileOffset_(tileOffset), tileMask_(tileMask) {}

    const MapEntry& at(std::uint32_t address) {
        if (address != address_) {
            address_ = address;
            const std::uint16_t word = videoRamWord(ram_, address);
            entry_.tile = ((word & 0x03FFu) + tileOffset_) & tileMask_;
            entry_.bank = word >> 12;
            entry_.flipH = (word & 0x0800) != 0;
            entry_.flipV = (word & 0x0400) != 0;
            entry_.high = false;
            if (highHalf_) {
                entry_.bank |= 8;
                entry_.high = (word & 0x8000) == 0;
            }
        }
        return entry_;
    }

private:
    const std::uint8_t* ram_;
    bool highHalf_;
    std::uint32_t tileOffset_;
    std::uint32_t tileMask_;
    std::uint32_t address_ = 0xFFFFFFFF;
    MapEntry entry_;
};

// A tilemap pixel at picture position p: drawn when opaque and the level is
// in front of what is there (or equal, with the high flag over a pixel
// without it).
inline void putTilemapPixel(const RenderContext& c, int p, unsigned pixel, const MapEntry& e, unsigned depth,
                            unsigned level, bool add) {
    if (pixel == 0) {
        return;
    }
    const unsigned planeLevel = c.layerPriority[p];
    if (level < planeLevel || (level == planeLevel && e.high && c.layerHigh[p] == 0)) {
        const unsigned index = depth < 8 ? (pixel + e.bank * 16) & 0xFF : pixel;
        putLayerPixel(c, p, index, level, e.high, add);
    }
}

// One line of a tilemap layer without mosaic, for the fast path.
struct TilemapLine {
    int y;
    int row;                   // map row in pixels, mirrored under the layer's flip
    int sx;                    // horizontal offset
    std::uint32_t rowEntries;  // byte address of the map row's first entry
    int x, xEnd;               // the columns drawn
    int width;                 // map width in pixels
    bool flipH;
};

// Reverses the order of the eight Depth-bit pixels of a pattern row.
template <unsigned Depth>
std::uint64_t reversePixels(std::uint64_t bits) {
    if constexpr (Depth == 8) {
        return __builtin_bswap64(bits);
    } else if constexpr (Depth == 4) {
        const std::uint32_t v = __builtin_bswap32(static_cast<std::uint32_t>(bits));
        return ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    } else {
        std::uint32_t v = __builtin_bswap16(static_cast<std::uint16_t>(bits));
        v = ((v >> 4) & 0x0F0Fu) | ((v & 0x0F0Fu) << 4);
        return ((v >> 2) & 0x3333u) | ((v & 0x3333u) << 2);
    }
}

// A tilemap line without mosaic: each run of pixels inside one map cell
// decodes its entry and reads its pattern row once, a row of transparent
// pixels is passed over whole, a whole cell is drawn unrolled, and the
// priority test is made only when another element has drawn at this level
// before (Contested): levels are drawn from 7 down, so otherwise every pixel
// already drawn lies behind.
template <unsigned Depth, bool Add, bool Contested>
void drawTilemapLine(const RenderContext& c, const TilemapLine& line, MapEntryReader& entries, unsigned level) {
    constexpr unsigned kMask = (1u << Depth) - 1u;
    const int base = line.y * kFrameWidth;
    std::uint32_t* frame = c.frame + base;
    std::uint16_t* colour = c.layerColour + base;
    std::uint8_t* priority = c.layerPriority + base;
    std::uint8_t* high = c.layerHigh + base;
    const auto levelByte = static_cast<std::uint8_t>(level);
    const TilemapLine l = line;  // a copy that the planes' stores cannot touch
    int x = l.x;
    while (x < l.xEnd) {
        const int u = (x + l.sx) & (l.width - 1);
        const int run = std::min(8 - (u & 7), l.xEnd - x);
        const int col = l.flipH ? l.width - 1 - u : u;
        const MapEntry& e = entries.at(l.rowEntries + wordsToBytes(static_cast<std::uint32_t>(col / 8)));
        std::uint64_t bits = render::patternRowOf<Depth>(c.ram, e.tile, e.py(static_cast<unsigned>(l.row)));
        if (bits == 0) {
            x += run;
            continue;
        }
        const unsigned bankBase = Depth < 8 ? e.bank * 16 : 0;
        const std::uint8_t highFlag = e.high ? 1 : 0;
        const bool entryHigh = e.high;
        const auto put = [&](int at, unsigned pixel) {
            if constexpr (Contested) {
                const unsigned planeLevel = priority[at];
                if (!(level < planeLevel || (level == planeLevel && entryHigh && high[at] == 0))) {
                    return;
                }
            }
            unsigned index = pixel + bankBase;
            if constexpr (Add) {
                index = (index + colourBeneath(c, base + at, level)) & 0xFF;
            }
            frame[at] = c.colours[index];
            colour[at] = static_cast<std::uint16_t>(index);
            priority[at] = levelByte;
            high[at] = highFlag;
        };
        // Inside one cell the pattern column moves by one a pixel, backwards
        // when exactly one of the layer and the entry flips.
        const bool backwards = l.flipH != e.flipH;
        if (run == 8) {
            if (backwards) {
                bits = reversePixels<Depth>(bits);
            }
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                const unsigned pixel = static_cast<unsigned>(bits >> (Depth * (7 - i))) & kMask;
                if (pixel != 0) {
                    put(x + i, pixel);
                }
            }
            x += 8;
            continue;
        }
        // Part of a cell: the pixel's place in the row moves by the depth.
        int shift = static_cast<int>(Depth * (7 - e.px(static_cast<unsigned>(col))));
        const int shiftStep = backwards ? static_cast<int>(Depth) : -static_cast<int>(Depth);
        for (const int end = x + run; x < end; ++x, shift += shiftStep) {
            const unsigned pixel = static_cast<unsigned>(bits >> shift) & kMask;
            if (pixel != 0) {
                put(x, pixel);
            }
        }
    }
}

// What pick.template operator()<Depth, A, B>() answers for a depth of 2, 4
// or 8 bits and the flags a and b: the instance of a line drawer made for
// them.
template <class Pick>
auto specialised(unsigned depth, bool a, bool b, Pick pick) {
    const auto withDepth = [a, b, pick]<unsigned Depth>() {
        if (a) {
            return b ? pick.template operator()<Depth, true, true>() : pick.template operator()<Depth, true, false>();
        }
        return b ? pick.template operator()<Depth, false, true>() : pick.template operator()<Depth, false, false>();
    };
    switch (depth) {
        case 2: return withDepth.template operator()<2>();
        case 4: return withDepth.template operator()<4>();
        default: return withDepth.template operator()<8>();
    }
}

// `contested`: another element has drawn at this level in this picture.
void drawTilemapLayer(const RenderContext& c, int n, unsigned level, bool contested) {
    static constexpr unsigned kDepth[3][8] = {{2, 4, 8, 4, 8, 8, 8, 8}, {2, 4, 4, 4, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}};
    const PresentationTilemapLayer& layer = c.d.layer[n];
    const unsigned depth = kDepth[n][c.d.layerDepthMode & 7];
    const unsigned bankShift = depth == 8 ? 8 : depth == 4 ? 9 : 10;
    const std::uint32_t bankOffset = static_cast<std::uint32_t>((layer.bank >> 12) & 7) << bankShift;
    const std::uint32_t tileMask = tileMaskForDepth(depth);
    const MapSize size = mapSize(layer.control);
    const bool flipV = (layer.control & 0x0001) != 0;
    const bool flipH = (layer.control & 0x0002) != 0;
    const int m = ((layer.control >> 2) & 7) + 1;
    const bool wrap = (layer.control & 0x0020) != 0;
    const bool add = (layer.control & 0x0040) != 0;
    int scrollX = signExtend(layer.scrollX, 11);
    int scrollY = signExtend(layer.scrollY, 12);
    if (flipH) {
        scrollX ^= size.width - 1;
    }
    if (flipV) {
        scrollY ^= size.height - 1;
    }
    const std::uint32_t mapByte = wordsToBytes(layer.mapBase);
    MapEntryReader entries(c.ram, (layer.flags & 0x0200) != 0, bankOffset, tileMask);
    const auto fastLine =
        !c.general && m == 1
            ? specialised(depth, add, contested, []<unsigned D, bool A, bool C>() { return &drawTilemapLine<D, A, C>; })
            : nullptr;

    for (int y = c.y0; y < c.y1; ++y) {
        if (!wrap && (y + scrollY < 0 || y + scrollY >= size.height)) {
            continue;
        }
        int row = (layer.flags & 0x0800) != 0
                      ? scrollY + static_cast<std::int16_t>(videoRamWord(c.ram, tableBaseBytes(layer.lineScrollYTable) + 2u * y))
                      : scrollY + render::mosaic(m, y);
        row &= size.height - 1;
        if (flipV) {
            row = size.height - 1 - row;
        }
        int sx = scrollX;
        if ((layer.flags & 0x4000) != 0) {
            const std::uint32_t offset = (layer.flags & 0x0100) != 0 ? 2u * y : 0u;
            sx += static_cast<std::int16_t>(videoRamWord(c.ram, tableBaseBytes(layer.lineScrollXTable) + offset));
        }
        const std::uint32_t rowEntries = mapByte + wordsToBytes(static_cast<std::uint32_t>(row / 8 * size.tilesWide));
        if (fastLine != nullptr) {
            TilemapLine line{y, row, sx, rowEntries, c.x0, c.x1, size.width, flipH};
            if (!wrap) {
                line.x = std::max(line.x, -sx);
                line.xEnd = std::min(line.xEnd, size.width - sx);
            }
            fastLine(c, line, entries, level);
            continue;
        }
        for (int x = c.x0; x < c.x1; ++x) {
            if (!wrap && (x + sx < 0 || x + sx >= size.width)) {
                continue;
            }
            int col = (render::mosaic(m, x) + sx) & (size.width - 1);
            if (flipH) {
                col = size.width - 1 - col;
            }
            const MapEntry& e = entries.at(rowEntries + wordsToBytes(static_cast<std::uint32_t>(col / 8)));
            const unsigned pixel = render::patternPixel(c.ram, depth, e.tile, e.px(col), e.py(row));
            putTilemapPixel(c, y * kFrameWidth + x, pixel, e, depth, level, add);
        }
    }
}

// Start coordinates are 24-bit signed values with 8 fraction bits; all
// rotation/zoom coordinates are kept with 16 fraction bits in 64-bit
// arithmetic (the products of 24-bit starts, 16-bit steps and line numbers
// overflow 32 bits). A per-line start entry is a 24-bit value: the sum
// below is wrapped to 24 bits and sign-extended from bit 23, which is the
// same as taking its 16-fraction-bit form modulo 2^32 as a signed number.
std::int64_t lineStart(const RenderContext& c, std::uint32_t tableWords, std::int64_t start, int step, int y,
                       bool indexedByLine, bool bitmap) {
    const std::uint32_t table = wordsToBytes(tableWords);
    if (!indexedByLine) {
        return std::int64_t{static_cast<std::int16_t>(videoRamWord(c.ram, table))} * 65536 + start * 256;
    }
    const std::uint32_t entry = table + 4u * static_cast<std::uint32_t>(y);
    const std::int64_t value = ((videoRamWord(c.ram, entry) & 0xFF) << 16) | videoRamWord(c.ram, entry + 2);
    const std::int64_t sum = (bitmap ? 0 : start) + value - std::int64_t{step} * y;
    return std::int64_t{signExtend(static_cast<std::uint32_t>(sum), 24)} * 256;
}

// floor(a / b) and ceil(a / b) for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// Narrows the columns [first, end) to those x at which start + step x lies
// inside 0 .. limit - 1.
void keepInside(std::int64_t start, std::int64_t step, std::int64_t limit, int& first, int& end) {
    std::int64_t low = first;
    std::int64_t high = end - 1;
    if (step == 0) {
        if (start < 0 || start >= limit) {
            high = low - 1;
        }
    } else if (step > 0) {
        low = std::max(low, ceilDiv(-start, step));
        high = std::min(high, floorDiv(limit - 1 - start, step));
    } else {
        low = std::max(low, ceilDiv(start - (limit - 1), -step));
        high = std::min(high, floorDiv(start, -step));
    }
    if (high < low) {
        end = first;
        return;
    }
    first = static_cast<int>(low);
    end = static_cast<int>(high + 1);
}

// One line of the rotation/zoom layer in a tile mode (depth modes 1-3, not
// the bitmap) without mosaic, for the fast path.
struct RotationZoomLine {
    int y;
    int x, xEnd;                  // the columns drawn
    std::int64_t sourceX, sourceY;  // the source at column x, 16 fraction bits
    std::int64_t stepX, stepY;      // the source's move from one column to the next
    std::uint32_t mapByte;
    MapSize size;
};

// A rotation/zoom line in a tile mode without mosaic. The caller has cut the
// columns to those whose source lies inside the map when the layer does not
// wrap. The source's cell is decoded once for as long as the source stays
// in it, and cells whose every pixel is transparent are passed over. Without
// rotation (Rotated false: the source line does not change along the line)
// the cell's one pattern row is read once; with it, each pixel is read from
// the cell's pattern. No priority test: the layer wins ties and comes after
// the tilemap layers of its level, so every pixel already drawn lies at its
// level or behind it.
template <unsigned Bits, bool Add, bool Rotated>
void drawRotationZoomLine(const RenderContext& c, const RotationZoomLine& lineIn, MapEntryReader& entries,
                          unsigned level) {
    constexpr unsigned kMask = (1u << Bits) - 1u;
    constexpr unsigned kTileBytes = 8 * Bits;
    constexpr unsigned kBitsShift = Bits == 8 ? 3 : Bits == 4 ? 2 : 1;
    const RotationZoomLine line = lineIn;  // a copy that the planes' stores cannot touch
    const int base = line.y * kFrameWidth;
    std::uint32_t* const frame = c.frame + base;
    std::uint16_t* const colour = c.layerColour + base;
    std::uint8_t* const priority = c.layerPriority + base;
    std::uint8_t* const high = c.layerHigh + base;
    // The source pixel depends only on the low 32 bits of the coordinates
    // (16 fraction bits and at most 10 of position), so they are carried
    // modulo 2^32; from bit 19 up they count cells.
    const auto stepX = static_cast<std::uint32_t>(line.stepX);
    const auto stepY = static_cast<std::uint32_t>(line.stepY);
    auto sourceX = static_cast<std::uint32_t>(line.sourceX);
    auto sourceY = static_cast<std::uint32_t>(line.sourceY);
    // What the source's cell gives, for as long as the source stays in it:
    // its pattern (null when every pixel comes out transparent; a masked
    // tile lies wholly inside video RAM) or without rotation its one pattern
    // row, the flips as masks of the pixel's column and row inside the tile
    // (the pixel of column px lies depth x (px XOR 7) bits up in a row), the
    // palette base and the high flag.
    std::uint32_t cached = 0xFFFFFFFF;
    const std::uint8_t* tile = nullptr;
    std::uint64_t row = 0;
    unsigned flipX = 0;
    unsigned flipY = 0;
    unsigned bankBase = 0;
    std::uint8_t highFlag = 0;
    for (int x = line.x; x < line.xEnd; ++x, sourceX += stepX, sourceY += stepY) {
        // The cell's column and line, unwrapped: a source that wraps around
        // the map only reads its cell again.
        const std::uint32_t key = Rotated ? (sourceX >> 19) ^ (sourceY >> 19 << 13) : sourceX >> 19;
        if (key != cached) {
            cached = key;
            const std::uint32_t sx = (sourceX >> 16) & static_cast<std::uint32_t>(line.size.width - 1);
            const std::uint32_t sy = (sourceY >> 16) & static_cast<std::uint32_t>(line.size.height - 1);
            const MapEntry& e = entries.at(
                line.mapByte + wordsToBytes((sy / 8) * static_cast<std::uint32_t>(line.size.tilesWide) + sx / 8));
            tile = c.ram + ((e.tile * kTileBytes) & kVideoRamMask);
            flipX = e.flipH ? 7 : 0;
            flipY = e.flipV ? 7 : 0;
            // Below 8 bits the index is the pixel plus the bank shifted past
            // it, never above 255.
            bankBase = Bits < 8 ? e.bank << Bits : 0;
            highFlag = e.high ? 1 : 0;
            std::uint64_t any = bankBase;
            if constexpr (Rotated) {
                for (unsigned i = 0; i < kTileBytes; i += 8) {
                    std::uint64_t eight;
                    std::memcpy(&eight, tile + i, 8);
                    any |= eight;
                }
            } else {
                row = render::patternRowOf<Bits>(c.ram, e.tile, e.py(sy));
                any |= row;
            }
            if (any == 0) {
                tile = nullptr;
            }
        }
        if (tile == nullptr) {
            continue;
        }
        const unsigned px = ((sourceX >> 16) & 7) ^ flipX;
        unsigned pixel = 0;
        if constexpr (Rotated) {
            const unsigned py = ((sourceY >> 16) & 7) ^ flipY;
            const unsigned bit = px * Bits;
            pixel = (tile[py * Bits + bit / 8] >> (8 - Bits - (bit & 7))) & kMask;
        } else {
            pixel = static_cast<unsigned>(row >> ((px ^ 7) << kBitsShift)) & kMask;
        }
        unsigned index = pixel + bankBase;
        if (index == 0) {
            continue;
        }
        if constexpr (Add) {
            index = (index + colourBeneath(c, base + x, level)) & 0xFF;
        }
        frame[x] = c.colours[index];
        colour[x] = static_cast<std::uint16_t>(index);
        priority[x] = static_cast<std::uint8_t>(level);
        high[x] = highFlag;
    }
}

void drawRotationZoomLayer(const RenderContext& c, unsigned level) {
    const PresentationRotationZoom& roz = c.d.roz;
    const unsigned depthMode = roz.control & 3;
    static constexpr unsigned kBits[4] = {1, 2, 4, 8};
    const unsigned bits = kBits[depthMode];
    const bool bitmap = depthMode == 3 && c.d.rozBitmapSelect == 8;
    const int m = ((roz.control >> 2) & 7) + 1;
    const bool wrap = (roz.control & 0x0020) != 0;
    const bool add = (roz.control & 0x0040) != 0;
    const MapSize size = mapSize(roz.control);
    const std::uint32_t tileMask = tileMaskForDepth(bits);
    const unsigned bankShift = 11 - depthMode;  // 10, 9, 8 for depth modes 1, 2, 3
    const std::uint32_t bankOffset = static_cast<std::uint32_t>((roz.bank >> 12) & 0xF) << bankShift;
    const std::uint32_t mapByte = wordsToBytes(roz.mapBase);
    MapEntryReader entries(c.ram, (roz.flags & 0x0200) != 0, bankOffset, tileMask);
    const std::int64_t startX = signExtend(roz.startX, 24);
    const std::int64_t startY = signExtend(roz.startY, 24);
    const std::int64_t stepB = std::int64_t{roz.stepXY} * 256;
    const std::int64_t stepC = roz.stepYX;
    const std::int64_t stepD = roz.stepYY;
    const std::int64_t limitX = std::int64_t{size.width} << 16;
    const std::int64_t limitY = std::int64_t{size.height} << 16;
    const bool lineTables = (roz.flags & 0xC040) != 0;
    const bool indexedByLine = bitmap || depthMode == 0 || (roz.flags & 0x0100) != 0;
    const auto fastLine = !c.general && m == 1 && depthMode != 0 && !bitmap
                              ? specialised(bits, add, roz.stepYX != 0,
                                            []<unsigned D, bool A, bool R>() { return &drawRotationZoomLine<D, A, R>; })
                              : nullptr;

    for (int y = c.y0; y < c.y1; ++y) {
        const int yp = render::mosaic(m, y);
        std::int64_t x0 = startX * 256;
        std::int64_t y0 = startY * 256;
        std::int64_t stepA = std::int64_t{roz.stepXX} * 256;
        if (lineTables) {
            if ((roz.flags & 0x0040) != 0) {
                const std::int16_t step =
                    static_cast<std::int16_t>(videoRamWord(c.ram, wordsToBytes(roz.lineStepTable) + 2u * y));
                if (depthMode == 0 && step == 0) {
                    continue;
                }
                stepA = std::int64_t{step} * 256;
            }
            if ((roz.flags & 0x4000) != 0) {
                x0 = lineStart(c, roz.lineStartXTable, startX, roz.stepXY, y, indexedByLine, bitmap);
            }
            if ((roz.flags & 0x8000) != 0) {
                y0 = lineStart(c, roz.lineStartYTable, startY, roz.stepYY, y, indexedByLine, bitmap);
            }
            if (depthMode != 0 && stepA == 0 && roz.stepYX == 0) {
                continue;
            }
        }
        const std::int64_t rowX = x0 + stepB * yp;
        const std::int64_t rowY = y0 + stepD * yp * 256;
        if (fastLine != nullptr) {
            // Without mosaic x' = x: the source moves by the steps from one
            // column to the next.
            RotationZoomLine line{y, c.x0, c.x1, 0, 0, stepA, stepC * 256, mapByte, size};
            if (!wrap) {
                keepInside(rowX, stepA, limitX, line.x, line.xEnd);
                keepInside(rowY, stepC * 256, limitY, line.x, line.xEnd);
            }
            line.sourceX = rowX + stepA * line.x;
            line.sourceY = rowY + stepC * 256 * line.x;
            fastLine(c, line, entries, level);
            continue;
        }
        // Without mosaic x' = x, so the source moves by the steps from one
        // pixel to the next (the same sums as the products).
        std::int64_t nextX = rowX + stepA * c.x0;
        std::int64_t nextY = rowY + stepC * c.x0 * 256;
        for (int x = c.x0; x < c.x1; ++x) {
            std::int64_t sourceX = nextX;
            std::int64_t sourceY = nextY;
            if (m == 1) {
                nextX += stepA;
                nextY += stepC * 256;
            } else {
                const int xp = render::mosaic(m, x);
                sourceX = rowX + stepA * xp;
                sourceY = rowY + stepC * xp * 256;
            }
            if (!wrap && (sourceX < 0 || sourceX >= limitX || sourceY < 0 || sourceY >= limitY)) {
                continue;
            }
            const auto sx = static_cast<std::uint32_t>((sourceX >> 16) & (size.width - 1));
            const auto sy = static_cast<std::uint32_t>((sourceY >> 16) & (size.height - 1));
            unsigned index = 0;
            bool high = false;
            if (bitmap) {
                index = videoRamByte(c.ram, roz.bank * 4u + sx + sy * static_cast<std::uint32_t>(size.width));
            } else if (depthMode == 0) {
                // One bit per pixel from the fixed pattern area.
                const std::uint32_t cell = (sy / 8) * static_cast<std::uint32_t>(size.tilesWide) + sx / 8;
                const std::uint32_t address = 0x4400 + ((2 * cell) & 0x40) + ((2 * cell) & 0x180) + ((sx / 8) & 7) + (sy & 7) * 8;
                index = (videoRamByte(c.ram, address) >> (7 - (sx & 7))) & 1;
            } else {
                const std::uint32_t entryAddress =
                    mapByte + wordsToBytes((sy / 8) * static_cast<std::uint32_t>(size.tilesWide) + sx / 8);
                const MapEntry& e = entries.at(entryAddress);
                const unsigned pixel = render::patternPixel(c.ram, bits, e.tile, e.px(sx), e.py(sy));
                index = bits < 8 ? (pixel + (e.bank << bits)) & 0xFF : pixel;
                high = e.high;
            }
            if (index == 0) {
                continue;
            }
            const int p = y * kFrameWidth + x;
            if (level <= c.layerPriority[p]) {
                putLayerPixel(c, p, index, level, high, add);
            }
        }
    }
}

// `contested`: another element has drawn at this level in this picture.
void drawWindowSpan(const RenderContext& c, bool contested) {
    const std::array<std::uint16_t, 4>& w = c.d.window.words;
    const unsigned level = (w[0] >> 13) & 3;
    const unsigned index = w[0] & 0xFF;
    const bool perLine = (w[0] & 0x0100) != 0;
    const bool outside = (w[0] & 0x0800) != 0;
    const int offset = signExtend(w[2], 10);
    const auto levelByte = static_cast<std::uint8_t>(level);
    const std::uint32_t colour = c.colours[index];
    for (int y = c.y0; y < c.y1; ++y) {
        const std::uint32_t entry = (tableBaseBytes(w[1]) + (perLine ? 4u * y : 0u)) & 0x1FFFC;
        const int start = static_cast<std::int16_t>(videoRamWord(c.ram, entry) + offset);
        const int end = static_cast<std::int16_t>(videoRamWord(c.ram, entry + 2) + offset);
        const int base = y * kFrameWidth;
        if (c.general) {
            for (int x = c.x0; x < c.x1; ++x) {
                const bool inside = start <= x && x < end;
                const int p = base + x;
                if (inside != outside && level < c.layerPriority[p]) {
                    c.frame[p] = colour;
                    c.layerColour[p] = static_cast<std::uint16_t>(index);
                    c.layerPriority[p] = levelByte;
                    c.layerHigh[p] = 1;
                }
            }
            continue;
        }
        // The columns drawn come in at most two spans; without an earlier
        // element at this level every pixel already drawn lies behind.
        const auto paint = [&](int from, int to) {
            from = std::max(from, c.x0);
            to = std::min(to, c.x1);
            if (to <= from) {
                return;
            }
            if (!contested) {
                std::fill(c.frame + base + from, c.frame + base + to, colour);
                std::fill(c.layerColour + base + from, c.layerColour + base + to, static_cast<std::uint16_t>(index));
                std::fill(c.layerPriority + base + from, c.layerPriority + base + to, levelByte);
                std::fill(c.layerHigh + base + from, c.layerHigh + base + to, std::uint8_t{1});
                return;
            }
            for (int p = base + from; p < base + to; ++p) {
                if (level < c.layerPriority[p]) {
                    c.frame[p] = colour;
                    c.layerColour[p] = static_cast<std::uint16_t>(index);
                    c.layerPriority[p] = levelByte;
                    c.layerHigh[p] = 1;
                }
            }
        };
        if (!outside) {
            paint(start, end);
        } else if (start >= end) {
            paint(c.x0, c.x1);
        } else {
            paint(c.x0, start);
            paint(end, c.x1);
        }
    }
}

// Fills rows [rowBegin, rowEnd) of the picture: the window part with the
// backdrop, the rest opaque black.
void fillBackdrop(const RenderContext& c, int rowBegin, int rowEnd, std::uint32_t backdrop) {
    for (int y = rowBegin; y < rowEnd; ++y) {
        std::uint32_t* row = c.frame + y * kFrameWidth;
        if (y < c.y0 || y >= c.y1) {
            std::fill_n(row, kFrameWidth, kOpaqueBlack);
            continue;
        }
        std::fill_n(row, c.x0, kOpaqueBlack);
        std::fill_n(row + c.x0, c.x1 - c.x0, backdrop);
        std::fill_n(row + c.x1, kFrameWidth - c.x1, kOpaqueBlack);
    }
}

// Resets the planes of rows [rowBegin, rowEnd) to "nothing drawn".
void clearPlanes(const RenderContext& c, int rowBegin, int rowEnd) {
    const int first = rowBegin * kFrameWidth;
    const int count = (rowEnd - rowBegin) * kFrameWidth;
    std::fill_n(c.layerPriority + first, count, std::uint8_t{15});
    std::fill_n(c.layerHigh + first, count, std::uint8_t{0});
    std::fill_n(c.layerColour + first, count, std::uint16_t{0});
    if (c.d.sprites.enabled) {
        std::fill_n(c.sprites.colour + first, count, std::uint16_t{0});
        std::fill_n(c.sprites.beneath + first, count, std::uint16_t{0});
        std::fill_n(c.sprites.priority + first, count, std::uint8_t{15});
        std::fill_n(c.sprites.flags + first, count, std::uint8_t{0});
    }
}

}  // namespace

std::uint64_t render::renderPicture(const PresentationDescriptor& d, std::uint32_t* frame, std::uint64_t pixelCount,
                                    std::uint8_t* side, bool windowRowsOnly, render::RenderPaths paths) {
    const std::uint8_t code = validate(d, frame, pixelCount, side);
    if (code != 0) {
        return code;
    }
    RenderContext c{d,
                    d.videoRam,
                    frame,
                    side + kLayerPriorityPlane,
                    side + kLayerHighPlane,
                    reinterpret_cast<std::uint16_t*>(side + kLayerColourPlane),
                    SpritePlanes::of(side),
                    {},
                    d.displayWindow[kWindowX0],
                    d.displayWindow[kWindowX1],
                    d.displayWindow[kWindowY0],
                    d.displayWindow[kWindowY1],
                    paths == render::RenderPaths::kGeneral};
    for (std::size_t i = 0; i < c.colours.size(); ++i) {
        c.colours[i] = paletteColour(d.palette[i]);
    }
    const int rowBegin = windowRowsOnly ? c.y0 : 0;
    const int rowEnd = windowRowsOnly ? c.y1 : kFrameHeight;

    const std::uint16_t windowWord = d.window.words[0];
    const bool windowBackdrop = d.window.enabled && (windowWord & 0x8900) == 0x0900;
    if (anyElementEnabled(d)) {
        fillBackdrop(c, rowBegin, rowEnd, c.colours[windowBackdrop ? windowWord & 0xFF : 0]);
    } else {
        std::fill(frame + rowBegin * kFrameWidth, frame + rowEnd * kFrameWidth, kOpaqueBlack);
    }
    clearPlanes(c, rowBegin, rowEnd);

    if (d.sprites.enabled && d.sprites.count > 0) {
        render::drawSprites(c);
    }
    for (int level = 7; level >= 0; --level) {
        const auto lv = static_cast<unsigned>(level);
        // Whether an element has drawn at this level already: until one has,
        // nothing drawn can tie with the level.
        bool contested = false;
        for (int n = 0; n < 3; ++n) {
            if (d.layer[n].enabled && (d.layer[n].control >> 13) == lv) {
                drawTilemapLayer(c, n, lv, contested);
                contested = true;
            }
        }
        if (d.roz.enabled && (d.roz.control >> 13) == lv) {
            drawRotationZoomLayer(c, lv);
            contested = true;
        }
        if (d.window.enabled && ((windowWord >> 13) & 3) == lv) {
            drawWindowSpan(c, contested);
        }
    }
    if (d.sprites.enabled) {
        render::compositeSprites(c);
    }
    return std::uint64_t{featureFlags(d)} << 32;
}

SpritePlanes SpritePlanes::of(std::uint8_t* side) {
    SpritePlanes planes;
    planes.colour = reinterpret_cast<std::uint16_t*>(side + kSpriteColourPlane);
    planes.beneath = reinterpret_cast<std::uint16_t*>(side + kSpriteBeneathPlane);
    planes.priority = side + kSpritePriorityPlane;
    planes.flags = side + kSpriteFlagsPlane;
    return planes;
}

std::uint64_t renderUm6618Frame(const PresentationDescriptor& descriptor, std::uint32_t* frame,
                                std::uint64_t pixelCount, std::uint8_t* sideBuffer) {
    return render::renderPicture(descriptor, frame, pixelCount, sideBuffer, false, render::RenderPaths::kFast);
}

std::uint64_t renderUm6618WindowRows(const PresentationDescriptor& descriptor, std::uint32_t* frame,
                                     std::uint64_t pixelCount, std::uint8_t* sideBuffer) {
    return render::renderPicture(descriptor, frame, pixelCount, sideBuffer, true, render::RenderPaths::kFast);
}

}  // namespace qira::hardware
