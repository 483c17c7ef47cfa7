#include "output/FilterReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support/FilterPattern.h"

namespace qira::output {
namespace {

const CaptureAperture kNarrow{32, 0, 288, 240};  // 256 wide, centred

TEST(FilterReference, NearestAtIntegerScaleReproducesEverySourcePixel) {
    const auto frame = test::filterTestPattern(CaptureAperture{}, 0);
    const auto out =
        renderPresentationReference(frame.data(), CaptureAperture{}, 960, 720, true, shell::kFilterNearest, 0, 100);
    for (std::uint32_t y = 0; y < 720; ++y) {
        for (std::uint32_t x = 0; x < 960; ++x) {
            ASSERT_EQ(out[y * 960 + x], frame[(y / 3) * 320 + x / 3] | 0xFF000000u) << x << "," << y;
        }
    }
}

TEST(FilterReference, NoFilterReachesOutsideTheAperture) {
    // Any tap outside the aperture would make the two pictures differ; the
    // clamped linear taps may keep a weight of the order of the float
    // rounding on the texel beyond, which never moves a channel by more than
    // one step.
    const auto magenta = test::filterTestPattern(kNarrow, test::kOutsideMagenta);
    const auto green = test::filterTestPattern(kNarrow, test::kOutsideGreen);
    for (std::uint32_t f = 0; f <= static_cast<std::uint32_t>(shell::kVideoFilterCount); ++f) {
        SCOPED_TRACE(f);
        for (const auto& size : {std::pair{512, 480}, std::pair{350, 265}}) {
            const auto [w, h] = size;
            const auto a = renderPresentationReference(magenta.data(), kNarrow, w, h, false, f, 1, 100);
            const auto b = renderPresentationReference(green.data(), kNarrow, w, h, false, f, 1, 100);
            ASSERT_LE(test::maxChannelDifference(a, b), 1u) << size.first << "x" << size.second;
            for (std::uint32_t p : a) {
                ASSERT_EQ(p >> 24, 0xFFu);
            }
        }
    }
}

TEST(FilterReference, ScanlinesDarkenRowBoundariesByTheirStrength) {
    const std::vector<std::uint32_t> grey(kFramePixels, 0xFFC8C8C8u);  // 200/255
    const PresenterConstants k = packPresenterConstants(CaptureAperture{}, {0, 0, 640, 480}, 0, 0, 100);
    const struct {
        std::uint32_t filter;
        float strength;
    } cases[] = {
        {shell::kFilterScanline25, 0.25f},
        {shell::kFilterScanline50, 0.5f},
        {shell::kFilterScanline75, 0.75f},
    };
    for (const auto& c : cases) {
        PresenterConstants kc = k;
        kc.words[8] = c.filter;
        const float boundary = shadeFilterPixel(grey.data(), kc, 320.5f, 0.5f, 120.0f / 240.0f)[0];
        const float centre = shadeFilterPixel(grey.data(), kc, 320.5f, 0.5f, 120.5f / 240.0f)[0];
        EXPECT_NEAR(boundary, (200.0f / 255.0f) * (1.0f - c.strength), 1e-5f) << c.filter;
        EXPECT_NEAR(centre, 200.0f / 255.0f, 1e-5f) << c.filter;
    }
}

TEST(FilterReference, CrtFullIsBlackAndOpaqueInTheCorners) {
    const std::vector<std::uint32_t> white(kFramePixels, 0xFFFFFFFFu);
    const PresenterConstants k =
        packPresenterConstants(CaptureAperture{}, {0, 0, 640, 480}, shell::kFilterCrtFull, 0, 100);
    const FilterColour corner = shadeFilterPixel(white.data(), k, 0.5f, 0.5f / 640, 0.5f / 480);
    EXPECT_EQ(corner, (FilterColour{0.0f, 0.0f, 0.0f, 1.0f}));
    const FilterColour centre = shadeFilterPixel(white.data(), k, 320.5f, 0.5f, 120.5f / 240.0f);
    EXPECT_GT(centre[0], 0.9f);
    EXPECT_EQ(centre[3], 1.0f);
}

// One or two pixels of each tone-shaping filter worked out by hand from the
// filter formulas, so that a constant misread the same way in the shader and
// in this reference still shows. Source and viewport are the whole frame at
// scale 2: c0 = (0, 0, 1, 1), c1 = (320, 240, 640, 480).
class HandWorkedFilter : public ::testing::Test {
protected:
    FilterColour shade(std::uint32_t filter, float positionX, float u, float v) const {
        const PresenterConstants k = packPresenterConstants(CaptureAperture{}, {0, 0, 640, 480}, filter, 0, 100);
        return shadeFilterPixel(frame.data(), k, positionX, u, v);
    }
    void set(std::uint32_t x, std::uint32_t y, std::uint32_t pixel) { frame[y * kFrameWidth + x] = pixel; }

    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kFramePixels, 0xFF000000u);
    static constexpr float kTolerance = 2e-5f;
};

TEST_F(HandWorkedFilter, CrtLite) {
    frame.assign(kFramePixels, 0xFF808080u);  // 128/255 = 0.5019608 in every channel
    // Row centre (sy = 120.5): scan(0.35) = 1 - 0.35 x (0.5 + 0.5 cos(pi)) = 1.
    //   (1.06 x 0.5019608)^(1/1.08) = 0.5320784^0.9259259 = 0.5575371
    // Row boundary (sy = 120): scan = 1 - 0.35 = 0.65; c = 0.3262745.
    //   (1.06 x 0.3262745)^(1/1.08) = 0.3458510^0.9259259 = 0.3741497
    EXPECT_NEAR(shade(shell::kFilterCrtLite, 320.5f, 0.5f, 120.5f / 240)[1], 0.5575371f, kTolerance);
    EXPECT_NEAR(shade(shell::kFilterCrtLite, 320.5f, 0.5f, 120.0f / 240)[1], 0.3741497f, kTolerance);
}

TEST_F(HandWorkedFilter, CrtFull) {
    frame.assign(kFramePixels, 0xFFFFFFFFu);
    // v = (0.95, 0.5): q = (0.9, 0); f = 1 + 0.045 x 0.81 = 1.03645; d = (0.932805, 0).
    // s = (0.9664025, 0.5): white, scan(0.42, 0.5 x 240 = 120) = 1 - 0.42 = 0.58.
    // Column 0.5: m = frac(0.5 / 3) = 0.1666667, mask (1, 0.88, 0.88).
    // Vignette: g = 1.18 x (1 - 0.932805^2) = 1.18 x 0.1298748 = 0.1532523; 100 %: b = 0.
    // Red: (1.12 x 0.1532523 x 0.58)^(1/1.1) = 0.0995527^0.9090909 = 0.1227832
    // Green: (0.0995527 x 0.88)^0.9090909 = 0.1093122
    const FilterColour c = shade(shell::kFilterCrtFull, 0.5f, 0.95f, 0.5f);
    EXPECT_NEAR(c[0], 0.1227832f, kTolerance);
    EXPECT_NEAR(c[1], 0.1093122f, kTolerance);
    EXPECT_NEAR(c[2], 0.1093122f, kTolerance);
}

TEST_F(HandWorkedFilter, Hq2x) {
    // Black at (100, 100) and below and right of it; white above and left.
    set(100, 99, 0xFFFFFFFFu);
    set(99, 100, 0xFFFFFFFFu);
    // D(up, down) = D(left, right) = |Y(1, 1, 1)| = 1 > 0.08.
    // Upper-left quarter of the texel (fx = fy = 0.25): nv = up, nh = left,
    //   D(white, white) = 0 < 0.055: 0 + 0.72 x ((1 + 1) / 2 - 0) = 0.72.
    // Lower-right quarter: nv = down, nh = right, both black: stays 0.
    const FilterColour upperLeft = shade(shell::kFilterHq2x, 0.5f, 100.25f / 320, 100.25f / 240);
    EXPECT_NEAR(upperLeft[0], 0.72f, kTolerance);
    EXPECT_NEAR(upperLeft[2], 0.72f, kTolerance);
    EXPECT_EQ(shade(shell::kFilterHq2x, 0.5f, 100.75f / 320, 100.75f / 240)[0], 0.0f);
}

TEST_F(HandWorkedFilter, Xbrz) {
    // White from column 101 on, and in column 100 from row 101 on; the
    // pixel is the centre of texel (100, 100), which is black.
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        for (std::uint32_t x = 101; x < kFrameWidth; ++x) set(x, y, 0xFFFFFFFFu);
        if (y >= 101) set(100, y, 0xFFFFFFFFu);
    }
    // Neighbour luma: UL 0, U 0, UR 1, L 0, R 1, DL 0, D 1, DR 1.
    // gx = (1 + 2 + 1) - 0 = 4; gy = (0 + 2 + 1) - (0 + 0 + 1) = 2; g = sqrt(20) = 4.472136.
    // n = (2, 4) / 4.472136 = (0.4472136, 0.8944272); o = 0.45 x n texels = (0.2012461, 0.4024922).
    // Tap 1 at texel (100.5 - 0.2012461, 100.5 + 0.4024922): linear over (99..100, 100..101)
    //   with fx = 0.7987539, fy = 0.4024922, only (100, 101) white: 0.7987539 x 0.4024922 = 0.3214922.
    // Tap 2 at (100.5 + 0.2012461, 100.5 - 0.4024922): over (100..101, 99..100),
    //   fx = 0.2012461, column 101 white: 0.2012461. s = (0.3214922 + 0.2012461) / 2 = 0.2613692.
    // w = saturate((4.472136 - 0.035) x 4.651163) = 1; w = 0.78 x 1 x (3 - 2) = 0.78.
    // base = 0 (the texel centre): 0 + 0.78 x 0.2613692 = 0.2038680.
    EXPECT_NEAR(shade(shell::kFilterXbrz, 0.5f, 100.5f / 320, 100.5f / 240)[0], 0.2038680f, kTolerance);
}

