#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "machine/video/Um6618Renderer.h"
#include "tests/machine/video/VideoScene.h"

namespace qira::hardware {
namespace {

using test::VideoScene;

constexpr std::uint32_t kSpriteTableWords = 0x7000;
constexpr std::uint8_t kMaskedFlag = 1;
constexpr std::uint8_t kHalfTransparentFlag = 2;
constexpr std::uint32_t kSpriteMapBytes = 0xA000;  // word 3 = 0x2800

void sprites(VideoScene& s, std::uint32_t count, bool eightBit = false) {
    s.d.sprites = {true, eightBit, kSpriteTableWords, count};
}

std::uint16_t w0(int y, int heightCode = 0, int verticalScale = 2) {
    return static_cast<std::uint16_t>((y & 0x1FF) | (heightCode << 9) | (verticalScale << 13));
}
std::uint16_t w1(int widthCode = 0, int mosaic = 0, int mode = 0, bool flipV = false, bool flipH = false,
                 int tileBank = 0) {
    return static_cast<std::uint16_t>(widthCode | (mosaic << 3) | (mode << 8) | (flipV ? 0x400 : 0) |
                                      (flipH ? 0x800 : 0) | (tileBank << 12));
}
std::uint16_t w2(int x, int priority = 0, int horizontalScale = 5) {
    return static_cast<std::uint16_t>((x & 0x1FF) | (priority << 9) | (horizontalScale << 11));
}

// A 2 x 2 tile map of tiles 1-4, each tile filled with its own number.
void quadMap(VideoScene& s) {
    for (std::uint16_t t = 1; t <= 4; ++t) {
        s.fillTile(4, t, t);
        s.word(kSpriteMapBytes + 2 * (t - 1), t);
    }
}

const test::SceneCase kScenes[] = {
    {"4-bit single tile with palette bank",
     [](VideoScene& s) {
         sprites(s, 2);
         s.pixel(4, 1, 0, 0, 3);
         s.sprite(0, w0(20), w1(), w2(10), 0x2001);
         // Bit 15 makes a single tile of any size, and is bit 3 of its bank.
         s.sprite(1, w0(20), w1(1), w2(30), 0xA001);
         s.pixel(4, 1, 0, 1, 3);
         s.pixel(4, 1, 7, 1, 3);
     },
     {{10, 20, 35}, {11, 20, 0}, {30, 20, 163}, {37, 21, 163}, {38, 21, 0}}},
    {"8-bit single tile",
     [](VideoScene& s) {
         sprites(s, 1, true);
         s.pixel(8, 1, 0, 0, 200);
         s.sprite(0, w0(20), w1(), w2(10), 0xA001);
     },
     {{10, 20, 200}}},
    {"negative positions clip pixel by pixel",
     [](VideoScene& s) {
         sprites(s, 2);
         for (unsigned c = 0; c < 8; ++c) {
             s.pixel(4, 1, c, 2, c + 1);
         }
         s.sprite(0, w0(0x1FE), w1(), w2(0x1FC), 0x0001);  // (-4, -2)
         s.sprite(1, w0(50), w1(), w2(0x17F), 0x0001);    // x 383: off the picture
     },
     {{0, 0, 5}, {3, 0, 8}, {4, 0, 0}, {319, 50, 0}}},
    {"tile map in order and flipped",
     [](VideoScene& s) {
         sprites(s, 3);
         quadMap(s);
         s.sprite(0, w0(0, 1), w1(1), w2(0), 0x2800);
         s.sprite(1, w0(0, 1), w1(1, 0, 0, false, true), w2(20), 0x2800);
         s.sprite(2, w0(0, 1), w1(1, 0, 0, true, false), w2(40), 0x2800);
     },
     {{0, 0, 1}, {8, 0, 2}, {0, 8, 3}, {20, 0, 2}, {28, 8, 3}, {40, 0, 3}, {48, 8, 2}}},
    {"an empty map entry: nothing at 4 bits, tile b << 8 at 8 bits",
     [](VideoScene& s) {
         sprites(s, 2, true);
         s.fillTile(8, 0x100, 77);
         s.sprite(0, w0(0), w1(1, 0, 0, false, false, 1), w2(0), 0x2800);
         s.sprite(1, w0(0), w1(1), w2(40), 0x2800);
     },
     {{0, 0, 77}, {8, 0, 77}, {40, 0, 0}}},
    {"a tile at 516 is drawn at 4, one at 508 is clipped",
     [](VideoScene& s) {
         sprites(s, 1);
         s.fillTile(4, 1, 3);
         s.word(kSpriteMapBytes + 2 * 52, 1);
         s.word(kSpriteMapBytes + 2 * 51, 1);
         s.sprite(0, w0(30), w1(7), w2(100), 0x2800);
     },
     {{4, 30, 3}, {3, 30, 0}, {12, 30, 0}}},
    {"equal priority: the later entry shows; a lower number is in front",
     [](VideoScene& s) {
         sprites(s, 4);
         s.fillTile(4, 1, 1);
         s.fillTile(4, 2, 2);
         s.sprite(0, w0(0), w1(), w2(0, 1), 0x0001);
         s.sprite(1, w0(0), w1(), w2(0, 1), 0x0002);
         s.sprite(2, w0(0), w1(), w2(20, 0), 0x0001);
         s.sprite(3, w0(0), w1(), w2(20, 1), 0x0002);
     },
     {{0, 0, 2}, {20, 0, 1}}},
    {"sprites against layer levels",
     [](VideoScene& s) {
         sprites(s, 3);
         s.fillTile(4, 1, 9);
         s.d.layer[0] = {true, 1 << 13, 0, 0, 0x4000, 0, 0, 0, 0};  // level 1, 2-bit tiles
         s.fillTile(2, 8, 1);
         for (int col = 0; col < 8; ++col) {
             s.word(0x8000 + 2 * col, 8);
         }
         s.sprite(0, w0(0), w1(), w2(0, 2), 0x0001);   // behind level 1
         s.sprite(1, w0(0), w1(), w2(16, 1), 0x0001);  // level tie: the sprite
         s.sprite(2, w0(0), w1(), w2(32, 0), 0x0001);
     },
     {{0, 0, 1}, {16, 0, 9}, {32, 0, 9}, {0, 8, 0}}},
    {"half-transparent over another sprite adds the two indices",
     [](VideoScene& s) {
         sprites(s, 2);
         s.fillTile(4, 1, 10);
         s.fillTile(4, 2, 4);
         s.sprite(0, w0(0), w1(), w2(0), 0x0001);
         s.sprite(1, w0(4), w1(0, 0, 1), w2(4), 0x1002);  // index 20 over 10
     },
     {{5, 5, 30}, {2, 2, 10}}},
    {"a mask pixel anywhere makes half-transparent pixels keep the picture",
     [](VideoScene& s) {
         sprites(s, 3);
         s.fillTile(4, 1, 7);
         s.sprite(0, w0(0), w1(0, 0, 1), w2(0), 0x0001);
         s.sprite(1, w0(0), w1(), w2(20), 0x0001);
         s.sprite(2, w0(100), w1(0, 0, 2), w2(100), 0x0001);
     },
     {{0, 0, 0}, {20, 0, 7}, {100, 100, 0}}},
    {"scaled single tile doubled both ways",
     [](VideoScene& s) {
         sprites(s, 1);
         s.pixel(4, 1, 0, 0, 1);
         s.pixel(4, 1, 1, 0, 2);
         s.pixel(4, 1, 7, 7, 3);
         s.sprite(0, w0(10, 0, 1), w1(), w2(10, 0, 2), 0x0001);
     },
     {{10, 10, 1}, {11, 11, 1}, {12, 10, 2}, {25, 25, 3}, {26, 10, 0}, {10, 26, 0}}},
    {"vertical scale 0 of 26 tiles is cut to 256 lines",
     [](VideoScene& s) {
         sprites(s, 1);
         for (std::uint16_t t = 1; t <= 26; ++t) {
             s.fillTile(4, t, t % 16 == 0 ? 1 : t % 16);
             s.word(kSpriteMapBytes + 2 * (t - 1), t);
         }
         s.sprite(0, w0(0x1F0, 15, 0), w1(), w2(0), 0x2800);  // y -16: line 239 is row 255
     },
     {{0, 239, 10}, {0, 0, 2}}},
    {"mosaic sprite fills blocks from their top-left pixel",
     [](VideoScene& s) {
         sprites(s, 1);
         s.pixel(4, 1, 0, 0, 1);
         s.pixel(4, 1, 1, 1, 2);
         s.pixel(4, 1, 2, 0, 3);
         s.sprite(0, w0(0), w1(0, 1), w2(0), 0x0001);
     },
     {{1, 1, 1}, {2, 0, 3}, {3, 1, 3}}},
    {"sprites are clipped to the display window per pixel",
     [](VideoScene& s) {
         sprites(s, 2);
         s.d.displayWindow = {0, 256, 8, 232};
         s.fillTile(4, 1, 5);
         s.sprite(0, w0(4), w1(), w2(40), 0x0001);
         s.sprite(1, w0(100), w1(), w2(252), 0x0001);
     },
     {{40, 7, -1}, {40, 8, 5}, {255, 100, 5}, {256, 100, -1}}},
    {"a one-bit rotation/zoom layer lets every sprite through",
     [](VideoScene& s) {
         sprites(s, 1);
         s.fillTile(4, 1, 6);
         s.sprite(0, w0(0), w1(), w2(0, 3), 0x0001);
         s.d.roz = {};
         s.d.roz.enabled = true;
         s.d.roz.stepXX = s.d.roz.stepYY = 0x100;
         s.vram[0x4400] = 0xFF;
     },
     {{0, 0, 6}, {0, 1, 6}}},
};

TEST(SpriteLayer, TinyScenesShowTheirExactPixels) {
    test::expectScenes(kScenes);
}

TEST(SpriteLayer, HalfTransparentOverTheLayersAveragesTheColours) {
    VideoScene s;
    sprites(s, 1);
    s.palette[0] = 0x001F;   // backdrop red
    s.palette[20] = 0x7C00;  // sprite blue
    s.fillTile(4, 1, 4);
    s.sprite(0, w0(0), w1(0, 0, 1), w2(0), 0x1001);
    ASSERT_EQ(renderCode(s.render()), 0);
    EXPECT_EQ(s.at(3, 3), 0xFF7F007Fu);
}

// The sprite layer's own output: the sprite planes of the side buffer. A
// sprite straddling each edge of the display window, by every way of
// drawing (whole tiles, a tile map, mosaic, scaled), fills exactly the part
// of it inside the window; nothing outside the window is written.
TEST(SpriteLayer, SpritesStraddlingEachWindowEdgeFillOnlyTheWindow) {
    const std::array<std::uint16_t, 4> kWindow{24, 296, 16, 224};  // x0, x1, y0, y1
    struct Kind {
        const char* name;
        int heightCode, widthCode, mosaic, verticalScale, horizontalScale;
        std::uint16_t word3;
        int width, height;  // on screen
    };
    const Kind kinds[] = {
        {"single tile", 0, 0, 0, 2, 5, 0x0001, 8, 8},
        {"2 x 2 tile map", 1, 1, 0, 2, 5, 0x2800, 16, 16},
        {"mosaic single tile", 0, 0, 1, 2, 5, 0x0001, 8, 8},
        {"scaled single tile", 0, 0, 0, 1, 2, 0x0001, 16, 16},    // (2 + 48) / 3 wide, 16 / 1 high
        {"scaled 2 x 2 tile map", 1, 1, 0, 1, 2, 0x2800, 32, 32},  // (2 + 96) / 3 wide, 32 / 1 high
    };
    enum Side { Left, Right, Top, Bottom };
    const std::pair<const char*, Side> edges[] = {{"left", Left}, {"right", Right}, {"top", Top}, {"bottom", Bottom}};
    for (const Kind& kind : kinds) {
        for (const auto& [edgeName, side] : edges) {
            VideoScene s;
            sprites(s, 1);
            s.d.displayWindow = kWindow;
            s.fillTile(4, 1, 3);
            for (int e = 0; e < 4; ++e) s.word(kSpriteMapBytes + 2 * e, 1);
            // Four columns or rows of the sprite lie outside the window.
            int x = 100;
            int y = 100;
            if (side == Left) x = kWindow[kWindowX0] - 4;
            if (side == Right) x = kWindow[kWindowX1] - kind.width + 4;
            if (side == Top) y = kWindow[kWindowY0] - 4;
            if (side == Bottom) y = kWindow[kWindowY1] - kind.height + 4;
            s.sprite(0, w0(y, kind.heightCode, kind.verticalScale), w1(kind.widthCode, kind.mosaic),
                     w2(x, 1, kind.horizontalScale), kind.word3);
            std::fill(s.side.begin(), s.side.end(), std::uint8_t{0xA5});
            ASSERT_EQ(renderCode(s.render()), 0);
            const SpritePlanes planes = SpritePlanes::of(s.side.data());
            int drawn = 0;
            int wrong = 0;
            for (int py = 0; py < kFrameHeight; ++py) {
                for (int px = 0; px < kFrameWidth; ++px) {
                    const bool inWindow = px >= kWindow[kWindowX0] && px < kWindow[kWindowX1] &&
                                          py >= kWindow[kWindowY0] && py < kWindow[kWindowY1];
                    const bool inSprite = px >= x && px < x + kind.width && py >= y && py < y + kind.height;
                    const int p = py * kFrameWidth + px;
                    const bool expected = inWindow && inSprite;
                    drawn += expected ? 1 : 0;
                    if (planes.colour[p] != (expected ? 3 : 0) || planes.priority[p] != (expected ? 1 : 15) ||
                        planes.beneath[p] != 0 || planes.flags[p] != 0) {
                        if (++wrong <= 3) {
                            ADD_FAILURE() << kind.name << " over the " << edgeName << " edge: plane pixel (" << px
                                          << ", " << py << ") colour " << planes.colour[p] << " priority "
                                          << int(planes.priority[p]);
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << kind.name << " over the " << edgeName << " edge";
            const bool across = side == Left || side == Right;
            EXPECT_EQ(drawn, across ? (kind.width - 4) * kind.height : kind.width * (kind.height - 4))
                << kind.name << " " << edgeName;
        }
    }
}

// drawPattern on its own: one 8 x 8 tile of 64 different pixels, flipped
// either way, straddling the window and the picture's edges, written into
// planes that start out "nothing drawn", by the rules of each mode.
TEST(SpriteLayer, DrawPatternClipsFlipsAndFollowsTheModeRules) {
    struct Case {
        const char* name;
        int x, y;
        bool flipX, flipY;
        std::array<std::uint16_t, 4> window;
    };
    const Case cases[] = {
        {"inside", 100, 100, false, false, {0, 320, 0, 240}},
        {"flipped both ways", 100, 100, true, true, {0, 320, 0, 240}},
        {"left of the picture", -3, 50, false, false, {0, 320, 0, 240}},
        {"below the picture", 50, 236, true, false, {0, 320, 0, 240}},
        {"across the window's left and top", 12, 5, false, true, {16, 256, 8, 232}},
        {"across the window's right and bottom", 252, 228, true, false, {16, 256, 8, 232}},
    };
    for (const Case& c : cases) {
        VideoScene s;
        s.d.displayWindow = c.window;
        for (unsigned r = 0; r < 8; ++r) {
            for (unsigned col = 0; col < 8; ++col) s.pixel(8, 9, col, r, 1 + r * 8 + col);
        }
        std::vector<std::uint8_t> side(kSideBufferBytes);
        const SpritePlanes planes = SpritePlanes::of(side.data());
        std::fill_n(planes.priority, kFramePixels, std::uint8_t{15});
        // Tile 9 plus bits above the 8-bit mask: the mask brings it back.
        Um6618Renderer::drawPattern(s.d, planes, 8, 9 + 0x800, 0, c.flipX, c.flipY, c.x, c.y, 2, 0);
        int wrong = 0;
        for (int py = 0; py < kFrameHeight; ++py) {
            for (int px = 0; px < kFrameWidth; ++px) {
                const int col = px - c.x;
                const int row = py - c.y;
                const bool drawn = col >= 0 && col < 8 && row >= 0 && row < 8 && px >= c.window[kWindowX0] &&
                                   px < c.window[kWindowX1] && py >= c.window[kWindowY0] && py < c.window[kWindowY1];
                const int sourceColumn = c.flipX ? 7 - col : col;
                const int sourceRow = c.flipY ? 7 - row : row;
                const unsigned want = drawn ? static_cast<unsigned>(1 + sourceRow * 8 + sourceColumn) : 0;
                const int p = py * kFrameWidth + px;
                if (planes.colour[p] != want || planes.priority[p] != (drawn ? 2 : 15)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }

    // The modes at one pixel, over a plane that holds index 40 at priority 1.
    struct ModeCase {
        const char* name;
        std::uint8_t mode, priority;
        std::uint16_t colour, beneath;
        std::uint8_t planePriority, flags;
    };
    const ModeCase modes[] = {
        {"normal, in front", 0, 1, 7, 0, 1, 0},
        {"normal, behind", 0, 2, 40, 0, 1, 0},
        {"half-transparent keeps what it covers", 1, 0, 7, 40, 0, kHalfTransparentFlag},
        {"mask ignores priority", 2, 3, 40, 0, 1, kMaskedFlag},
        {"mask mode 3", 3, 0, 40, 0, 1, kMaskedFlag},
    };
    for (const ModeCase& m : modes) {
        VideoScene s;
        s.pixel(4, 2, 0, 0, 7);
        std::vector<std::uint8_t> side(kSideBufferBytes);
        const SpritePlanes planes = SpritePlanes::of(side.data());
        planes.colour[0] = 40;
        planes.priority[0] = 1;
        Um6618Renderer::drawPattern(s.d, planes, 4, 2, 0, false, false, 0, 0, m.priority, m.mode);
        EXPECT_EQ(planes.colour[0], m.colour) << m.name;
        EXPECT_EQ(planes.beneath[0], m.beneath) << m.name;
        EXPECT_EQ(planes.priority[0], m.planePriority) << m.name;
        EXPECT_EQ(planes.flags[0], m.flags) << m.name;
    }
}

// A random table of sprites of every kind (without mask sprites; map entries
// are never empty, so every entry can be flipped).
void randomSprites(VideoScene& s, std::mt19937& random, int count) {
    sprites(s, static_cast<std::uint32_t>(count), (random() & 1) != 0);
    for (std::size_t i = 0; i < kSpriteMapBytes; ++i) {
        s.vram[i] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0);
    }
    for (int n = 0; n < count; ++n) {
        const auto map = static_cast<std::uint16_t>(0x2800 + 0x100 * n);
        for (int e = 0; e < 256; ++e) {
            s.word(map * 4u + 2 * e, static_cast<std::uint16_t>((random() & 0xFC3F) | 1));
        }
        const int scale = static_cast<int>(random() % 3);
        const int k = scale == 1 ? static_cast<int>(random() % 8) : 2;
        const int e = scale == 1 ? static_cast<int>(random() % 32) : 5;
        const bool single = random() % 4 == 0;
        s.sprite(static_cast<std::uint32_t>(n), w0(static_cast<int>(random() % 512), static_cast<int>(random() % 4), k),
                 w1(static_cast<int>(random() % 4), scale == 2 ? static_cast<int>(random() % 8) : 0,
                    static_cast<int>(random() % 2), (random() & 1) != 0, (random() & 1) != 0,
                    static_cast<int>(random() % 2)),
                 w2(static_cast<int>(random() % 512), static_cast<int>(random() % 4), e),
                 single ? static_cast<std::uint16_t>(0x8000 | (random() & 0x7FFF)) : map);
    }
}

// Toggling a sprite's flip together with mirroring its tile map and
// toggling every map entry's flip gives the same picture.
TEST(SpriteLayer, ADoubleFlipGivesTheOriginal) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        VideoScene s;
        randomSprites(s, random, 12);
        ASSERT_EQ(renderCode(s.render()), 0);
        const std::vector<std::uint32_t> original = s.frame;
        ASSERT_NE(std::adjacent_find(original.begin(), original.end(), std::not_equal_to<>()), original.end());
        const bool horizontal = round % 2 == 0;
        for (std::uint32_t n = 0; n < 12; ++n) {
            const std::uint32_t at = kSpriteTableWords * 2 + 8 * n;
            const std::uint16_t word0 = static_cast<std::uint16_t>((s.vram[at] << 8) | s.vram[at + 1]);
            const std::uint16_t word1 = static_cast<std::uint16_t>((s.vram[at + 2] << 8) | s.vram[at + 3]);
            const std::uint16_t word3 = static_cast<std::uint16_t>((s.vram[at + 6] << 8) | s.vram[at + 7]);
            const std::uint16_t flip = horizontal ? 0x0800 : 0x0400;
            s.word(at + 2, word1 ^ flip);
            const bool single = (word3 & 0x8000) != 0 || (((word0 >> 9) & 0xF) == 0 && (word1 & 7) == 0);
            if (single) {
                s.word(at + 6, word3 ^ flip);
                continue;
            }
            const int wide = 1 << (word1 & 7);
            static constexpr int kHeights[4] = {1, 2, 3, 4};
            const int high = kHeights[(word0 >> 9) & 3];
            std::vector<std::uint16_t> entries(static_cast<std::size_t>(wide * high));
            for (int i = 0; i < wide * high; ++i) {
                const std::uint32_t a = word3 * 4u + 2 * i;
                entries[i] = static_cast<std::uint16_t>((s.vram[a] << 8) | s.vram[a + 1]);
            }
            for (int r = 0; r < high; ++r) {
                for (int c = 0; c < wide; ++c) {
                    const int from = horizontal ? r * wide + (wide - 1 - c) : (high - 1 - r) * wide + c;
                    s.word(word3 * 4u + 2 * (r * wide + c), static_cast<std::uint16_t>(entries[from] ^ flip));
                }
            }
        }
        ASSERT_EQ(renderCode(s.render()), 0);
        EXPECT_TRUE(s.frame == original) << "round " << round;
    }
}

}  // namespace
}  // namespace qira::hardware
