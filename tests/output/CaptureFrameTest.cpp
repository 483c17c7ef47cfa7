/*
 * Tests the helpers that turn a capture aperture of the 320×240 source frame into a full output
 * frame. composeCaptureFrame either keeps the aperture's shape, scaled to fit and centred between
 * opaque black bars, or stretches it over the whole frame when the 4:3 flag is set, picking source
 * pixels by nearest neighbour with floor division. It refuses bad apertures or a short source
 * before writing anything. fitAspectRect does the fitting and centring, drawIdleFrame paints a
 * frame without alpha, and isDisplayModeAperture accepts only four aperture shapes.
 */
#include "output/CaptureFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace qira::output {
namespace {

// Every source pixel names its own position, so a composed pixel shows
// which source pixel it came from.
std::vector<std::uint32_t> positionFrame() {
    std::vector<std::uint32_t> frame(kFramePixels);
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        for (std::uint32_t x = 0; x < kFrameWidth; ++x) {
            // x is below 4,096 and so fits in the low 12 bits, with y above it and alpha opaque.
            // Each output pixel therefore names the source pixel it came from.
            frame[y * kFrameWidth + x] = 0xFF000000u | y << 12 | x;
        }
    }
    return frame;
}

std::uint32_t at(const std::vector<std::uint32_t>& frame, std::uint32_t x, std::uint32_t y) {
    return frame[y * kFrameWidth + x];
}

std::uint32_t source(std::uint32_t x, std::uint32_t y) { return 0xFF000000u | y << 12 | x; }

// The fields are width, height, aspect numerator, and aspect denominator. With 1000×600 at 4:3,
// the height limits the fit to 800×600, leaving (1000 − 800) / 2 = 100 on the left. With 801×601,
// 801 × 3 / 4 = 600.75 floors to 600. The largest case centres a one-row rectangle at (2³² − 2) /
// 2 without overflow. Any zero input gives the default invalid rectangle.
TEST(FitAspectRect, FitsAndCentresTheAspectInTheArea) {
    struct Case {
        std::uint32_t w, h, a, b;
        FittedRect expected;
    } cases[] = {
        {800, 600, 4, 3, {0, 0, 800, 600, true}},
        {1000, 600, 4, 3, {100, 0, 800, 600, true}},
        {800, 1000, 4, 3, {0, 200, 800, 600, true}},
        {801, 601, 4, 3, {0, 0, 801, 600, true}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, {0, 0x7FFFFFFFu, 0xFFFFFFFFu, 1, true}},
        {0, 600, 4, 3, {}},
        {800, 0, 4, 3, {}},
        {800, 600, 0, 3, {}},
        {800, 600, 4, 0, {}},
    };
    for (const Case& c : cases) {
        const FittedRect r = fitAspectRect(c.w, c.h, c.a, c.b);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
        EXPECT_EQ(r.valid, c.expected.valid) << c.w << "x" << c.h;
    }
}

TEST(ComposeCaptureFrame, FullApertureIsCopiedAsItIs) {
    const auto src = positionFrame();
    for (const bool fourThree : {false, true}) {
        std::vector<std::uint32_t> out(kFramePixels, 1);
        // The aperture is left, top, right, bottom with right and bottom exclusive. The whole
        // frame is copied unchanged, alpha included, with or without the 4:3 flag.
        ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {0, 0, 320, 240}, fourThree, out.data()));
        EXPECT_EQ(out, src);
    }
}

TEST(ComposeCaptureFrame, NarrowApertureKeepsItsShapeBetweenBlackBars) {
    const auto src = positionFrame();
    std::vector<std::uint32_t> out(kFramePixels, 1);
    // The 256×240 aperture already fills the height, so it stays 1:1 with 32 black columns on each
    // side.
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {32, 0, 288, 240}, false, out.data()));
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t expected = x < 32 || x >= 288 ? 0xFF000000u : source(x, y);
            ASSERT_EQ(at(out, x, y), expected) << x << "," << y;
        }
    }
}

TEST(ComposeCaptureFrame, FourThreeStretchesTheApertureOverTheFrame) {
    const auto src = positionFrame();
    std::vector<std::uint32_t> out(kFramePixels, 1);
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {32, 0, 288, 240}, true, out.data()));
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            // Output column x takes source column 32 + floor(x × 256 / 320).
            ASSERT_EQ(at(out, x, y), source(32 + x * 256 / 320, y)) << x << "," << y;
        }
    }
    // Rows 8 to 231 stretched to 240 rows: row j takes row 8 + floor(j * 224 / 240).
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {0, 8, 256, 232}, true, out.data()));
    EXPECT_EQ(at(out, 0, 0), source(0, 8));
    EXPECT_EQ(at(out, 319, 239), source(255, 8 + 239 * 224 / 240));
    EXPECT_EQ(at(out, 5, 15), source(5 * 256 / 320, 8 + 15 * 224 / 240));
    // The whole width, 224 rows stretched: every column still its own.
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {0, 8, 320, 232}, true, out.data()));
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            ASSERT_EQ(at(out, x, y), source(x, 8 + y * 224 / 240)) << x << "," << y;
        }
    }
}

