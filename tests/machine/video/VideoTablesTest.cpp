// The renderer's and the sprite layer's fixed tables, entry by entry, seen
// from outside: each expected value is written out here by hand, and each
// is found in a rendered picture (or the side buffer), never read from the
// renderer's own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "machine/video/Um6618Renderer.h"
#include "tests/machine/video/VideoScene.h"

namespace qira::hardware {
namespace {

using test::VideoScene;

constexpr std::uint32_t kMapWords = 0xF000;          // every map here: the last 4,096 words
constexpr std::uint32_t kSpriteTableWords = 0xE000;  // sprite attributes at byte 0x1C000

void mapEntry(VideoScene& s, std::uint32_t wordIndex, std::uint16_t value) { s.word((kMapWords + wordIndex) * 2, value); }

void fillMap(VideoScene& s, std::uint16_t value) {
    for (std::uint32_t i = 0; i < 0x1000; ++i) mapEntry(s, i, value);
}

// Tilemap layer n at level 0 with its map at kMapWords.
void tilemap(VideoScene& s, int n, std::uint16_t control) {
    s.d.layer[n].enabled = true;
    s.d.layer[n].control = control;
    s.d.layer[n].mapBase = kMapWords;
}

// The rotation/zoom layer at level 0 with identity steps and its map at
// kMapWords.
void rotationZoom(VideoScene& s, std::uint16_t control) {
    s.d.roz.enabled = true;
    s.d.roz.control = control;
    s.d.roz.stepXX = 0x100;
    s.d.roz.stepYY = 0x100;
    s.d.roz.mapBase = kMapWords;
}

// Map size codes (control bits 9-11; bit 8 set overrides them): the map's
// width and height in pixels. Without wrap, a scroll (or start) of one less
// than the width shows only column 0, and the same for the height; a map
// fits at 0x10000 words less its tile count and not one word later (for the
// rotation/zoom layer, 1,024 tiles when bits 8-11 are 0).
TEST(VideoTables, MapSizeCodes) {
    struct Case {
        std::uint16_t sizeBits;  // control bits 8-11
        int tilesWide, tilesHigh;
    };
    const Case cases[] = {
        {0x0000, 8, 8},  {0x0200, 16, 16}, {0x0400, 32, 32}, {0x0600, 64, 32}, {0x0800, 32, 32},
        {0x0A00, 128, 32}, {0x0C00, 64, 64}, {0x0E00, 32, 32}, {0x0100, 32, 32}, {0x0B00, 32, 32},
    };
    for (const Case& c : cases) {
        const int width = 8 * c.tilesWide;
        const int height = 8 * c.tilesHigh;
        const std::uint32_t tiles = static_cast<std::uint32_t>(c.tilesWide * c.tilesHigh);
        for (const bool roz : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (roz ? "rotation/zoom" : "tilemap") << " size bits " << std::hex
                                              << c.sizeBits);
            VideoScene s;
            s.fillTile(2, 1, 1);
            fillMap(s, 0x0001);
            if (roz) {
                rotationZoom(s, c.sizeBits | 0x0001);  // 2 bits a pixel
                s.d.roz.startX = static_cast<std::uint32_t>(width - 1) << 8;
                s.d.roz.startY = static_cast<std::uint32_t>(height - 1) << 8;
            } else {
                tilemap(s, 2, c.sizeBits);  // layer 2: 2 bits a pixel
                s.d.layer[2].scrollX = static_cast<std::uint16_t>(width - 1);
                s.d.layer[2].scrollY = static_cast<std::uint16_t>(height - 1);
            }
            ASSERT_EQ(renderCode(s.render()), 0);
            EXPECT_EQ(s.index(0, 0), 1);
            EXPECT_EQ(s.index(1, 0), 0) << "wider than " << width;
            EXPECT_EQ(s.index(0, 1), 0) << "higher than " << height;

            const std::uint32_t counted = roz && c.sizeBits == 0 ? 1'024 : tiles;
            std::uint32_t& base = roz ? s.d.roz.mapBase : s.d.layer[2].mapBase;
            base = 0x10000 - counted;
            EXPECT_EQ(renderCode(s.render()), 0) << counted << " tiles";
            base += 1;
            EXPECT_EQ(renderCode(s.render()), 5) << counted << " tiles";
        }
    }
}

// Tile 1 decodes to colour 1 at 2 bits, 2 at 4 bits and 3 at 8 bits: each
// depth finds tile 1 at its own byte (16, 32, 64).
void depthProbe(VideoScene& s) {
    s.vram[16] = 0x40;
    s.vram[32] = 0x20;
    s.vram[64] = 0x03;
    mapEntry(s, 0, 0x0001);
}

int depthShown(int index) {
    switch (index) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 8;
        default: return -index;
    }
}

