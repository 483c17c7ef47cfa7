// The sprite layer: the attribute table walk into the sprite planes, and
// the composite of those planes over the picture.

#include <algorithm>
#include <cstring>

#include "machine/video/RendererInternals.h"

namespace qira::hardware {

namespace {

constexpr std::uint8_t kMaskedFlag = 1;
constexpr std::uint8_t kHalfTransparentFlag = 2;

// Stores one opaque sprite pixel by the rules of its mode.
inline void putSpritePixel(const SpritePlanes& planes, int p, unsigned index, std::uint8_t priority,
                           std::uint8_t mode) {
    if (mode >= 2) {
        planes.flags[p] |= kMaskedFlag;
        return;
    }
    if (priority > planes.priority[p]) {
        return;
    }
    if (mode == 1) {
        planes.beneath[p] = planes.colour[p];
        planes.flags[p] |= kHalfTransparentFlag;
    } else {
        planes.flags[p] &= static_cast<std::uint8_t>(~kHalfTransparentFlag);
    }
    planes.colour[p] = static_cast<std::uint16_t>(index);
    planes.priority[p] = priority;
}

inline unsigned spriteColourIndex(unsigned pixel, unsigned depth, unsigned paletteBank) {
    return depth == 8 ? pixel : pixel + ((paletteBank << 4) & 0xFF);
}

inline std::uint32_t spriteTileMask(unsigned depth) { return depth == 8 ? 0x07FF : 0x0FFF; }

inline int ninthBitSigned(std::uint16_t word) {
    const int v = word & 0x1FF;
    return v >= 384 ? v - 512 : v;
}

constexpr int kHeightInTiles[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 22, 24, 26};

// One entry of the sprite attribute table.
struct Sprite {
    int x, y;
    int heightTiles;
    int verticalScale;    // k
    int widthCode;        // w: 1 << w tiles a row
    int mosaicSize;       // s
    std::uint8_t mode;
    bool flipV, flipH;
    unsigned tileBank;    // b
    std::uint8_t priority;
    int horizontalScale;  // e
    std::uint16_t single; // word 3 of a single tile, 0 for a tile map
    std::uint32_t mapAddress;
    int tilesWide;
};

class SpriteDrawer {
public:
    explicit SpriteDrawer(const render::RenderContext& c)
        : c_(c), depth_(c.d.sprites.eightBit ? 8u : 4u) {}

    void draw(const Sprite& s) {
        if (s.horizontalScale != 5 || s.verticalScale != 2) {
            drawScaled(s);
        } else if (s.mosaicSize != 0) {
            drawMosaic(s);
        } else {
            drawTiles(s);
        }
    }

private:
    const render::RenderContext& c_;
    unsigned depth_;

    bool rowVisible(int y) const { return y >= 0 && y < kFrameHeight && y >= c_.y0 && y < c_.y1; }
    bool columnVisible(int x) const { return x >= c_.x0 && x < c_.x1; }

    // The tile entry at (column, row) of the sprite's tiles; false when the
    // entry is skipped (an empty map entry, except that it still names tile
    // (b << 8) of 8-bit sprites with a tile bank).
    bool entryAt(const Sprite& s, int column, int row, std::uint16_t& entry) const {
        if (s.single != 0) {
            entry = s.single;
            return true;
        }
        entry = videoRamWord(c_.ram, s.mapAddress + wordsToBytes(static_cast<std::uint32_t>(row * s.tilesWide + column)));
        return entry != 0 || (s.tileBank != 0 && depth_ == 8);
    }

    std::uint32_t tileNumber(const Sprite& s, std::uint16_t entry) const {
        return ((entry & 0x03FFu) + (s.tileBank << (depth_ == 8 ? 8 : 9))) & spriteTileMask(depth_);
    }