TEST_F(HandWorkedFilter, Ntsc) {
    frame.assign(kFramePixels, 0xFFCC0000u);  // red 204/255 = 0.8
    // Every tap alike: Y' = 1.1 Y - 0.05 x 2Y = Y = 0.299 x 0.8 = 0.2392;
    // (I', Q') = (0.12 + 0.36 + 0.52) (I, Q) = (0.596, 0.211) x 0.8 = (0.4768, 0.1688).
    // r = 0.2392 + 0.956 x 0.4768 + 0.621 x 0.1688 = 0.2392 + 0.4558208 + 0.1048248 = 0.7998456
    // g = 0.2392 - 0.272 x 0.4768 - 0.647 x 0.1688 = 0.2392 - 0.1296896 - 0.1092136 = 0.0002968
    // b = 0.2392 - 1.106 x 0.4768 + 1.703 x 0.1688 = -0.0006744, saturated to 0.
    // Row boundary (sy = 120): scan(0.08) = 0.92: (0.7358580, 0.0002731, 0).
    const FilterColour c = shade(shell::kFilterNtsc, 320.5f, 0.5f, 120.0f / 240);
    EXPECT_NEAR(c[0], 0.7358580f, kTolerance);
    EXPECT_NEAR(c[1], 0.0002731f, kTolerance);
    EXPECT_EQ(c[2], 0.0f);
}