TEST(ComposeCaptureFrame, ShortApertureIsCentredVertically) {
    const auto src = positionFrame();
    std::vector<std::uint32_t> out(kFramePixels, 1);
    // 224 rows are centred with 8 black rows above and below.
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {0, 0, 320, 224}, false, out.data()));
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t expected = y < 8 || y >= 232 ? 0xFF000000u : source(x, y - 8);
            ASSERT_EQ(at(out, x, y), expected) << x << "," << y;
        }
    }
}

TEST(ComposeCaptureFrame, SmallApertureIsScaledUpByNearestNeighbour) {
    const auto src = positionFrame();
    std::vector<std::uint32_t> out(kFramePixels, 1);
    // 100x50 keeps its 2:1 shape: 320x160 at (0, 40).
    ASSERT_TRUE(composeCaptureFrame(src.data(), src.size(), {10, 20, 110, 70}, false, out.data()));
    EXPECT_EQ(at(out, 0, 39), 0xFF000000u);
    EXPECT_EQ(at(out, 0, 40), source(10, 20));
    EXPECT_EQ(at(out, 319, 199), source(10 + 319 * 100 / 320, 20 + 159 * 50 / 160));
    EXPECT_EQ(at(out, 0, 200), 0xFF000000u);
}

TEST(ComposeCaptureFrame, RefusesBadInputAndLeavesTheDestination) {
    const auto src = positionFrame();
    // The bad apertures are zero width, empty, a zero-height row, right past 320, bottom past 240,
    // and left beyond right.
    const CaptureAperture bad[] = {{0, 0, 0, 240}, {5, 0, 5, 240}, {0, 7, 320, 7}, {0, 0, 321, 240}, {0, 0, 320, 241},
                                   {300, 0, 200, 240}};
    std::vector<std::uint32_t> out(kFramePixels, 7);
    for (const CaptureAperture& a : bad) {
        EXPECT_FALSE(composeCaptureFrame(src.data(), src.size(), a, false, out.data()));
        EXPECT_FALSE(composeCaptureFrame(src.data(), src.size(), a, true, out.data()));
    }
    EXPECT_FALSE(composeCaptureFrame(src.data(), kFramePixels - 1, {0, 0, 320, 240}, false, out.data()));
    // Not one refusal wrote to the destination.
    EXPECT_EQ(out, std::vector<std::uint32_t>(kFramePixels, 7));
}

TEST(DrawIdleFrame, CheckerboardAndOutlineWithoutAlpha) {
    DisplayFrame frame;
    // A pixel vector of the wrong size is resized to a whole frame before drawing.
    frame.pixels.assign(10, 0xFFFFFFFFu);  // resized to a whole frame
    drawIdleFrame(frame);
    ASSERT_EQ(frame.pixels.size(), kFramePixels);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return frame.pixels[y * kFrameWidth + x]; };
    // Squares are 16 pixels and alternate two colours. The outline is one pixel wide, four pixels
    // in from each edge, at columns 4 and 315 and rows 4 and 235.
    EXPECT_EQ(pixel(0, 0), 0x101528u);
    EXPECT_EQ(pixel(16, 0), 0x141B33u);
    EXPECT_EQ(pixel(16, 16), 0x101528u);
    EXPECT_EQ(pixel(319, 239), 0x141B33u);  // square (19, 14)
    EXPECT_EQ(pixel(4, 4), 0x215A75u);
    EXPECT_EQ(pixel(315, 235), 0x215A75u);
    EXPECT_EQ(pixel(160, 235), 0x215A75u);
    EXPECT_EQ(pixel(315, 100), 0x215A75u);
    EXPECT_NE(pixel(3, 4), 0x215A75u);
    EXPECT_NE(pixel(316, 100), 0x215A75u);
    EXPECT_NE(pixel(100, 236), 0x215A75u);
    // Unlike composeCaptureFrame's opaque black, every idle pixel has alpha 0.
    for (const std::uint32_t p : frame.pixels) {
        ASSERT_EQ(p >> 24, 0u);
    }
}

TEST(DisplayModeAperture, OnlyTheVideoChipShapes) {
    // Only widths 320 and 256 with rows 0 to 240 or 8 to 232 are accepted, each starting at column
    // 0.
    EXPECT_TRUE(isDisplayModeAperture({0, 0, 320, 240}));
    EXPECT_TRUE(isDisplayModeAperture({0, 0, 256, 240}));
    EXPECT_TRUE(isDisplayModeAperture({0, 8, 320, 232}));
    EXPECT_TRUE(isDisplayModeAperture({0, 8, 256, 232}));
    EXPECT_FALSE(isDisplayModeAperture({0, 0, 300, 240}));
    EXPECT_FALSE(isDisplayModeAperture({32, 0, 288, 240}));
    EXPECT_FALSE(isDisplayModeAperture({0, 8, 320, 240}));
    EXPECT_FALSE(isDisplayModeAperture({0, 0, 320, 224}));
}

}  // namespace
}  // namespace qira::output
