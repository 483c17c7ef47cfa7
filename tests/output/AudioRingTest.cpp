/*
 * Exercises the stereo audio ring helpers against a plain struct that holds the shared state:
 * storeAudioFrames copies interleaved 16-bit frames in at the write position and advances write
 * and queued through its reference arguments, and takeAudioBlock removes one fixed block as
 * little-endian bytes and advances read and queued. The tests also cover the cyclic search for a
 * free output buffer, saturating counters and the start thresholds, which are whole multiples of
 * the block size.
 */
#include "output/AudioRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace qira::output {
namespace {

// Frame n carries left = n and right = -n - 1 (as 16-bit values).
std::vector<std::int16_t> countingFrames(std::uint32_t first, std::uint32_t frames) {
    std::vector<std::int16_t> samples;
    for (std::uint32_t n = first; n < first + frames; ++n) {
        samples.push_back(static_cast<std::int16_t>(n));
        samples.push_back(static_cast<std::int16_t>(-static_cast<int>(n) - 1));
    }
    return samples;
}

// Holds the state the helpers share. Left and right samples are interleaved, so frame f sits at
// indices 2f and 2f + 1. read is never passed to store, so free space comes from queued alone.
struct Ring {
    std::vector<std::int16_t> samples = std::vector<std::int16_t>(kAudioRingFrames * 2, 0);
    std::uint32_t read = 0;
    std::uint32_t write = 0;
    std::uint32_t queued = 0;