// Each filter at the edges of an aperture that is narrower than the frame
// on both axes, one axis at a time: 256 x 224 at (32, 8), so c0 = (0.1,
// 0.0333333, 0.8, 0.9333333) and c1.xy = (256, 224). The x frame varies by
// column only, the y frame by row only:
//   column (row): outside the aperture white; the aperture's first and last
//   64 (0.2509804); every other 160 (0.6274510).
// The linear taps are clamped half a texel inside the aperture: on x 0.5/320
// (0.5 texel), on y 0.5/240 (0.5 texel). Taken the other way round, the
// left edge would sample 0.667 texel in (1/6 of the next column: 80/255 =
// 0.3137255) and the top edge 0.375 texel in (1/8 of the white row outside:
// 87.875/255 = 0.3446078), and every linear filter below would read that.
class FilterAlongOneAxis : public ::testing::Test {
protected:
    static constexpr CaptureAperture kWindow{32, 8, 288, 232};
    static constexpr float k64 = 64.0f / 255.0f;
    // The aperture's constants are not exact in single precision (0.1 + 0.8
    // rounds up), which leaves a weight below 1e-4 on the texel beside a
    // clamped tap; a half texel taken for the other axis moves a value by 0.06.
    static constexpr float kTolerance = 1e-4f;