    // The colour index of source pixel (sx, sy) of the whole sprite (already
    // mirrored under the sprite's flips); 0 when transparent.
    unsigned sourcePixel(const Sprite& s, int sx, int sy) const {
        std::uint16_t entry = 0;
        if (!entryAt(s, sx / 8, sy / 8, entry)) {
            return 0;
        }
        const unsigned px = (entry & 0x0800) != 0 ? 7 - (sx & 7) : sx & 7;
        const unsigned py = (entry & 0x0400) != 0 ? 7 - (sy & 7) : sy & 7;
        const unsigned pixel = render::patternPixel(c_.ram, depth_, tileNumber(s, entry), px, py);
        return pixel == 0 ? 0 : spriteColourIndex(pixel, depth_, entry >> 12);
    }

    void put(int x, int y, unsigned index, const Sprite& s) const {
        putSpritePixel(c_.sprites, y * kFrameWidth + x, index, s.priority, s.mode);
    }

    // Unscaled, without mosaic: whole 8x8 tiles.
    void drawTiles(const Sprite& s) const {
        if (s.single != 0) {
            Um6618Renderer::drawPattern(c_.d, c_.sprites, static_cast<int>(depth_), tileNumber(s, s.single),
                                        s.single >> 12, ((s.single & 0x0800) != 0) != s.flipH,
                                        ((s.single & 0x0400) != 0) != s.flipV, s.x, s.y, s.priority, s.mode);
            return;
        }
        for (int row = 0; row < s.heightTiles; ++row) {
            const int ty = s.y + 8 * (s.flipV ? s.heightTiles - 1 - row : row);
            if (ty + 8 <= c_.y0 || ty >= c_.y1) {
                continue;
            }
            for (int column = 0; column < s.tilesWide; ++column) {
                int tx = s.x + 8 * (s.flipH ? s.tilesWide - 1 - column : column);
                if (tx >= 512) {
                    tx %= 512;  // below 512 a tile is clipped, not wrapped
                }
                std::uint16_t entry = 0;
                if (tx + 8 <= c_.x0 || tx >= c_.x1 || !entryAt(s, column, row, entry)) {
                    continue;
                }
                Um6618Renderer::drawPattern(c_.d, c_.sprites, static_cast<int>(depth_), tileNumber(s, entry),
                                            entry >> 12, ((entry & 0x0800) != 0) != s.flipH,
                                            ((entry & 0x0400) != 0) != s.flipV, tx, ty, s.priority, s.mode);
            }
        }
    }

    // Unscaled with mosaic: blocks of (s + 1) x (s + 1) pixels, each filled
    // with the source pixel at its top-left corner.
    void drawMosaic(const Sprite& s) const {
        const int width = s.single != 0 ? 8 : 8 * s.tilesWide;
        const int height = s.single != 0 ? 8 : 8 * s.heightTiles;
        const int block = s.mosaicSize + 1;
        for (int by = 0; by < height; by += block) {
            const int rowEnd = std::min(by + block, height);
            if (s.y + rowEnd <= c_.y0 || s.y + by >= c_.y1) {
                continue;
            }
            const int sy = s.flipV ? height - 1 - by : by;
            for (int bx = 0; bx < width; bx += block) {
                const unsigned index = sourcePixel(s, s.flipH ? width - 1 - bx : bx, sy);
                if (index == 0) {
                    continue;
                }
                const int columnEnd = std::min(bx + block, width);
                for (int row = by; row < rowEnd; ++row) {
                    if (!rowVisible(s.y + row)) {
                        continue;
                    }
                    for (int column = bx; column < columnEnd; ++column) {
                        const int x = (s.x + column) & 511;
                        if (columnVisible(x)) {
                            put(x, s.y + row, index, s);
                        }
                    }
                }
            }
        }
    }