// The depth of each tilemap layer for each value of the layer depth mode.
TEST(VideoTables, TilemapDepthByLayerAndMode) {
    const int depths[3][8] = {
        {2, 4, 8, 4, 8, 8, 8, 8},
        {2, 4, 4, 4, 2, 2, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2},
    };
    for (int n = 0; n < 3; ++n) {
        for (std::uint8_t mode = 0; mode < 8; ++mode) {
            VideoScene s;
            depthProbe(s);
            tilemap(s, n, 0);
            s.d.layerDepthMode = mode;
            ASSERT_EQ(renderCode(s.render()), 0);
            EXPECT_EQ(depthShown(s.index(0, 0)), depths[n][mode]) << "layer " << n << " mode " << int(mode);
        }
    }
}

// Rotation/zoom depth modes 1-3 (control bits 0-1) are 2, 4 and 8 bits;
// mode 0 draws from the fixed one-bit pattern area instead of tiles.
TEST(VideoTables, RotationZoomDepthByMode) {
    const int depths[4] = {0, 2, 4, 8};
    for (std::uint16_t mode = 1; mode < 4; ++mode) {
        VideoScene s;
        depthProbe(s);
        rotationZoom(s, mode);
        ASSERT_EQ(renderCode(s.render()), 0);
        EXPECT_EQ(depthShown(s.index(0, 0)), depths[mode]) << "mode " << mode;
    }
}

// Tile numbers: the map entry's tile plus the tile bank shifted by the
// depth (tilemaps: bank bits 12-14 shifted 10, 9, 8 for 2, 4, 8 bits;
// rotation/zoom: bits 12-15 shifted 10, 9, 8 for modes 1, 2, 3; sprites:
// bank b shifted 9 for 4 bits, 8 for 8 bits), masked to 0x1FFF at 2 bits,
// 0x0FFF at 4 and 0x07FF at 8.
enum class Element { Tilemap, RotationZoom, Sprite };

struct TileCase {
    const char* name;
    Element element;
    unsigned depth;
    std::uint16_t bank;       // the bank field's value, before its shift
    std::uint16_t tileBits;   // entry bits 0-9
    std::uint32_t tile;       // the pattern drawn
};