    static std::vector<std::uint32_t> frameBy(bool byColumn) {
        std::vector<std::uint32_t> frame(kFramePixels);
        for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
            for (std::uint32_t x = 0; x < kFrameWidth; ++x) {
                const std::uint32_t n = byColumn ? x : y;
                const std::uint32_t first = byColumn ? kWindow.left : kWindow.top;
                const std::uint32_t last = (byColumn ? kWindow.right : kWindow.bottom) - 1;
                const std::uint32_t level = n < first || n > last ? 255 : n == first || n == last ? 64 : 160;
                frame[y * kFrameWidth + x] = 0xFF000000u | level << 16 | level << 8 | level;
            }
        }
        return frame;
    }

    FilterColour shade(bool byColumn, std::uint32_t filter, std::uint32_t brightness, float positionX, float u,
                       float v) const {
        const PresenterConstants k = packPresenterConstants(kWindow, {0, 0, 512, 448}, filter, 0, brightness);
        return shadeFilterPixel((byColumn ? columns : rows).data(), k, positionX, u, v);
    }

    std::vector<std::uint32_t> columns = frameBy(true);
    std::vector<std::uint32_t> rows = frameBy(false);
};

TEST_F(FilterAlongOneAxis, EachFilterAtTheApertureEdges) {
    // The x cases: u = 0.25/256 puts the pixel a quarter texel into column 32
    // (clamped to its centre), v = 0.5 on the boundary between source rows
    // 111 and 112 of the aperture (sy = 112, so every scan factor is 1 - k;
    // a scan read along x, at 0.25, would give 1 - k/2).
    // The y cases: v = 0 at the aperture's top (row 8, clamped to its
    // centre; sy = 0, a row boundary), u = 128.25/256 (column 160; along x
    // the scan would again read a quarter).
    constexpr float kLeft = 0.25f / 256, kMiddleRow = 0.5f;
    constexpr float kMiddleColumn = 128.25f / 256, kTop = 0.0f;
    struct Case {
        const char* what;
        bool byColumn;
        std::uint32_t filter;
        float u, v;
        std::array<float, 3> rgb;
        std::uint32_t brightness = 100;
        float positionX = 0.5f;
    };
    const float grey64 = k64;
    const auto grey = [](float g) { return std::array<float, 3>{g, g, g}; };
    const Case cases[] = {
        {"nearest, left edge", true, shell::kFilterNearest, kLeft, kMiddleRow, grey(grey64)},
        {"nearest, top edge", false, shell::kFilterNearest, kMiddleColumn, kTop, grey(grey64)},
        {"bilinear, left edge", true, shell::kFilterBilinear, kLeft, kMiddleRow, grey(grey64)},
        {"bilinear, top edge", false, shell::kFilterBilinear, kMiddleColumn, kTop, grey(grey64)},
        // The far edges: u = 1 is source column 288, clamped to 287.5 (taken
        // the other way round, 287.333: 1/6 of column 286); v = 1 is row 232,
        // clamped to 231.5 (else 231.625: 1/8 of the white row 232).
        {"bilinear, right edge", true, shell::kFilterBilinear, 1.0f, kMiddleRow, grey(grey64)},
        {"bilinear, bottom edge", false, shell::kFilterBilinear, kMiddleColumn, 1.0f, grey(grey64)},
        // 0.2509804 x (1 - k).
        {"scanline25, left edge", true, shell::kFilterScanline25, kLeft, kMiddleRow, grey(0.1882353f)},
        {"scanline25, top edge", false, shell::kFilterScanline25, kMiddleColumn, kTop, grey(0.1882353f)},
        {"scanline50, left edge", true, shell::kFilterScanline50, kLeft, kMiddleRow, grey(0.1254902f)},
        {"scanline50, top edge", false, shell::kFilterScanline50, kMiddleColumn, kTop, grey(0.1254902f)},
        {"scanline75, left edge", true, shell::kFilterScanline75, kLeft, kMiddleRow, grey(0.0627451f)},
        {"scanline75, top edge", false, shell::kFilterScanline75, kMiddleColumn, kTop, grey(0.0627451f)},
        // c = 0.2509804 x 0.65 = 0.1631373; (1.06 c)^(1/1.08) = 0.1729255^0.9259259 = 0.1969309.
        {"crt_lite, left edge", true, shell::kFilterCrtLite, kLeft, kMiddleRow, grey(0.1969309f)},
        {"crt_lite, top edge", false, shell::kFilterCrtLite, kMiddleColumn, kTop, grey(0.1969309f)},
        // The distorted picture reaches the aperture's edge just inside the
        // bulge: q = -0.9575 on the axis (u or v = 0.02125), 0 on the other;
        // f = 1 + 0.045 x 0.9168063 = 1.0412563; d = -0.9970029; s = 0.0014986,
        // 0.38 texel in on x (256 x s), 0.34 on y (224 x s): both clamped to the
        // first texel's centre. At 200 % the vignette is gone (g = 1); column
        // 0.5 has the mask (1, 0.88, 0.88).
        // x: scan(0.42, 0.5 x 224 = 112) = 0.58; c = 0.2509804 x 0.58 = 0.1455686;
        //   red (2.24 c)^(1/1.1) = 0.3260737^0.9090909 = 0.3610437, green and blue
        //   (2.24 x 0.88 c)^(1/1.1) = 0.2869449^0.9090909 = 0.3214323.
        {"crt_full, near the left edge", true, shell::kFilterCrtFull, 0.02125f, 0.5f,
         {0.3610437f, 0.3214323f, 0.3214323f}, 200},
        // y: scan(0.42, 224 s = 0.3356764) = 1 - 0.42 x (0.5 + 0.5 cos(2.1091 rad)) = 0.8976659;
        //   c = 0.2252965; red 0.5046643^0.9090909 = 0.5370347, green and blue
        //   0.4440966^0.9090909 = 0.4781146.
        {"crt_full, near the top edge", false, shell::kFilterCrtFull, 0.5f, 0.02125f,
         {0.5370347f, 0.4781146f, 0.4781146f}, 200},
        // Up and down (x frame), left and right (y frame) are alike: no edge.
        {"hq2x, left edge", true, shell::kFilterHq2x, kLeft, kMiddleRow, grey(grey64)},
        {"hq2x, top edge", false, shell::kFilterHq2x, kMiddleColumn, kTop, grey(grey64)},
        // x: the gradient is along x (gx = 4 x 96/255, gy = 0), so n = (0, 1)
        // and the two smoothing taps sit 0.45 texel above and below, still in
        // column 32: s = base = 0.2509804. y: n = (1, 0), taps beside, in row 8.
        {"xbrz, left edge", true, shell::kFilterXbrz, kLeft, kMiddleRow, grey(grey64)},
        {"xbrz, top edge", false, shell::kFilterXbrz, kMiddleColumn, kTop, grey(grey64)},
        // x: the five taps read columns 32, 32, 32, 33, 34 (the two on the left
        // clamped): Y' = (1.1 x 64 - 0.05 x (64 + 160)) / 255 = 0.2321569, grey
        // (I = Q = 0); x scan(0.08) 0.92 = 0.2135843.
        // y: all five taps in row 8: 0.2509804 x 0.92 = 0.2309020.
        {"ntsc, left edge", true, shell::kFilterNtsc, kLeft, kMiddleRow, grey(0.2135843f)},
        {"ntsc, top edge", false, shell::kFilterNtsc, kMiddleColumn, kTop, grey(0.2309020f)},
        // x: Y' = (1.18 x 64 - 0.09 x 224) / 255 = 0.2170980; I = 0, so no dot
        // crawl; Q' = 0.025 x (64 - 160) / 255 = -0.0094118.
        //   r = Y' + 0.621 Q' = 0.2112533, g = Y' - 0.647 Q' = 0.2231875,
        //   b = Y' + 1.703 Q' = 0.2010698; x scan(0.16) 0.84.
        // y: Y' = (1.18 - 0.18) x 0.2509804, Q' = 0: 0.2509804 x 0.84 = 0.2108235.
        {"composite, left edge", true, shell::kFilterComposite, kLeft, kMiddleRow,
         {0.1774528f, 0.1874775f, 0.1688986f}},
        {"composite, top edge", false, shell::kFilterComposite, kMiddleColumn, kTop, grey(0.2108235f)},
    };
    for (const Case& c : cases) {
        const FilterColour out = shade(c.byColumn, c.filter, c.brightness, c.positionX, c.u, c.v);
        EXPECT_NEAR(out[0], c.rgb[0], kTolerance) << c.what;
        EXPECT_NEAR(out[1], c.rgb[1], kTolerance) << c.what;
        EXPECT_NEAR(out[2], c.rgb[2], kTolerance) << c.what;
        EXPECT_EQ(out[3], 1.0f) << c.what;
    }
}