    void drawScaled(const Sprite& s) const {
        const int sourceHeight = s.single != 0 ? 8 : 8 * s.heightTiles;
        const int sourceWidth = s.single != 0 ? 8 : 8 << s.widthCode;
        const int k = s.verticalScale;
        const int e = s.horizontalScale;
        const int height = std::min(k == 0 ? 3 * sourceHeight : (2 * sourceHeight + k - 1) / k, 256);
        const int width = std::min((e + (s.single != 0 ? 48 : 48 << s.widthCode)) / (e + 1), 256);
        const int m = s.mosaicSize + 1;
        const int firstRow = std::max(0, std::max(c_.y0, 0) - s.y);
        const int lastRow = std::min(height, std::min(c_.y1, kFrameHeight) - s.y);
        for (int i = firstRow; i < lastRow; ++i) {
            int sy = std::min(render::mosaic(m, i) * sourceHeight / height, sourceHeight - 1);
            if (s.flipV) {
                sy = sourceHeight - 1 - sy;
            }
            for (int j = 0; j < width; ++j) {
                const int x = (s.x + j) & 511;
                if (!columnVisible(x)) {
                    continue;
                }
                int sx = std::min(render::mosaic(m, j) * sourceWidth / width, sourceWidth - 1);
                if (s.flipH) {
                    sx = sourceWidth - 1 - sx;
                }
                const unsigned index = sourcePixel(s, sx, sy);
                if (index != 0) {
                    put(x, s.y + i, index, s);
                }
            }
        }
    }
};

}  // namespace

void Um6618Renderer::drawPattern(const PresentationDescriptor& d, const SpritePlanes& planes, int depth,
                                 std::uint32_t tile, std::uint32_t paletteBank, bool flipX, bool flipY, int x, int y,
                                 std::uint8_t priority, std::uint8_t mode) {
    const auto bits = static_cast<unsigned>(depth);
    tile &= spriteTileMask(bits);
    const int top = std::max({y, 0, static_cast<int>(d.displayWindow[kWindowY0])});
    const int bottom = std::min({y + 8, kFrameHeight, static_cast<int>(d.displayWindow[kWindowY1])});
    const int left = std::max({x, 0, static_cast<int>(d.displayWindow[kWindowX0])});
    const int right = std::min({x + 8, kFrameWidth, static_cast<int>(d.displayWindow[kWindowX1])});
    const unsigned mask = (1u << bits) - 1u;
    for (int dy = top; dy < bottom; ++dy) {
        const int r = dy - y;
        const auto sourceRow = static_cast<unsigned>(flipY ? 7 - r : r);
        const std::uint64_t row = bits == 8   ? render::patternRowOf<8>(d.videoRam, tile, sourceRow)
                                  : bits == 4 ? render::patternRowOf<4>(d.videoRam, tile, sourceRow)
                                              : render::patternRow(d.videoRam, bits, tile, sourceRow);
        if (row == 0) {
            continue;
        }
        for (int dx = left; dx < right; ++dx) {
            const int col = dx - x;
            const auto sourceColumn = static_cast<unsigned>(flipX ? 7 - col : col);
            const unsigned pixel = static_cast<unsigned>(row >> (bits * (7 - sourceColumn))) & mask;
            if (pixel != 0) {
                putSpritePixel(planes, dy * kFrameWidth + dx, spriteColourIndex(pixel, bits, paletteBank), priority,
                               mode);
            }
        }
    }
}

namespace render {

void drawSprites(const RenderContext& c) {
    const PresentationSprites& table = c.d.sprites;
    SpriteDrawer drawer(c);
    const std::uint32_t base = wordsToBytes(table.tableBase);
    for (std::uint32_t n = 0; n < table.count; ++n) {
        // The renderer has checked that the whole table lies inside video
        // RAM: each entry is one big-endian load.
        std::uint64_t words;
        std::memcpy(&words, c.ram + base + 8 * n, sizeof words);
        words = __builtin_bswap64(words);
        const auto w3 = static_cast<std::uint16_t>(words);
        if (w3 == 0) {
            continue;
        }
        const auto w0 = static_cast<std::uint16_t>(words >> 48);
        // A sprite whose lines all lie outside the rows being drawn draws
        // nothing (the composer renders a few rows at a time). A single
        // tile is 8 lines high, as is a map of height code 0.
        const int y = ninthBitSigned(w0);
        if (y >= c.y1) {
            continue;
        }
        const auto w2 = static_cast<std::uint16_t>(words >> 16);
        const int heightCode = (w0 >> 9) & 0xF;
        const int k = (w0 >> 13) & 7;
        const int sourceHeight = (w3 & 0x8000) != 0 ? 8 : 8 * kHeightInTiles[heightCode];
        const int height = (w2 >> 11) == 5 && k == 2
                               ? sourceHeight
                               : std::min(k == 0 ? 3 * sourceHeight : (2 * sourceHeight + k - 1) / k, 256);
        if (y + height <= c.y0) {
            continue;
        }
        const auto w1 = static_cast<std::uint16_t>(words >> 32);
        Sprite s;
        s.y = y;
        s.heightTiles = kHeightInTiles[heightCode];
        s.verticalScale = (w0 >> 13) & 7;
        s.widthCode = w1 & 7;
        s.tilesWide = 1 << s.widthCode;
        s.mosaicSize = (w1 >> 3) & 7;
        s.mode = static_cast<std::uint8_t>((w1 >> 8) & 3);
        s.flipV = (w1 & 0x0400) != 0;
        s.flipH = (w1 & 0x0800) != 0;
        s.tileBank = w1 >> 12;
        s.x = ninthBitSigned(w2);
        s.priority = static_cast<std::uint8_t>((w2 >> 9) & 3);
        s.horizontalScale = w2 >> 11;
        const bool single = (w3 & 0x8000) != 0 || (heightCode == 0 && s.widthCode == 0);
        s.single = single ? w3 : 0;
        s.mapAddress = tableBaseBytes(w3);
        drawer.draw(s);
    }
}

namespace {

// Whether any of the n bytes from p has one of the bits of `bits` set,
// eight bytes at a time.
bool anyByteHas(const std::uint8_t* p, int n, std::uint8_t bits) {
    std::uint64_t seen = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p + i, sizeof eight);
        seen |= eight;
    }
    for (; i < n; ++i) {
        seen |= p[i];
    }
    seen |= seen >> 32;
    seen |= seen >> 16;
    seen |= seen >> 8;
    return (seen & bits) != 0;
}

// The first column from x below `end` with a sprite pixel (a non-zero
// colour index), passing over four empty columns at a time; `end` if none.
int nextSpritePixel(const std::uint16_t* colour, int x, int end) {
    for (; x + 4 <= end; x += 4) {
        std::uint64_t four;
        std::memcpy(&four, colour + x, sizeof four);
        if (four != 0) {
            break;
        }
    }
    while (x < end && colour[x] == 0) {
        ++x;
    }
    return x;
}

}  // namespace

