#include "output/FilterReference.h"

#include <gtest/gtest.h>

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