// hq2x picks its neighbours by the position inside the texel, x by x and y
// by y. Around the black texel (100, 100): white above and to the right, red
// below and to the left. D(white, red) = 0.701 + 0.25 x (0.299 + 0.701) =
// 0.951 on both axes, above 0.08.
TEST_F(HandWorkedFilter, Hq2xTakesEachNeighbourFromItsOwnAxis) {
    set(100, 99, 0xFFFFFFFFu);
    set(101, 100, 0xFFFFFFFFu);
    set(100, 101, 0xFFFF0000u);
    set(99, 100, 0xFFFF0000u);
    // fx = 0.25, fy = 0.75: left and down, both red: 0.72 x red.
    const FilterColour lowerLeft = shade(shell::kFilterHq2x, 0.5f, 100.25f / 320, 100.75f / 240);
    EXPECT_NEAR(lowerLeft[0], 0.72f, kTolerance);
    EXPECT_NEAR(lowerLeft[1], 0.0f, kTolerance);
    // fx = 0.75, fy = 0.25: right and up, both white: 0.72 x white.
    const FilterColour upperRight = shade(shell::kFilterHq2x, 0.5f, 100.75f / 320, 100.25f / 240);
    EXPECT_NEAR(upperRight[0], 0.72f, kTolerance);
    EXPECT_NEAR(upperRight[1], 0.72f, kTolerance);
}

