#include "output/PresenterLayout.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace qira::output {
namespace {

struct ViewportCase {
    const char* name;
    std::int32_t w, h;
    bool fourThree;
    CaptureAperture aperture;
    bool drawn;
    PresenterViewport expected;
};

TEST(PresenterLayout, FitsTheViewportIntoTheClientArea) {
    const CaptureAperture full{};
    const CaptureAperture narrow{32, 0, 288, 240};  // 256 x 240
    const ViewportCase cases[] = {
        {"4:3 wide client", 1000, 600, true, full, true, {100, 0, 800, 600}},
        {"4:3 tall client", 800, 700, true, full, true, {0, 50, 800, 600}},
        {"aperture aspect, height-bound", 800, 600, false, narrow, true, {80, 0, 640, 600}},
        {"aperture aspect, width-bound", 512, 600, false, narrow, true, {0, 60, 512, 480}},
        {"integer scale 3", 960, 720, false, full, true, {0, 0, 960, 720}},
        {"4:3 ignores an empty aperture", 640, 480, true, {10, 10, 10, 10}, true, {0, 0, 640, 480}},
        {"empty aperture", 640, 480, false, {10, 10, 10, 20}, false, {}},
        {"inverted aperture", 640, 480, false, {10, 20, 20, 10}, false, {}},
        {"zero width", 0, 480, true, full, false, {}},
        {"zero height", 640, 0, false, full, false, {}},
        {"negative size", -5, 480, true, full, false, {}},
        {"one pixel rounds to nothing", 1, 1, true, full, false, {}},
        {"two by one", 2, 1, true, full, true, {0, 0, 2, 1}},
        {"largest side", 16384, 16384, true, full, true, {0, 2048, 16384, 12288}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = fitPresenterViewport(c.w, c.h, c.fourThree, c.aperture);
        ASSERT_EQ(v.has_value(), c.drawn);
        if (v) {
            EXPECT_EQ(v->x, c.expected.x);
            EXPECT_EQ(v->y, c.expected.y);
            EXPECT_EQ(v->width, c.expected.width);
            EXPECT_EQ(v->height, c.expected.height);
        }
    }
}

TEST(PresenterLayout, PacksTheFortyEightConstantBytes) {
    const CaptureAperture aperture{32, 8, 288, 232};
    const PresenterConstants k = packPresenterConstants(aperture, {80, 0, 640, 600}, shell::kFilterCrtFull, 7, 140);
    static_assert(sizeof(k.words) == 48);
    const float expected[8] = {32.0f / 320.0f, 8.0f / 240.0f, 256.0f / 320.0f, 224.0f / 240.0f,
                               256.0f,         224.0f,        640.0f,          600.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(k.words[static_cast<std::size_t>(i)], std::bit_cast<std::uint32_t>(expected[i])) << i;
    }
    EXPECT_EQ(k.words[8], 6u);
    EXPECT_EQ(k.words[9], 3u);
    EXPECT_EQ(k.words[10], std::bit_cast<std::uint32_t>(1.4f));
    EXPECT_EQ(k.words[11], 0u);

    // c2.y follows the submitted frames: 1, 2, 3, 0, ...
    for (std::uint64_t n = 1; n <= 8; ++n) {
        EXPECT_EQ(packPresenterConstants(aperture, {}, 0, n, 100).words[9], n % 4);
    }
    // An inverted aperture gives widths of 0.
    const PresenterConstants inverted = packPresenterConstants({300, 200, 100, 100}, {}, 0, 0, 100);
    EXPECT_EQ(inverted.c0(2), 0.0f);
    EXPECT_EQ(inverted.c0(3), 0.0f);
    EXPECT_EQ(inverted.c1(0), 0.0f);
    EXPECT_EQ(inverted.c1(1), 0.0f);
}

TEST(PresenterLayout, FailureTextsNameTheStepAndTheResult) {
    EXPECT_EQ(formatPresenterFailure(L"open window validation", static_cast<std::int32_t>(0x80070057u)),
              L"open window validation failed (HRESULT 0x80070057).");
    EXPECT_EQ(formatPresenterFailure(L"IDXGISwapChain1::Present(vsync)", static_cast<std::int32_t>(0x887A0005u)),
              L"IDXGISwapChain1::Present(vsync) failed (HRESULT 0x887A0005).");
    EXPECT_EQ(formatPresenterFailure(L"GetClientRect", 0x0000000A), L"GetClientRect failed (HRESULT 0x0000000A).");
    // 162 characters of step fill the 191 the buffer holds; one more does not fit.
    EXPECT_EQ(formatPresenterFailure(std::wstring(162, L's'), 0).size(), 191u);
    EXPECT_EQ(formatPresenterFailure(std::wstring(163, L's'), 0), L"D3D11/DXGI operation failed.");
}

TEST(PresenterLayout, DeviceLossIsExactlyFourResults) {
    const std::uint32_t lost[] = {0x887A0005u, 0x887A0006u, 0x887A0007u, 0x887A0020u};
    const std::uint32_t notLost[] = {0u, 0x087A0001u, 0x887A0001u, 0x887A000Au, 0x887A0004u, 0x887A0008u,
                                     0x887A0021u, 0x80070057u, 0x8000FFFFu, 0x087A0005u};
    for (auto hr : lost) {
        EXPECT_TRUE(isDeviceLostResult(static_cast<std::int32_t>(hr))) << std::hex << hr;
    }
    for (auto hr : notLost) {
        EXPECT_FALSE(isDeviceLostResult(static_cast<std::int32_t>(hr))) << std::hex << hr;
    }
}

}  // namespace
}  // namespace qira::output