    std::uint32_t store(const std::vector<std::int16_t>& s) {
        return storeAudioFrames(samples.data(), write, queued, s.data(), static_cast<std::uint32_t>(s.size() / 2));
    }
    std::int16_t left(std::uint32_t frame) const { return samples[frame * 2]; }
};

TEST(AudioRing, StoresUpToTheFreeSpaceAndDropsTheNewest) {
    Ring ring;
    // An empty ring of 8,192 frames takes only 8,192 of the 10,000 frames. The newest 1,808 are
    // refused, nothing is overwritten, and write wraps from 8,192 to 0.
    EXPECT_EQ(ring.store(countingFrames(0, 10000)), 8192u);
    EXPECT_EQ(ring.queued, 8192u);
    EXPECT_EQ(ring.write, 0u);
    EXPECT_EQ(ring.left(0), 0);
    EXPECT_EQ(ring.left(8191), 8191);  // frames 8,192 to 9,999 were the ones left out
    // A full ring accepts nothing and returns 0.
    EXPECT_EQ(ring.store(countingFrames(0, 1)), 0u);
}

TEST(AudioRing, StoreWrapsAtTheRingEnd) {
    Ring ring;
    ring.write = 8000;
    ring.read = 8000;
    // From 8,000, frames 100 to 291 fill the last 192 slots and frames 292 to 399 wrap to slots 0
    // to 107, so write ends at 108.
    EXPECT_EQ(ring.store(countingFrames(100, 300)), 300u);
    EXPECT_EQ(ring.write, 108u);
    EXPECT_EQ(ring.queued, 300u);
    EXPECT_EQ(ring.left(8000), 100);
    EXPECT_EQ(ring.left(8191), 291);
    EXPECT_EQ(ring.left(0), 292);
    EXPECT_EQ(ring.left(107), 399);
    EXPECT_EQ(ring.samples[107 * 2 + 1], -400);
}

TEST(AudioRing, TakesOneLittleEndianBlockAcrossTheRingEnd) {
    Ring ring;
    ring.write = ring.read = 8100;
    ring.store(countingFrames(0x1230, 400));
    std::uint8_t block[kAudioBufferBytes];
    // The 400 frames from slot 8,100 wrap after 92. The 256-frame block crosses the end, leaving
    // read at 164 and 144 frames queued.
    takeAudioBlock(ring.samples.data(), ring.read, ring.queued, block);
    EXPECT_EQ(ring.read, (8100u + 256u) % 8192u);
    EXPECT_EQ(ring.queued, 144u);
    for (std::uint32_t n = 0; n < kAudioBlockFrames; ++n) {
        const std::uint32_t value = 0x1230 + n;
        ASSERT_EQ(block[n * 4], value & 0xFF) << n;
        ASSERT_EQ(block[n * 4 + 1], value >> 8) << n;
        std::int16_t right = 0;
        std::memcpy(&right, block + n * 4 + 2, 2);
        ASSERT_EQ(right, -static_cast<int>(value) - 1) << n;
    }
}

// Twice round the whole ring in uneven stores and whole blocks: every
// frame comes out once, in order, wherever the positions stand.
TEST(AudioRing, FramesComeOutInOrderTwiceRoundTheRing) {
    Ring ring;
    std::uint32_t stored = 0;
    std::uint32_t taken = 0;
    while (taken < 2 * kAudioRingFrames + 1000) {
        // Only the returned count is added, so frame numbers stay contiguous even if a store is
        // cut short.
        stored += ring.store(countingFrames(stored, 300));
        // Only whole blocks are taken, and any remainder below 256 frames waits for the next
        // store.
        while (ring.queued >= kAudioBlockFrames) {
            std::uint8_t block[kAudioBufferBytes];
            takeAudioBlock(ring.samples.data(), ring.read, ring.queued, block);
            for (std::uint32_t n = 0; n < kAudioBlockFrames; ++n) {
                std::int16_t left = 0;
                std::memcpy(&left, block + n * 4, 2);
                ASSERT_EQ(left, static_cast<std::int16_t>(taken + n)) << "frame " << taken + n;
            }
            taken += kAudioBlockFrames;
            ASSERT_EQ(ring.read, taken % kAudioRingFrames);
        }
        ASSERT_EQ(ring.write, stored % kAudioRingFrames);
        ASSERT_EQ(ring.queued, stored - taken);
    }
}

TEST(AudioRing, FreeBufferSearchIsCyclicFromTheNextBuffer) {
    bool inFlight[kAudioBufferCount] = {};
    std::uint64_t next = 17;
    // With next at 17, the last index, the search returns 17 and next wraps to 0: next becomes one
    // past the buffer found.
    EXPECT_EQ(findFreeAudioBuffer(inFlight, next), 17u);
    EXPECT_EQ(next, 0u);
    inFlight[0] = inFlight[1] = true;
    EXPECT_EQ(findFreeAudioBuffer(inFlight, next), 2u);
    EXPECT_EQ(next, 3u);
    for (bool& b : inFlight) {
        b = true;
    }
    // When every buffer is in flight, kNoAudioBuffer comes back and next is left as it was.
    EXPECT_EQ(findFreeAudioBuffer(inFlight, next), kNoAudioBuffer);
    EXPECT_EQ(next, 3u);
    inFlight[1] = false;
    // The search starts at 3, wraps round, and finds 1.
    EXPECT_EQ(findFreeAudioBuffer(inFlight, next), 1u);
    EXPECT_EQ(next, 2u);
}

TEST(AudioRing, CountersSaturateAndThresholdsFollowTheFirstStart) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // The sum clamps at the maximum instead of wrapping to a small value.
    EXPECT_EQ(saturatingAdd(kMax - 1, 1), kMax);
    EXPECT_EQ(saturatingAdd(kMax - 1, 256), kMax);
    EXPECT_EQ(saturatingAdd(kMax, kMax), kMax);
    EXPECT_EQ(saturatingAdd(5, 256), 261u);
    EXPECT_EQ(audioStartThreshold(false), 4608u);  // all 18 buffers
    EXPECT_EQ(audioStartThreshold(true), 3072u);   // 12 buffers after an underrun
    EXPECT_EQ(kAudioBufferCount * kAudioBlockFrames, audioStartThreshold(false));
}

}  // namespace
}  // namespace qira::output