void compositeSprites(const RenderContext& c) {
    bool anyMasked = false;
    for (int y = c.y0; y < c.y1 && !anyMasked; ++y) {
        anyMasked = anyByteHas(c.sprites.flags + y * kFrameWidth + c.x0, c.x1 - c.x0, kMaskedFlag);
    }
    // A rotation/zoom layer in depth mode 0 lets every sprite pixel through.
    const bool overEverything = c.d.roz.enabled && (c.d.roz.control & 3) == 0;
    for (int y = c.y0; y < c.y1; ++y) {
        const std::uint16_t* colourRow = c.sprites.colour + y * kFrameWidth;
        for (int x = nextSpritePixel(colourRow, c.x0, c.x1); x < c.x1; x = nextSpritePixel(colourRow, x + 1, c.x1)) {
            const int p = y * kFrameWidth + x;
            const unsigned index = c.sprites.colour[p];
            const unsigned sp = c.sprites.priority[p];
            const unsigned lp = c.layerPriority[p];
            if (!(sp < lp || (sp == lp && c.layerHigh[p] == 0) || overEverything)) {
                continue;
            }
            const std::uint8_t flags = c.sprites.flags[p];
            if (anyMasked) {
                if ((flags & 3) != kHalfTransparentFlag) {
                    c.frame[p] = c.colours[index & 0xFF];
                }
            } else if ((flags & kHalfTransparentFlag) == 0) {
                c.frame[p] = c.colours[index & 0xFF];
            } else if (c.sprites.beneath[p] != 0) {
                c.frame[p] = c.colours[(c.sprites.beneath[p] + index) & 0xFF];
            } else {
                const std::uint32_t a = c.colours[index & 0xFF];
                const std::uint32_t b = c.frame[p];
                const auto channel = [&](int shift) { return ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift; };
                c.frame[p] = 0xFF000000u | channel(16) | channel(8) | channel(0);
            }
        }
    }
}

}  // namespace render
}  // namespace qira::hardware
