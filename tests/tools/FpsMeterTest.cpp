#include "tools/FpsMeter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace qira::tools {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(FpsMeter, FormatsWholeAndTenthsOrFailsWhenTheTextDoesNotFit) {
    const struct {
        std::uint64_t whole, tenths;
        int count;
        std::u16string text;
    } cases[] = {
        {60, 0, 4, u"60.0"},
        {59, 9, 4, u"59.9"},
        {999, 9, 5, u"999.9"},
        {0, 0, 3, u"0.0"},
        {kMax, 9, 22, u"18446744073709551615.9"},
        {kMax, kMax, -1, u""},  // 41 characters do not fit 32 units
    };
    for (const auto& c : cases) {
        char16_t buffer[kFpsTextCapacity];
        buffer[0] = u'?';
        EXPECT_EQ(formatFpsText(buffer, c.whole, c.tenths), c.count) << c.whole << "." << c.tenths;
        EXPECT_EQ(std::u16string(buffer), c.text);
    }
}

TEST(FpsMeter, TenthsRoundToNearestAndStopAt999Point9) {
    const struct {
        std::uint64_t frames, elapsed, tenths;
    } cases[] = {
        {600, 10'000, 600},                       // 60.0
        {5'994, 100'000, 599},                    // 59.94 rounds down
        {5'995, 100'000, 600},                    // 59.95 rounds up
        {60, 1'003, 598},                         // a window a little over a second
        {0, 1'000, 0},
        {20'000, 1'000, 9'999},                   // 2,000 frames a second
        {1'844'674'407'370'956ull, 1'000'000'000'000ull, 9'999},  // above the multiplication's limit
        {1'844'674'407'370'955ull, 4'000, 9'999},                  // the rounding term overflows
        {1'844'674'407'370'955ull, 3'000, 9'999},
    };
    for (const auto& c : cases) EXPECT_EQ(fpsTenths(c.frames, c.elapsed), c.tenths) << c.frames << "/" << c.elapsed;
}

TEST(FpsMeter, AWindowStartsWithThePlaceholderAndGivesAValueAfterASecond) {
    FpsWindow window;
    FpsReading r = stepFpsWindow(window, 5'000, 120);
    EXPECT_EQ(r.kind, FpsReading::Kind::Placeholder);
    EXPECT_EQ(window.startMs, 5'000u);
    EXPECT_EQ(window.framesAtStart, 120u);

    EXPECT_EQ(stepFpsWindow(window, 5'999, 180).kind, FpsReading::Kind::None);
    r = stepFpsWindow(window, 15'000, 720);  // 600 frames in 10 s
    EXPECT_EQ(r.kind, FpsReading::Kind::Value);
    EXPECT_EQ(r.tenths, 600u);
    EXPECT_EQ(window.startMs, 15'000u);
    EXPECT_EQ(window.framesAtStart, 720u);

    // A counter below the window's start counts from 0.
    r = stepFpsWindow(window, 16'500, 90);
    EXPECT_EQ(r.kind, FpsReading::Kind::Value);
    EXPECT_EQ(r.tenths, 600u);  // 90 frames in 1.5 s
    EXPECT_EQ(window.framesAtStart, 90u);

    // Full speed, then beyond the display's range.
    r = stepFpsWindow(window, 17'500, 90 + 500);
    EXPECT_EQ(r.tenths, 5'000u);
    r = stepFpsWindow(window, 18'500, 90 + 500 + 100'000);
    EXPECT_EQ(r.tenths, kFpsMaxTenths);
}

}  // namespace
}  // namespace qira::tools