// hq2x's two thresholds from both sides. Around the black texel (100, 100),
// in the upper-left quarter (nv = up, nh = left): between greys D is their
// difference, so up 100 and down 121 differ by 21/255 = 0.0824 (above 0.08),
// by 20/255 = 0.0784 (not); up 100 and left 114 by 14/255 = 0.0549 (below
// 0.055), by 15/255 = 0.0588 (not). A red step of 38/255 = 0.1490196:
// y = 0.299 x 0.1490196 = 0.0445569, D = 0.0445569 + 0.25 x (0.0445569 +
// 0.1044627) = 0.0818118 (above 0.08); of 37/255, D = 0.0796588 (not).
// Blended: 0.72 x (100 + 114) / 2 / 255 = 0.3021176.
TEST_F(HandWorkedFilter, Hq2xThresholdsFromBothSides) {
    const auto grey = [](std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; };
    const struct {
        const char* what;
        std::uint32_t down, left, right;
        float expected;
    } cases[] = {
        {"all three comparisons pass", grey(121), grey(114), grey(135), 0.3021176f},
        {"up and down too close", grey(120), grey(114), grey(135), 0.0f},
        {"left and right too close", grey(121), grey(114), grey(134), 0.0f},
        {"the chosen neighbours too far apart", grey(121), grey(115), grey(136), 0.0f},
        {"a red step just large enough", 0xFF8A6464u, grey(114), grey(135), 0.3021176f},
        {"a red step just too small", 0xFF896464u, grey(114), grey(135), 0.0f},
    };
    for (const auto& c : cases) {
        frame.assign(kFramePixels, 0xFF000000u);
        set(100, 99, grey(100));
        set(100, 101, c.down);
        set(99, 100, c.left);
        set(101, 100, c.right);
        EXPECT_NEAR(shade(shell::kFilterHq2x, 0.5f, 100.25f / 320, 100.25f / 240)[2], c.expected, kTolerance) << c.what;
    }
}

