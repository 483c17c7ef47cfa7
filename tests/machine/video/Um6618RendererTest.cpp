/*
 * Checks the frame renderer against hand-built scenes and randomised ones. The helper functions
 * write layer, rotation/zoom and window registers into a VideoScene descriptor and put map entries
 * and tables at fixed video RAM addresses. Each scene case lists {x, y, expected colour} probes,
 * with -1 where black is expected. Further tests cover palette conversion, the order of validation
 * codes, feature flags, rendering only a band of rows, and the wrap of every video RAM read at 128
 * KiB.
 */
#include "machine/video/Um6618Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/video/VideoRamAddress.h"
#include "tests/machine/video/RandomScenes.h"
#include "tests/machine/video/VideoScene.h"

namespace qira::hardware {
namespace {

using test::VideoScene;

// Map bases are word addresses and entry() doubles them, so layer n's map starts at byte 0x8000 +
// 0x800n and the rotation/zoom map at byte 0xC000.
constexpr std::uint32_t kLayerMapWords = 0x4000;  // layer n's map at word 0x4000 + 0x400n
constexpr std::uint32_t kRozMapWords = 0x6000;
// Layer and window table registers get kTableBytes / 4 and rotation/zoom table registers get
// kTableBytes / 2, so in these scenes every table begins at byte 0x4000.
constexpr std::uint32_t kTableBytes = 0x4000;     // line tables and window spans

// Tilemap layer n at `level`, 8 x 8 tiles.
void tileLayer(VideoScene& s, int n, unsigned level, std::uint16_t control = 0, std::uint16_t flags = 0) {
    PresentationTilemapLayer& l = s.d.layer[n];
    l.enabled = true;
    // The level goes in bits 15-13 of the control word, above whatever control bits the caller
    // passes.
    l.control = static_cast<std::uint16_t>((level << 13) | control);
    l.flags = flags;
    l.mapBase = kLayerMapWords + 0x400u * n;
}

void entry(VideoScene& s, int n, int col, int row, std::uint16_t value) {
    // Each map row holds 8 entries: layer 2, column 1, row 0 lands at byte (0x4000 + 0x800 + 1) ×
    // 2 = 0x9002.
    s.word((kLayerMapWords + 0x400u * n + row * 8u + col) * 2, value);
}

// Rotation/zoom layer at `level`, identity steps, 8 x 8 tiles.
void rozLayer(VideoScene& s, unsigned level, std::uint16_t control) {
    PresentationRotationZoom& r = s.d.roz;
    r.enabled = true;
    r.control = static_cast<std::uint16_t>((level << 13) | control);
    // 0x100 is a step of 1.0 (startY 0x000200 is +2.0 below), so map x follows screen x and map y
    // follows screen y one for one.
    r.stepXX = 0x100;
    r.stepYY = 0x100;
    r.mapBase = kRozMapWords;
}

void rozEntry(VideoScene& s, int col, int row, std::uint16_t value) { s.word((kRozMapWords + row * 8u + col) * 2, value); }

void window(VideoScene& s, std::uint16_t w0, std::uint16_t w2) {
    s.d.window.enabled = true;
    // Word 0 is the window register, whose low byte is the drawn colour in these scenes. Word 1
    // points at the span table at byte 0x4000, and word 2 is a signed offset added to each span
    // (0x3FE acts as -2).
    s.d.window.words = {w0, kTableBytes / 4, w2, 0};
}

const test::SceneCase kScenes[] = {
    {"2-bit tile with palette bank",
     [](VideoScene& s) {
         tileLayer(s, 2, 0);
         s.pixel(2, 1, 0, 0, 3);
         // Pixel value 3 plus bank 2 from the entry's top four bits, times 16, gives 3 + 32 = 35.
         // Tile pixel 1 was never written, so x 1 reads 0.
         entry(s, 2, 0, 0, 0x2001);
     },
     {{0, 0, 35}, {1, 0, 0}}},
    {"4-bit tile with palette bank",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0);
         s.pixel(4, 1, 0, 0, 5);
         // The 4-bit pixel 5 with bank 3 gives 5 + 3 × 16 = 53.
         entry(s, 0, 0, 0, 0x3001);
     },
     {{0, 0, 53}}},
    {"high palette half",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         // Layer flag 0x0200 adds 128, so the same tile as above reads 53 + 128 = 181.
         tileLayer(s, 0, 0, 0, 0x0200);
         s.pixel(4, 1, 0, 0, 5);
         entry(s, 0, 0, 0, 0x3001);
     },
     {{0, 0, 181}}},
    {"8-bit tile ignores the palette bank",
     [](VideoScene& s) {
         s.d.layerDepthMode = 2;
         tileLayer(s, 0, 0);
         s.pixel(8, 1, 0, 0, 200);
         // The entry carries bank 5, yet the 8-bit pixel comes out unchanged as 200.
         entry(s, 0, 0, 0, 0x5001);
     },
     {{0, 0, 200}}},
    {"layer tile bank offset",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0);
         s.d.layer[0].bank = 0x1000;  // + 512 tiles at 4 bits
         s.pixel(4, 513, 0, 0, 7);
         // Entry tile 1 plus the 512-tile bank offset reads tile 513, where the pixel was written.
         entry(s, 0, 0, 0, 0x0001);
     },
     {{0, 0, 7}}},
    {"map entry flips",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0);
         s.pixel(4, 1, 0, 0, 1);
         s.pixel(4, 1, 7, 0, 2);
         s.pixel(4, 1, 0, 7, 3);
         entry(s, 0, 0, 0, 0x0801);
         entry(s, 0, 1, 0, 0x0401);
     },
     {{0, 0, 2}, {7, 0, 1}, {8, 0, 3}, {8, 7, 1}}},
    // Flipped, line y shows map row scroll - y; without wrap only lines 0 to scroll.
    {"layer vertical flip mirrors rows",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0, 0x0001);
         s.d.layer[0].scrollY = 7;
         s.pixel(4, 1, 0, 0, 1);
         s.pixel(4, 1, 0, 7, 2);
         entry(s, 0, 0, 0, 1);
     },
     {{0, 0, 2}, {0, 7, 1}, {0, 8, 0}}},
    {"horizontal scroll, negative without and with wrap",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0);
         // Layer 1 sits at level 1 with wrap bit 0x0020, and both layers scroll by -1. At x 0,
         // layer 0 reads map x -1 and draws nothing, while layer 1 wraps to x 63 (column 7, tile
         // 2) and gives 9. At x 1, layer 0's tile 1 shows 4 in front.
         tileLayer(s, 1, 1, 0x0020);
         s.d.layer[0].scrollX = 0x7FF;  // -1
         s.d.layer[1].scrollX = 0x7FF;
         s.fillTile(4, 1, 4);
         s.fillTile(4, 2, 9);
         entry(s, 0, 0, 0, 1);
         entry(s, 1, 7, 0, 2);
     },
     {{0, 0, 9}, {1, 0, 4}}},
    // The vertical scroll is 12 bits: 0x7F0 is +2032, past the 64-line map,
    // so the layer without wrap is hidden, while 0xFF0 is -16 and shows map
    // row 0 on line 16. Wrapping, +2032 is 48 lines on: row 0 on lines 16
    // and 80.
    {"vertical scroll beyond the map without and with wrap",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0);
         tileLayer(s, 1, 1);
         // Only layer 2 wraps. Its 2-bit tile 8 sits in map column 1, hence the probes at x 8.
         tileLayer(s, 2, 2, 0x0020);
         s.d.layer[0].scrollY = 0x7F0;
         s.d.layer[1].scrollY = 0xFF0;
         s.d.layer[2].scrollY = 0x7F0;
         s.fillTile(4, 1, 4);
         s.fillTile(4, 2, 9);
         s.fillTile(2, 8, 2);
         entry(s, 0, 0, 0, 1);
         entry(s, 1, 0, 0, 2);
         entry(s, 2, 1, 0, 8);
     },
     {{0, 0, 0}, {0, 15, 0}, {0, 16, 9}, {7, 23, 9}, {0, 24, 0}, {8, 15, 0}, {8, 16, 2}, {8, 80, 2}}},
    {"per-line scroll tables",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0, 0, 0x4100);
         s.d.layer[0].lineScrollXTable = kTableBytes / 4;
         s.word(kTableBytes + 2, 2);  // line 1: +2
         s.pixel(4, 1, 0, 0, 5);
         s.pixel(4, 1, 2, 1, 6);
         entry(s, 0, 0, 0, 1);
         tileLayer(s, 1, 1, 0, 0x0800);
         s.d.layer[1].lineScrollYTable = (kTableBytes + 0x400) / 4;
         s.word(kTableBytes + 0x400 + 6, 10);  // line 3 shows map row 10
         s.pixel(4, 2, 0, 2, 7);
         entry(s, 1, 0, 1, 2);
     },
     {{0, 0, 5}, {0, 1, 6}, {0, 3, 7}}},
    {"layer mosaic",
     [](VideoScene& s) {
         s.d.layerDepthMode = 1;
         tileLayer(s, 0, 0, 0x0004);  // blocks of 2
         s.pixel(4, 1, 0, 0, 5);
         // Each 2 × 2 block shows its top-left pixel: (1,1) shows 5 from (0,0) and (3,3) shows 7
         // from (2,2), so the 6 at (1,1) never appears.
         s.pixel(4, 1, 1, 1, 6);
         s.pixel(4, 1, 2, 2, 7);
         entry(s, 0, 0, 0, 1);
     },
     {{1, 1, 5}, {2, 2, 7}, {3, 3, 7}}},
    {"same level: layer 0 wins unless layer 1 carries the high flag",
     [](VideoScene& s) {
         tileLayer(s, 0, 3);
         tileLayer(s, 1, 3, 0, 0x0200);
         s.fillTile(2, 1, 1);
         s.fillTile(2, 2, 2);
         entry(s, 0, 0, 0, 1);
         entry(s, 0, 1, 0, 1);
         entry(s, 1, 0, 0, 2);
         entry(s, 1, 1, 0, 0x8002);
     },
     {{0, 0, 130}, {8, 0, 1}}},
    {"the lower level is in front; the rotation/zoom layer wins ties",
     [](VideoScene& s) {
         // Layer 1 at level 2 is nearer than layer 0 at level 5, so x 0 shows layer 1's 2. At x 8,
         // layer 0's 1 and the rotation/zoom layer's 3 share level 5, and the rotation/zoom layer
         // wins.
         tileLayer(s, 0, 5);
         tileLayer(s, 1, 2);
         s.fillTile(2, 1, 1);
         s.fillTile(2, 2, 2);
         entry(s, 0, 0, 0, 1);
         entry(s, 0, 1, 0, 1);
         entry(s, 1, 0, 0, 2);
         rozLayer(s, 5, 0x0001);
         s.fillTile(2, 3, 3);
         rozEntry(s, 1, 0, 3);
     },
     {{0, 0, 2}, {8, 0, 3}}},
    {"colour addition wraps",
     [](VideoScene& s) {
         s.d.layerDepthMode = 2;
         tileLayer(s, 1, 5);
         s.fillTile(4, 1, 8);
         entry(s, 1, 0, 0, 0xC001);  // 8 + 192
         // Control bit 0x0040 makes layer 0 add its colour to the one behind it: 200 + 100 = 300
         // wraps to 44.
         tileLayer(s, 0, 3, 0x0040);
         s.fillTile(8, 2, 100);
         entry(s, 0, 0, 0, 2);
     },
     {{0, 0, 44}}},
    {"window span with offset",
     [](VideoScene& s) {
         // Span words 10 and 20 with offset 5 cover x 15 to 24 on every line, drawn in colour
         // 0x33.
         window(s, 0x0033, 5);
         s.word(kTableBytes, 10);
         s.word(kTableBytes + 2, 20);
     },
     {{14, 0, 0}, {15, 0, 0x33}, {24, 5, 0x33}, {25, 0, 0}}},
    {"per-line window span with negative offset",
     [](VideoScene& s) {
         window(s, 0x0133, 0x3FE);
         s.word(kTableBytes + 8, 10);
         s.word(kTableBytes + 10, 12);
     },
     {{8, 2, 0x33}, {9, 2, 0x33}, {10, 2, 0}, {8, 0, 0}}},
    {"window drawn outside its span, behind a nearer layer",
     [](VideoScene& s) {
         window(s, 0x2833, 0);  // level 1
         s.word(kTableBytes, 10);
         s.word(kTableBytes + 2, 20);
         tileLayer(s, 0, 0);
         s.fillTile(2, 1, 1);
         entry(s, 0, 0, 0, 1);
     },
     {{5, 0, 1}, {9, 8, 0x33}, {15, 0, 0}, {20, 0, 0x33}}},
    {"backdrop from the window register",
     [](VideoScene& s) { window(s, 0x0942, 0); },
     {{100, 100, 0x42}}},
    {"display window leaves black borders",
     [](VideoScene& s) {
         tileLayer(s, 0, 0);
         s.d.displayWindow = {0, 256, 8, 232};
     },
     {{255, 8, 0}, {256, 8, -1}, {0, 7, -1}, {0, 231, 0}, {0, 232, -1}}},
    {"nothing enabled is black", [](VideoScene&) {}, {{0, 0, -1}, {319, 239, -1}}},
    {"rotation/zoom 4-bit tiles",
     [](VideoScene& s) {
         // Rotation/zoom control 2 selects 4-bit tiles, 1 selects 2-bit and 3 selects 8-bit. The
         // entry bank is multiplied by 16 at 4 bits but by 4 at 2 bits.
         rozLayer(s, 0, 0x0002);
         s.pixel(4, 1, 0, 0, 5);
         rozEntry(s, 0, 0, 0x2001);  // 5 + (2 << 4)
     },
     {{0, 0, 37}}},
    {"rotation/zoom 2-bit tiles",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0001);
         s.pixel(2, 2, 0, 0, 1);
         rozEntry(s, 1, 0, 0x3002);  // 1 + (3 << 2)
     },
     {{8, 0, 13}, {0, 0, 0}}},
    {"rotation/zoom 8-bit",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0003);
         s.pixel(8, 1, 0, 0, 150);
         // The 8-bit pixel ignores bank 7 in the entry.
         rozEntry(s, 0, 0, 0x7001);
     },
     {{0, 0, 150}}},
    {"rotation/zoom scaled, transposed and offset",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0002);
         s.d.roz.stepXX = 0;
         s.d.roz.stepXY = 0x100;
         s.d.roz.stepYX = 0x100;
         s.d.roz.stepYY = 0;
         s.d.roz.startY = 0x000200;  // +2.0
         s.pixel(4, 1, 5, 5, 9);
         rozEntry(s, 0, 0, 1);
     },
     {{3, 5, 9}}},
    {"rotation/zoom double step and negative start",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0002);
         s.d.roz.stepXX = 0x200;
         // Map x = 2 × screen x - 2: x 0 reads -2 (outside, 0), x 1 reads 0 (value 4) and x 2
         // reads 2 (value 6).
         s.d.roz.startX = 0xFFFE00;  // -2.0, no wrap
         s.pixel(4, 1, 0, 0, 4);
         s.pixel(4, 1, 2, 0, 6);
         rozEntry(s, 0, 0, 1);
     },
     {{0, 0, 0}, {1, 0, 4}, {2, 0, 6}}},
    // 32767.0 + 300 x 27963 / 256 lies 2^16 map widths out: inside the map
    // only when wrapping (a 32-bit accumulator would wrap it into the map).
    {"rotation/zoom coordinates beyond 32 bits stay outside the map",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0002);
         s.d.roz.startX = 0x7FFF00;
         s.d.roz.stepXX = 27963;
         s.fillTile(4, 1, 3);
         rozEntry(s, 0, 0, 1);
     },
     {{300, 0, 0}}},
    {"rotation/zoom coordinates beyond 32 bits wrap into the map",
     [](VideoScene& s) {
         // Same as the scene above, but control bit 0x0020 wraps, so the far coordinate lands back
         // in tile 1's fill of 3.
         rozLayer(s, 0, 0x0022);
         s.d.roz.startX = 0x7FFF00;
         s.d.roz.stepXX = 27963;
         s.fillTile(4, 1, 3);
         rozEntry(s, 0, 0, 1);
     },
     {{300, 0, 3}}},
    {"rotation/zoom bitmap",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0003);
         s.d.rozBitmapSelect = 8;
         s.d.roz.bank = 0x100;
         s.vram[0x400 + 2 + 64] = 77;
     },
     {{2, 1, 77}, {3, 1, 0}}},
    {"rotation/zoom one bit per pixel",
     [](VideoScene& s) {
         // Control 0 reads one bit per pixel, most significant bit first: 0x40 is the second bit,
         // so pixel 1 is set and pixel 0 is not.
         rozLayer(s, 0, 0x0000);
         s.vram[0x4408] = 0x40;  // row 1 of cell 0, pixel 1
     },
     {{1, 1, 1}, {0, 1, 0}}},
    {"rotation/zoom per-line start and step",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x0002);
         s.d.roz.flags = 0x4140;
         s.d.roz.lineStartXTable = kTableBytes / 2;
         s.d.roz.lineStepTable = (kTableBytes + 0x400) / 2;
         for (int y = 0; y < 8; ++y) {
             s.word(kTableBytes + 0x400 + 2 * y, 0x100);
         }
         s.word(kTableBytes + 8 + 2, 0x0500);      // line 2 starts at 5.0
         s.word(kTableBytes + 0x400 + 2, 0x200);   // line 1 steps by 2
         s.pixel(4, 1, 5, 2, 4);
         s.pixel(4, 1, 2, 1, 6);
         rozEntry(s, 0, 0, 1);
     },
     {{0, 2, 4}, {1, 1, 6}}},
    {"rotation/zoom mosaic",
     [](VideoScene& s) {
         rozLayer(s, 0, 0x000E);  // 4 bits, blocks of 4
         s.pixel(4, 1, 0, 0, 3);
         // In 4 × 4 blocks, (3,3) still shows (0,0)'s 3, while (4,4) begins the next block and
         // shows its own 5.
         s.pixel(4, 1, 4, 4, 5);
         rozEntry(s, 0, 0, 1);
     },
     {{3, 3, 3}, {4, 4, 5}}},
};

