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
