#include "output/RecordingTimebase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>

namespace qira::output {
namespace {

constexpr std::uint64_t kPeriod342 = 1'792'080;  // 342 dots x 20 ticks x 262 lines
constexpr std::uint64_t kPeriod455 = 1'788'150;  // 455 dots x 15 ticks x 262 lines
constexpr std::uint64_t kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

TEST(TimebaseGcd, MatchesEuclidForTheLineModesAndEdges) {
    EXPECT_EQ(timebaseGcd(kPeriod342), 30u);
    EXPECT_EQ(kMasterTicksPerSecond / 30, 3'579'545u);
    EXPECT_EQ(kPeriod342 / 30, 59'736u);
    EXPECT_EQ(timebaseGcd(kPeriod455), 150u);
    EXPECT_EQ(kMasterTicksPerSecond / 150, 715'909u);
    EXPECT_EQ(kPeriod455 / 150, 11'921u);
    EXPECT_EQ(timebaseGcd(0), kMasterTicksPerSecond);
    EXPECT_EQ(timebaseGcd(1), 1u);
    EXPECT_EQ(timebaseGcd(kMasterTicksPerSecond), kMasterTicksPerSecond);
    EXPECT_EQ(timebaseGcd(2 * kMasterTicksPerSecond), kMasterTicksPerSecond);
    for (std::uint64_t p : {2ull, 7ull, 54ull, 1024ull, 4'294'967'295ull, 4'294'967'296ull, 214'772'700ull,
                            0xFFFF'FFFF'FFFF'FFFFull, 6'840ull * 262}) {
        EXPECT_EQ(timebaseGcd(p), std::gcd(p, kMasterTicksPerSecond)) << p;
    }
}

TEST(MediaClock, VideoFramesCarryTheirRemainderWithoutDrift) {
    MediaClock clock;
    for (std::uint64_t frame = 0; frame < 3'579'545; ++frame) {
        const auto step = nextMediaStep(clock, kPeriod342, kMasterTicksPerSecond);
        ASSERT_TRUE(step.has_value());
        ASSERT_TRUE(step->duration == 166'881 || step->duration == 166'882) << frame;
        advanceMediaClock(clock, *step);
    }
    EXPECT_EQ(clock.time, 597'360'000'000u);  // 59,736 seconds
    EXPECT_EQ(clock.remainder, 0u);
}

TEST(MediaClock, AudioBlocksCarryTheirRemainderWithoutDrift) {
    MediaClock clock;
    std::uint64_t frames = 0;
    while (frames + 256 <= 48'000) {
        const auto step = nextMediaStep(clock, 256, kAudioFramesPerSecond);
        ASSERT_TRUE(step.has_value());
        ASSERT_TRUE(step->duration == 53'333 || step->duration == 53'334);
        advanceMediaClock(clock, *step);
        frames += 256;
    }
    // Uneven blocks make up the rest of the second.
    for (const std::uint64_t n : {1ull, 63ull, 64ull}) {
        const auto step = nextMediaStep(clock, n, kAudioFramesPerSecond);
        ASSERT_TRUE(step.has_value());
        advanceMediaClock(clock, *step);
        frames += n;
    }
    EXPECT_EQ(frames, 48'000u);
    EXPECT_EQ(clock.time, 10'000'000u);
    EXPECT_EQ(clock.remainder, 0u);
}

TEST(MediaClock, RefusesZeroDurationsAndOverflow) {
    EXPECT_FALSE(nextMediaStep({}, 0, kMasterTicksPerSecond).has_value());
    // A period of 10 ticks lasts under one unit: a zero duration.
    EXPECT_FALSE(nextMediaStep({}, 10, kMasterTicksPerSecond).has_value());
    // The carried remainder makes the eleventh tick whole.
    EXPECT_TRUE(nextMediaStep({0, 107'386'340}, 1, kMasterTicksPerSecond).has_value());
    // The scaled count itself overflows.
    EXPECT_FALSE(nextMediaStep({}, kMaxSigned / 10'000'000 + 1, kMasterTicksPerSecond).has_value());
    EXPECT_TRUE(nextMediaStep({}, kMaxSigned / 10'000'000, kMasterTicksPerSecond).has_value());
    // Count plus remainder overflows.
    EXPECT_FALSE(
        nextMediaStep({0, kMaxSigned - (kMaxSigned / 10'000'000) * 10'000'000 + 1}, kMaxSigned / 10'000'000, 1)
            .has_value());
    // The sample would end past the largest signed time.
    const auto step = nextMediaStep({}, kPeriod342, kMasterTicksPerSecond);
    ASSERT_TRUE(step.has_value());
    EXPECT_TRUE(nextMediaStep({kMaxSigned - step->duration, 0}, kPeriod342, kMasterTicksPerSecond).has_value());
    EXPECT_FALSE(nextMediaStep({kMaxSigned - step->duration + 1, 0}, kPeriod342, kMasterTicksPerSecond).has_value());
    EXPECT_FALSE(nextMediaStep({kMaxSigned + 1, 0}, kPeriod342, kMasterTicksPerSecond).has_value());
}

}  // namespace
}  // namespace qira::output