// xbrz below its saturation: the diagonal of the Xbrz case above at a
// contrast of 13/255 = 0.0509804 instead of 1 scales every luma, so
// g = 4.472136 x 0.0509804 = 0.2279912 and s = 0.2613692 x 0.0509804 =
// 0.0133247; w = (0.2279912 - 0.035) x 4.651163 = 0.8976337, then
// 0.78 x 0.8976337^2 x (3 - 2 x 0.8976337) = 0.7571528; 0.7571528 x s = 0.0100888.
TEST_F(HandWorkedFilter, XbrzBelowFullStrength) {
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        for (std::uint32_t x = 101; x < kFrameWidth; ++x) set(x, y, 0xFF0D0D0Du);
        if (y >= 101) set(100, y, 0xFF0D0D0Du);
    }
    EXPECT_NEAR(shade(shell::kFilterXbrz, 0.5f, 100.5f / 320, 100.5f / 240)[0], 0.0100888f, 1e-6f);
}

// Five columns of different colours around column 100 (row centre 120.5,
// so both scan factors are 1), in multiples of 0.2:
//   98 (0.2, 0.4, 0.6): Y 0.3630, I -0.1836, Q 0.0202
//   99 (0.6, 0.2, 0.4): Y 0.3424, I 0.1740, Q 0.1468
//  100 (0.4, 0.6, 0.2): Y 0.4946, I 0.0096, Q -0.1670
//  101 (0.8, 0.4, 0.2): Y 0.4968, I 0.3028, Q 0.0220
//  102 (0.2, 0.2, 0.8): Y 0.2684, I -0.1932, Q 0.1872
class TelevisionColumns : public HandWorkedFilter {
protected:
    TelevisionColumns() {
        const std::uint32_t colours[] = {0xFF336699u, 0xFF993366u, 0xFF669933u, 0xFFCC6633u, 0xFF3333CCu};
        for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
            for (std::uint32_t i = 0; i < 5; ++i) set(98 + i, y, colours[i]);
        }
    }
};

TEST_F(TelevisionColumns, NtscWeighsEachTap) {
    // Y' = 1.1 x 0.4946 - 0.05 x (0.3424 + 0.4968) = 0.5021
    // I' = 0.06 x (-0.1836 - 0.1932) + 0.18 x (0.1740 + 0.3028) + 0.52 x 0.0096 = 0.068208
    // Q' = 0.06 x (0.0202 + 0.1872) + 0.18 x (0.1468 + 0.0220) + 0.52 x -0.1670 = -0.044012
    // r = 0.5021 + 0.956 I' + 0.621 Q' = 0.5399754
    // g = 0.5021 - 0.272 I' - 0.647 Q' = 0.5120232
    // b = 0.5021 - 1.106 I' + 1.703 Q' = 0.3517095
    const FilterColour c = shade(shell::kFilterNtsc, 0.5f, 100.5f / 320, 120.5f / 240);
    EXPECT_NEAR(c[0], 0.5399754f, kTolerance);
    EXPECT_NEAR(c[1], 0.5120232f, kTolerance);
    EXPECT_NEAR(c[2], 0.3517095f, kTolerance);
}

TEST_F(TelevisionColumns, CompositeWeighsEachTap) {
    // Y' = 1.18 x 0.4946 - 0.09 x (0.3424 + 0.4968) = 0.5081
    // I' = 0.1 x (-0.3768) + 0.22 x 0.4768 + 0.36 x 0.0096 = 0.070672
    // Q' = 0.1 x 0.2074 + 0.22 x 0.1688 + 0.36 x -0.1670 = -0.002244
    // Dot crawl, frame 0: phase = frac(0.25 x (100.5 + 120.5)) = 0.25, sin = 1:
    //   Y' = 0.5081 + 0.035 x 0.0096 = 0.508436
    // Q' = -0.002244 + 0.025 x (0.3424 - 0.4968) = -0.006104
    // r = 0.5722078, g = 0.4931625, b = 0.4198777
    const FilterColour c = shade(shell::kFilterComposite, 0.5f, 100.5f / 320, 120.5f / 240);
    EXPECT_NEAR(c[0], 0.5722078f, kTolerance);
    EXPECT_NEAR(c[1], 0.4931625f, kTolerance);
    EXPECT_NEAR(c[2], 0.4198777f, kTolerance);
}