const TileCase kTileCases[] = {
    {"tilemap 2-bit bank", Element::Tilemap, 2, 1, 0, 1'024},
    {"tilemap 4-bit bank", Element::Tilemap, 4, 1, 0, 512},
    {"tilemap 8-bit bank", Element::Tilemap, 8, 1, 0, 256},
    {"tilemap bank bit 15 unused", Element::Tilemap, 4, 8, 5, 5},
    {"tilemap 2-bit highest tile", Element::Tilemap, 2, 7, 1'023, 8'191},
    {"tilemap 4-bit highest tile", Element::Tilemap, 4, 7, 511, 4'095},
    {"tilemap 4-bit past the mask", Element::Tilemap, 4, 7, 512, 0},
    {"tilemap 8-bit highest tile", Element::Tilemap, 8, 7, 255, 2'047},
    {"tilemap 8-bit past the mask", Element::Tilemap, 8, 7, 256, 0},
    {"rotation/zoom 2-bit bank", Element::RotationZoom, 2, 1, 0, 1'024},
    {"rotation/zoom 4-bit bank", Element::RotationZoom, 4, 1, 0, 512},
    {"rotation/zoom 8-bit bank", Element::RotationZoom, 8, 1, 0, 256},
    {"rotation/zoom 2-bit highest tile", Element::RotationZoom, 2, 15, 1'023, 8'191},
    {"rotation/zoom 2-bit past the mask", Element::RotationZoom, 2, 8, 0, 0},
    {"rotation/zoom 4-bit highest tile", Element::RotationZoom, 4, 7, 511, 4'095},
    {"rotation/zoom 4-bit past the mask", Element::RotationZoom, 4, 8, 0, 0},
    {"rotation/zoom 8-bit highest tile", Element::RotationZoom, 8, 7, 255, 2'047},
    {"rotation/zoom 8-bit past the mask", Element::RotationZoom, 8, 8, 0, 0},
    {"sprite 4-bit bank", Element::Sprite, 4, 1, 0, 512},
    {"sprite 8-bit bank", Element::Sprite, 8, 1, 0, 256},
    {"sprite 4-bit highest tile", Element::Sprite, 4, 7, 511, 4'095},
    {"sprite 4-bit past the mask", Element::Sprite, 4, 8, 0, 0},
    {"sprite 8-bit highest tile", Element::Sprite, 8, 7, 255, 2'047},
    {"sprite 8-bit past the mask", Element::Sprite, 8, 8, 0, 0},
};

TEST(VideoTables, TileBanksAndTileMasks) {
    for (const TileCase& c : kTileCases) {
        VideoScene s;
        s.pixel(c.depth, c.tile, 0, 0, 3);
        int expected = 3;
        switch (c.element) {
            case Element::Tilemap: {
                // Layer 2 is always 2 bits; mode 1 makes layer 1 4 bits;
                // mode 2 makes layer 0 8 bits.
                const int n = c.depth == 2 ? 2 : c.depth == 4 ? 1 : 0;
                s.d.layerDepthMode = c.depth == 4 ? 1 : 2;
                tilemap(s, n, 0);
                s.d.layer[n].bank = static_cast<std::uint16_t>(c.bank << 12);
                mapEntry(s, 0, c.tileBits);
                break;
            }
            case Element::RotationZoom:
                rotationZoom(s, c.depth == 2 ? 1 : c.depth == 4 ? 2 : 3);
                s.d.roz.bank = static_cast<std::uint16_t>(c.bank << 12);
                mapEntry(s, 0, c.tileBits);
                break;
            case Element::Sprite:
                // One single tile at (0, 0), unscaled: word 3 with bit 15
                // set is its tile entry, whose palette bank is then 8.
                s.d.sprites = {true, c.depth == 8, kSpriteTableWords, 1};
                s.sprite(0, 0x4000, static_cast<std::uint16_t>(c.bank << 12), 0x2800,
                         static_cast<std::uint16_t>(0x8000 | c.tileBits));
                expected = c.depth == 8 ? 3 : 3 + 8 * 16;
                break;
        }
        ASSERT_EQ(renderCode(s.render()), 0) << c.name;
        EXPECT_EQ(s.index(0, 0), expected) << c.name;
    }
}

// Mosaic m (1-8) shows, in every block of m columns (or lines) from the
// left (top) edge, the source column (line) of the block's first one. The
// pattern gives column or line i the colour i mod 255 + 1.
TEST(VideoTables, MosaicBlocksOfEverySize) {
    const auto colour = [](int i) { return i % 255 + 1; };
    for (int m = 1; m <= 8; ++m) {
        for (const bool vertical : {false, true}) {
            VideoScene s;
            // An 8-bit layer 0 with a 512 x 256 map (64 tiles a row).
            s.d.layerDepthMode = 2;
            tilemap(s, 0, static_cast<std::uint16_t>(0x0600 | (m - 1) << 2));
            for (unsigned t = 0; t < 40; ++t) {
                for (unsigned a = 0; a < 8; ++a) {
                    for (unsigned b = 0; b < 8; ++b) {
                        // Tiles 1-40: columns; tiles 41-70: lines.
                        s.pixel(8, 1 + t, a, b, static_cast<unsigned>(colour(static_cast<int>(8 * t + a))));
                        s.pixel(8, 41 + t, b, a, static_cast<unsigned>(colour(static_cast<int>(8 * t + a))));
                    }
                }
            }
            for (std::uint16_t row = 0; row < 30; ++row) {
                for (std::uint16_t column = 0; column < 40; ++column) {
                    mapEntry(s, row * 64u + column, vertical ? 41 + row : 1 + column);
                }
            }
            ASSERT_EQ(renderCode(s.render()), 0);
            const int length = vertical ? 240 : 320;
            for (int start = 0; start < length; start += m) {
                for (int i = start; i < std::min(start + m, length); ++i) {
                    const int shown = vertical ? s.index(100, i) : s.index(i, 100);
                    ASSERT_EQ(shown, colour(start)) << "mosaic " << m << (vertical ? " line " : " column ") << i;
                }
            }
        }
    }
}

// The seven planes of the side buffer at their byte offsets: an 8 x 8
// square with a layer tile drawn on it (level 3, high flag, colour 129)
// under a half-transparent sprite (colour 22, priority 1) over another
// sprite (colour 5), looked at in its first and last pixel (so that a plane
// one pixel off shows), and a pixel with nothing drawn.
TEST(VideoTables, SideBufferPlanesLieAtTheirOffsets) {
    VideoScene s;
    ASSERT_EQ(s.side.size(), 768'000u);
    // Layer 0 (2 bits) at level 3 with the high palette half: tile 1 of
    // pixel 1 in bank 8 is colour 129, at map column 1, row 2 only.
    s.fillTile(2, 1, 1);
    mapEntry(s, 2 * 8 + 1, 0x0001);
    tilemap(s, 0, 0x6000);
    s.d.layer[0].flags = 0x0200;
    // Sprites (4 bits) on the same square at (8, 16): tile 2 of pixel 5,
    // then tile 3 of pixel 6 in palette bank 1, half-transparent, over it;
    // both priority 1.
    s.fillTile(4, 2, 5);
    s.fillTile(4, 3, 6);
    s.d.sprites = {true, false, kSpriteTableWords, 2};
    s.sprite(0, 0x4010, 0x0000, 0x2A08, 0x0002);
    s.sprite(1, 0x4010, 0x0100, 0x2A08, 0x1003);
    ASSERT_EQ(renderCode(s.render()), 0);

    const auto byteAt = [&](std::size_t offset) { return int{s.side[offset]}; };
    const auto wordAt = [&](std::size_t offset) {
        std::uint16_t w;
        std::memcpy(&w, s.side.data() + offset, 2);
        return int{w};
    };
    for (const std::size_t p : {16 * 320 + 8, 23 * 320 + 15}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(byteAt(p), 3);                    // layer priority
        EXPECT_EQ(byteAt(76'800 + p), 1);           // layer high flag
        EXPECT_EQ(wordAt(153'600 + 2 * p), 129);    // layer colour
        EXPECT_EQ(wordAt(307'200 + 2 * p), 22);     // sprite colour
        EXPECT_EQ(wordAt(460'800 + 2 * p), 5);      // sprite beneath
        EXPECT_EQ(byteAt(614'400 + p), 1);          // sprite priority
        EXPECT_EQ(byteAt(691'200 + p), 2);          // sprite flags: half-transparent
    }
    const std::size_t empty = 100 * 320 + 100;
    EXPECT_EQ(byteAt(empty), 15);
    EXPECT_EQ(byteAt(76'800 + empty), 0);
    EXPECT_EQ(wordAt(153'600 + 2 * empty), 0);
    EXPECT_EQ(wordAt(307'200 + 2 * empty), 0);
    EXPECT_EQ(wordAt(460'800 + 2 * empty), 0);
    EXPECT_EQ(byteAt(614'400 + empty), 15);
    EXPECT_EQ(byteAt(691'200 + empty), 0);
}

// The sprite height table: a sprite two tiles wide of height code c is
// 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 22, 24 or 26 tiles high, drawn
// unscaled and scaled (horizontal scale 4 keeps the height).
TEST(VideoTables, SpriteHeightCodes) {
    const int tilesHigh[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 22, 24, 26};
    for (std::uint16_t code = 0; code < 16; ++code) {
        for (const std::uint16_t horizontalScale : {5, 4}) {
            VideoScene s;
            s.fillTile(4, 1, 1);
            // The tile map at byte 0x18000: every entry tile 1.
            for (std::uint32_t i = 0; i < 64; ++i) s.word(0x18000 + 2 * i, 0x0001);
            s.d.sprites = {true, false, kSpriteTableWords, 1};
            s.sprite(0, static_cast<std::uint16_t>(0x4000 | code << 9), 0x0001,
                     static_cast<std::uint16_t>(horizontalScale << 11), 0x6000);
            ASSERT_EQ(renderCode(s.render()), 0);
            const int lines = 8 * tilesHigh[code];
            EXPECT_EQ(s.index(0, lines - 1), 1) << "code " << code << " scale " << horizontalScale;
            EXPECT_EQ(s.index(0, lines), 0) << "code " << code << " scale " << horizontalScale;
        }
    }
}

}  // namespace
}  // namespace qira::hardware