TEST(Um6618Renderer, TinyScenesShowTheirExactPixels) {
    test::expectScenes(kScenes);
}

TEST(Um6618Renderer, PaletteWordsBecomeOpaquePixels) {
    // The low five bits land in bits 23-16 of the pixel and bits 9-5 in bits 15-8. A channel of 31
    // reaches 255 and 1 gives 8, bit 15 of 0x8421 changes nothing, and the top byte is always
    // 0xFF.
    const std::uint16_t words[] = {0x7FFF, 0x001F, 0x03E0, 0x8421, 0x0000};
    const std::uint32_t pixels[] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF080808, 0xFF000000};
    for (int i = 0; i < 5; ++i) {
        VideoScene s;
        s.d.secondWindow.enabled = true;  // draws nothing, shows the backdrop
        s.palette[0] = words[i];
        ASSERT_EQ(renderCode(s.render()), 0);
        EXPECT_EQ(s.at(160, 120), pixels[i]) << i;
    }
}

TEST(Um6618Renderer, ValidationCodesComeInOrderAndDrawNothing) {
    using Mutation = void (*)(VideoScene&);
    struct Case {
        std::uint8_t code;
        Mutation mutate;
    };
    // The codes are 1 for RAM under 128 KiB, 2 for a palette under 256 entries, 7 for a display
    // window beyond 320 × 240 or ending before it starts, 5 for a map past the RAM, and 6 for a
    // sprite table too long or placed past it. Where two faults meet, 7 is reported over 6 and 6
    // over 5. An 8 × 8 map at word 0xFFC0 ends exactly at 128 KiB and passes, but one word later
    // it fails unless the layer is disabled.
    const Case cases[] = {
        {0, [](VideoScene&) {}},
        {1, [](VideoScene& s) { s.d.videoRamSize = 131'071; }},
        {2, [](VideoScene& s) { s.d.paletteSize = 255; }},
        {7, [](VideoScene& s) { s.d.displayWindow = {0, 321, 0, 240}; }},
        {7, [](VideoScene& s) { s.d.displayWindow = {10, 9, 0, 240}; }},
        {7, [](VideoScene& s) { s.d.displayWindow = {0, 320, 0, 241}; }},
        {7, [](VideoScene& s) { s.d.displayWindow = {0, 320, 9, 8}; }},
        {7, [](VideoScene& s) { s.d.displayWindow = {0, 321, 0, 240}, s.d.sprites.count = 5000; }},
        {5, [](VideoScene& s) { s.d.layer[1].mapBase = 0x10000; }},
        {5, [](VideoScene& s) { s.d.layer[2].mapBase = 0xFFC1; }},
        {0, [](VideoScene& s) { s.d.layer[2].mapBase = 0xFFC0; }},
        {0, [](VideoScene& s) { s.d.layer[2].mapBase = 0xFFC1, s.d.layer[2].enabled = false; }},
        {5, [](VideoScene& s) { s.d.layer[0].control = 6 << 9, s.d.layer[0].mapBase = 0xF001; }},
        {6, [](VideoScene& s) { s.d.sprites.count = 4097; }},
        {0, [](VideoScene& s) { s.d.sprites.count = 4096, s.d.sprites.tableBase = 0xC000; }},
        {6, [](VideoScene& s) { s.d.sprites.count = 4096, s.d.sprites.tableBase = 0xC001; }},
        {6, [](VideoScene& s) { s.d.sprites.count = 0, s.d.sprites.tableBase = 0x10001; }},
        {5, [](VideoScene& s) { s.d.roz.control = 1, s.d.roz.mapBase = 0xFC01; }},  // 1,024 tiles
        {0, [](VideoScene& s) { s.d.roz.control = 0, s.d.roz.mapBase = 0xFC01; }},
        {6, [](VideoScene& s) { s.d.roz.control = 1, s.d.roz.mapBase = 0xFC01, s.d.sprites.count = 4097; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        VideoScene s;
        // Everything is enabled, so each layer, the sprite table and the rotation/zoom map is
        // checked.
        for (PresentationTilemapLayer& l : s.d.layer) {
            l.enabled = true;
        }
        s.d.sprites.enabled = true;
        s.d.roz.enabled = true;
        c.mutate(s);
        const std::uint8_t code = renderCode(s.render());
        EXPECT_EQ(code, c.code) << index;
        if (code != 0) {
            // A failed render writes nothing: the first pixel still holds 0x12345678.
            EXPECT_EQ(s.frame[0], 0x12345678u) << index;
        }
        ++index;
    }
    VideoScene s;
    // A null side buffer gives 8 even with a 1-byte RAM, so it is checked before the RAM size.
    s.d.videoRamSize = 1;
    EXPECT_EQ(renderCode(renderUm6618Frame(s.d, s.frame.data(), s.frame.size(), nullptr)), 8);
    s.d.videoRamSize = 131'072;
    // One pixel short of 320 × 240 = 76,800 gives code 3.
    EXPECT_EQ(renderCode(renderUm6618Frame(s.d, s.frame.data(), 76'799, s.side.data())), 3);
}

TEST(Um6618Renderer, FeatureFlagsMarkLargeMapsAndTheSecondWindow) {
    using Mutation = void (*)(VideoScene&);
    struct Case {
        std::uint32_t flags;
        Mutation mutate;
    };
    // Flag 0x80 marks an enabled layer with control size 4 << 9 or bit 0x0100, or a rotation/zoom
    // layer with 7 << 9; size 3 << 9 sets nothing. Layer 0 given 4 << 9 without tileLayer enabling
    // it sets no flag, and flag 0x20 marks the second window.
    const Case cases[] = {
        {0x00, [](VideoScene& s) { tileLayer(s, 0, 0, 3 << 9); }},
        {0x80, [](VideoScene& s) { tileLayer(s, 1, 0, 4 << 9); }},
        {0x80, [](VideoScene& s) { tileLayer(s, 2, 0, 0x0100); }},
        {0x00, [](VideoScene& s) { s.d.layer[0].control = 4 << 9; }},
        {0x80, [](VideoScene& s) { rozLayer(s, 0, 7 << 9); }},
        {0x20, [](VideoScene& s) { s.d.secondWindow.enabled = true; }},
    };
    for (const Case& c : cases) {
        VideoScene s;
        c.mutate(s);
        const std::uint64_t result = s.render();
        EXPECT_EQ(renderCode(result), 0);
        EXPECT_EQ(renderFeatures(result), c.flags);
    }
}


// A render of the window's rows only leaves every other row as it found
// it, in the picture and in all seven planes of the side buffer, and draws
// its own rows exactly as a whole render does.
TEST(Um6618Renderer, WindowRowsRenderTouchesOnlyItsRows) {
    struct Plane {
        std::size_t offset;
        std::size_t bytesPerPixel;
    };
    // Each plane's offset into the side buffer and its bytes per pixel, so row y of a plane starts
    // at offset + y × kFrameWidth × size.
    const Plane planes[] = {{kLayerPriorityPlane, 1}, {kLayerHighPlane, 1},     {kLayerColourPlane, 2},
                            {kSpriteColourPlane, 2},  {kSpriteBeneathPlane, 2}, {kSpritePriorityPlane, 1},
                            {kSpriteFlagsPlane, 1}};
    test::RandomScenes scenes(17);
    for (int round = 0; round < 16; ++round) {
        VideoScene s;
        scenes.fillVideoRam(s);
        scenes.randomise(s.d);
        s.d.sprites.enabled = true;  // the sprite planes are in play
        s.d.displayWindow = scenes.window();
        const int span = s.d.displayWindow[kWindowY1] - s.d.displayWindow[kWindowY0];
        // first lies among the window's rows, and end follows it, capped at the window's end.
        const int first = s.d.displayWindow[kWindowY0] + scenes.below(span > 0 ? span : 1);
        const int end = std::min<int>(s.d.displayWindow[kWindowY1], first + 1 + scenes.below(60));
        ASSERT_EQ(renderCode(s.render()), 0);
        const std::vector<std::uint32_t> whole = s.frame;
        PresentationDescriptor rows = s.d;
        rows.displayWindow[kWindowY0] = static_cast<std::uint16_t>(first);
        rows.displayWindow[kWindowY1] = static_cast<std::uint16_t>(end);
        // The sentinel fills expose any byte the rows render writes outside its band.
        std::fill(s.frame.begin(), s.frame.end(), 0x12345678u);
        std::fill(s.side.begin(), s.side.end(), std::uint8_t{0xA5});
        ASSERT_EQ(renderCode(renderUm6618WindowRows(rows, s.frame.data(), s.frame.size(), s.side.data())), 0);
        for (int y = 0; y < kFrameHeight; ++y) {
            const bool inside = y >= first && y < end;
            const auto row = s.frame.begin() + y * kFrameWidth;
            if (inside) {
                // Rows inside the band must match the whole-frame render exactly.
                ASSERT_TRUE(std::equal(row, row + kFrameWidth, whole.begin() + y * kFrameWidth))
                    << "round " << round << " row " << y;
                continue;
            }
            ASSERT_TRUE(std::all_of(row, row + kFrameWidth, [](std::uint32_t p) { return p == 0x12345678u; }))
                << "round " << round << " picture row " << y << " outside " << first << "-" << end;
            for (const Plane& plane : planes) {
                const auto at = s.side.begin() + static_cast<std::ptrdiff_t>(plane.offset +
                                                                             y * kFrameWidth * plane.bytesPerPixel);
                ASSERT_TRUE(std::all_of(at, at + static_cast<std::ptrdiff_t>(kFrameWidth * plane.bytesPerPixel),
                                        [](std::uint8_t b) { return b == 0xA5; }))
                    << "round " << round << " plane at " << plane.offset << " row " << y;
            }
        }
    }
}

// Every video RAM read wraps inside the 128 KiB, whatever the registers
// say: the same random scenes, with the RAM at the start of a larger block
// whose bytes after the 128 KiB are first 0x00 and then 0xFF, give the same
// picture and planes both times (an unwrapped read would see the
// difference, with no sanitizer needed).
// Every video RAM address read as a byte and as a big-endian word, the
// word at the last byte taking its low byte from address 0. The pattern
// differs between any two addresses one bit apart, so a lost address bit
// (a read of the upper 64 KiB landing in the lower) shows.
TEST(Um6618Renderer, VideoRamReadsReachEveryByte) {
    std::vector<std::uint8_t> ram(131'072);
    const auto pattern = [](std::uint32_t a) { return static_cast<std::uint8_t>(a ^ (a >> 8) ^ (a >> 16) * 0x35); };
    for (std::uint32_t a = 0; a < ram.size(); ++a) ram[a] = pattern(a);
    // Addresses run to twice the RAM size, and each expected value is taken at the address masked
    // to 17 bits, so 0x20000 reads like 0.
    for (std::uint32_t a = 0; a < 2 * ram.size(); ++a) {
        const std::uint32_t at = a & 0x1FFFF;
        ASSERT_EQ(videoRamByte(ram.data(), a), pattern(at)) << std::hex << a;
        // The word's low byte comes from the next address, with 0x1FFFF wrapping to 0.
        ASSERT_EQ(videoRamWord(ram.data(), a), pattern(at) << 8 | pattern((at + 1) & 0x1FFFF)) << std::hex << a;
    }
}

TEST(Um6618Renderer, VideoRamReadsWrapInsideTheRam) {
    constexpr std::size_t kRam = 131'072;
    constexpr std::size_t kBlock = 0x90000;  // past the farthest address any register can name
    test::RandomScenes scenes(23);
    for (int round = 0; round < 40; ++round) {
        VideoScene s;
        scenes.fillVideoRam(s);
        scenes.randomise(s.d);
        s.d.displayWindow = scenes.window();
        // Every fourth round, the rotation/zoom layer reads its bitmap source.
        if (round % 4 == 0) s.d.rozBitmapSelect = 8, s.d.roz.control |= 3;  // the bitmap source
        s.vram.resize(kBlock, 0x00);
        // resize may reallocate, so the descriptor is pointed at the new buffer.
        s.d.videoRam = s.vram.data();
        ASSERT_EQ(renderCode(s.render()), 0);
        const std::vector<std::uint32_t> picture = s.frame;
        const std::vector<std::uint8_t> side = s.side;
        // Only bytes past 128 KiB change, so any difference in the picture or the planes means a
        // read went past the RAM.
        std::fill(s.vram.begin() + kRam, s.vram.end(), std::uint8_t{0xFF});
        ASSERT_EQ(renderCode(s.render()), 0);
        EXPECT_TRUE(s.frame == picture) << "round " << round;
        EXPECT_TRUE(s.side == side) << "round " << round;
    }
}

}  // namespace
}  // namespace qira::hardware