// crt_full's aperture mask repeats every three output columns: red, green,
// blue at full strength, the two others at 0.88. A flat grey 128/255 at the
// centre (d = 0, scan(0.42, 120) = 0.58, c = 0.2911373) at 200 % (no
// vignette): full (2.24 c)^(1/1.1) = 0.6521475^0.9090909 = 0.6779903, dimmed
// (2.24 x 0.88 c)^(1/1.1) = 0.5738898^0.9090909 = 0.6036055.
TEST(FilterReference, CrtFullMaskHasThreePhasesByOutputColumn) {
    const std::vector<std::uint32_t> grey(kFramePixels, 0xFF808080u);
    const PresenterConstants k =
        packPresenterConstants(CaptureAperture{}, {0, 0, 1920, 1440}, shell::kFilterCrtFull, 0, 200);
    constexpr float kFull = 0.6779903f, kDim = 0.6036055f;
    const struct {
        float positionX;
        int bright;  // the channel at full strength
    } cases[] = {
        {0.5f, 0}, {1.5f, 1}, {2.5f, 2}, {3.5f, 0}, {4.5f, 1}, {5.5f, 2}, {1917.5f, 0}, {1918.5f, 1}, {1919.5f, 2},
    };
    for (const auto& c : cases) {
        const FilterColour out = shadeFilterPixel(grey.data(), k, c.positionX, 0.5f, 0.5f);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(out[static_cast<std::size_t>(channel)], channel == c.bright ? kFull : kDim, 2e-5f)
                << "column " << c.positionX << ", channel " << channel;
        }
    }
}

// The dot crawl in each of its four frames. A flat (0.6, 0.4, 0.2): Y 0.437,
// I 0.1836, Q -0.0202 (the taps all alike, so Y', I', Q' are Y, I, Q);
// without the crawl r = 0.5999774, g = 0.4001302, b = 0.1995378. The crawl
// adds 0.035 x 0.1836 x sin(2 pi phase) to all three, phase = frac(0.25 x
// (100.25 + 120.5 + frame)): 0.1875, 0.4375, 0.6875, 0.9375, sin 0.9238795,
// 0.3826834, -0.9238795, -0.3826834.
TEST(FilterReference, CompositeCrawlsThroughFourPhases) {
    const std::vector<std::uint32_t> flat(kFramePixels, 0xFF996633u);
    const float added[] = {0.0059368f, 0.0024591f, -0.0059368f, -0.0024591f};
    for (std::uint64_t frame = 0; frame < 4; ++frame) {
        const PresenterConstants k =
            packPresenterConstants(CaptureAperture{}, {0, 0, 640, 480}, shell::kFilterComposite, frame, 100);
        const FilterColour out = shadeFilterPixel(flat.data(), k, 0.5f, 100.25f / 320, 120.5f / 240);
        EXPECT_NEAR(out[0], 0.5999774f + added[frame], 2e-5f) << frame;
        EXPECT_NEAR(out[1], 0.4001302f + added[frame], 2e-5f) << frame;
        EXPECT_NEAR(out[2], 0.1995378f + added[frame], 2e-5f) << frame;
    }
}

TEST(FilterReference, CompositeCrawlsWithPeriodFourAndTakesEveryHigherNumber) {
    const auto frame = test::filterTestPattern(CaptureAperture{}, 0);
    const auto at = [&](std::uint32_t filter, std::uint64_t submitted) {
        return renderPresentationReference(frame.data(), CaptureAperture{}, 320, 240, true, filter, submitted, 100);
    };
    const auto f1 = at(shell::kFilterComposite, 1);
    EXPECT_NE(f1, at(shell::kFilterComposite, 2));
    EXPECT_NE(at(shell::kFilterComposite, 0), at(shell::kFilterComposite, 3));
    EXPECT_EQ(f1, at(shell::kFilterComposite, 5));
    EXPECT_EQ(f1, at(11, 1));
    EXPECT_EQ(f1, at(0xFFFFFFFFu, 1));
    EXPECT_NE(f1, at(shell::kFilterNtsc, 1));
}

}  // namespace
}  // namespace qira::output
