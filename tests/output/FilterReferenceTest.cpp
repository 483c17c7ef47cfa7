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
