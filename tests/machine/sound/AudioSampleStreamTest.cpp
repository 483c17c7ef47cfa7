// The emulated audio stream and the linear resampler: sample timing, rate
// conversion, the ring, the result codes and the saved state.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>

#include "tests/machine/sound/SoundTestSupport.h"

namespace qira::test {
namespace {

using hardware::AudioSampleStream;
using hardware::AudioStreamRunResult;
using hardware::AudioStreamState;
using hardware::LinearResamplerState;
using hardware::ResampleResult;

// The tests treat this many ticks as one second of emulated time.
constexpr std::uint64_t kTicksPerSecond = 107'386'350;

// The counts fit an accumulator that gains 44,744 per tick and emits a sample at each second's
// worth of ticks. 2,400 × 44,744 = 107,385,600 falls short of 107,386,350, while 2,401 ticks reach
// 107,430,344 and leave the 43,994 checked below.
TEST(AudioSampleStream, FirstNativeSampleIsDue2401TicksAfterReset) {
    SoundRig rig;
    EXPECT_EQ(rig.stream.ticksToNextSample(), 2'401u);
    AudioStreamRunResult r = rig.stream.run(2'400, rig.chip.synth(), rig.ram.data(), rig.ram.size());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.ticks, 2'400u);
    EXPECT_EQ(r.samples, 0u);
    EXPECT_EQ(rig.stream.ticksToNextSample(), 1u);

    rig.stream.reset();
    r = rig.stream.run(2'401, rig.chip.synth(), rig.ram.data(), rig.ram.size());
    EXPECT_EQ(r.samples, 1u);
    EXPECT_EQ(r.appended, 0u);  // the first frame only primes the resampler
    EXPECT_EQ(rig.stream.accumulator(), 43'994u);
    // From 43,994, another 2,400 ticks reach the threshold again (43,994 + 2,400 × 44,744 =
    // 107,429,594), while 2,399 ticks do not.
    EXPECT_EQ(rig.stream.ticksToNextSample(), 2'400u);
    EXPECT_EQ(rig.stream.resampler().primed, 1);
}

// The scheduler adds ticks as pending while no sample is due and runs the
// stream otherwise; either way one second gives 44,744 native samples and
// 48,000 frames.
TEST(AudioSampleStream, SecondsOfTicksGiveExactSampleCounts) {
    SoundRig rig;
    rig.setupChannel(0, 0x0400, 0x00, 0x40, 0xFF);
    rig.write(0x17, 0x10);
    std::uint64_t samples = 0;
    std::uint64_t now = 0;
    std::uint64_t seed = 12'345;
    for (int second = 1; second <= 3; ++second) {
        while (now < second * kTicksPerSecond) {
            // A 64-bit linear congruential generator picks steps of 1 to 5,000 ticks, clipped so
            // that each second ends exactly on its boundary.
            seed = seed * 6'364'136'223'846'793'005ull + 1'442'695'040'888'963'407ull;
            const std::uint64_t step = std::min<std::uint64_t>(1 + (seed >> 40) % 5'000, second * kTicksPerSecond - now);
            // Ticks are only added as pending when the step ends before the next sample is due;
            // any step that reaches a sample goes through run.
            if (rig.stream.ticksToNextSample() > step) {
                rig.stream.addPendingTicks(step);
            } else {
                const AudioStreamRunResult r = rig.stream.run(step, rig.chip.synth(), rig.ram.data(), rig.ram.size());
                ASSERT_EQ(r.code, 0);
                samples += r.samples;
            }
            now += step;
        }
        EXPECT_EQ(samples, second * 44'744u);
        // The resampler turns 44,744 native samples into about 48,000 frames, so the total may be
        // off by a frame.
        EXPECT_NEAR(static_cast<double>(rig.stream.producedTotal()), second * 48'000.0, 1.5);
        std::vector<std::int16_t> sink(2 * 65'536);
        // Draining the ring each second keeps its 65,536 frames from filling, which droppedTotal
        // confirms at the end.
        rig.stream.take(sink.data(), 65'536);
    }
    EXPECT_EQ(rig.stream.droppedTotal(), 0u);
}

TEST(AudioSampleStream, FullRingDropsTheNewestFrames) {
    AudioSampleStream stream;
    std::vector<std::int16_t> first(2 * 65'000);
    std::iota(first.begin(), first.end(), std::int16_t{0});
    std::vector<std::int16_t> second(2 * 1'000, 7);
    AudioStreamRunResult r;
    // Counts passed to append are in samples, two per frame, and the one result accumulates over
    // both calls. 65,000 + 1,000 frames into 65,536 slots drops the last 464, and the write index
    // wraps to 0.
    stream.append(first.data(), first.size(), r);
    stream.append(second.data(), second.size(), r);
    EXPECT_EQ(r.appended, 65'536u);
    EXPECT_EQ(r.dropped, 464u);
    EXPECT_EQ(stream.droppedTotal(), 464u);
    EXPECT_EQ(stream.queued(), 65'536u);
    EXPECT_EQ(stream.writeIndex(), 0u);

    // Drain part, refill across the end of the ring, drain all in order.
    std::vector<std::int16_t> out(2 * 65'536);
    EXPECT_EQ(stream.take(out.data(), 65'000), 65'000u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
    AudioStreamRunResult again;
    stream.append(first.data(), 2 * 1'000, again);
    EXPECT_EQ(again.dropped, 0u);
    // take stops at what is queued: 536 frames of 7s, then the 1,000 new frames written across the
    // ring's end.
    EXPECT_EQ(stream.take(out.data(), 70'000), 1'536u);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2 * 536, [](std::int16_t s) { return s == 7; }));
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 2 * 1'000, out.begin() + 2 * 536));
    EXPECT_EQ(stream.readIndex(), stream.writeIndex());
}

TEST(AudioSampleStream, ResamplerInterpolatesBetweenFrames) {
    // One input frame to two output frames: halfway values, truncated
    // toward zero, and the first frame only primes.
    LinearResamplerState state{1, 2, 0, 0, 0, 0};
    // At one input frame to two output frames, each frame after the first gives a midpoint and
    // then the frame itself. Between (0,0) and (100,-3) the midpoint is 50 and -1 (from -1.5);
    // between (100,-3) and (200,1001) it is 150 and 499.
    const std::int16_t input[] = {0, 0, 100, -3, 200, 1'001};
    std::int16_t out[2 * hardware::kAudioResampledFrames];
    ResampleResult r = resampleLinearStereo(state, input, 6, out);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.consumed, 3u);
    ASSERT_EQ(r.produced, 4u);
    const std::int16_t expected[] = {0, 0, 50, -1, 100, -3, 150, 499};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), out));

    // At 8,790 frames the call returns at once; the frame being expanded
    // stays unconsumed and the next call goes on seamlessly.
    LinearResamplerState wide{1, 10, 0, 0, 0, 0};
    std::vector<std::int16_t> ramp(2 * 1'000);
    for (int i = 0; i < 1'000; ++i) {
        ramp[2 * i] = ramp[2 * i + 1] = static_cast<std::int16_t>(10 * i);
    }
    // With ten outputs per input and a ramp rising 10 per frame, output k holds the value k. The
    // call stops at 8,790 output frames after consuming 879 input frames, and frame 879 (value
    // 8,790) starts the next call.
    r = resampleLinearStereo(wide, ramp.data(), ramp.size(), out);
    EXPECT_EQ(r.produced, 8'790u);
    EXPECT_EQ(r.consumed, 879u);
    EXPECT_EQ(out[2 * 8'789], 8'789);
    r = resampleLinearStereo(wide, ramp.data() + 2 * 879, ramp.size() - 2 * 879, out);
    EXPECT_EQ(r.consumed, 121u);
    EXPECT_EQ(out[0], 8'790);

    struct Case {
        std::uint32_t inputRate, outputRate;
        std::uint64_t count;
        bool overlap;
        std::uint8_t code;
    };
    // The expected failure codes are 1 for a zero input rate, 2 for a zero output rate, 3 for an
    // odd sample count and 5 when input and output overlap.
    for (const Case c : {Case{0, 1, 2, false, 1}, Case{1, 0, 2, false, 2}, Case{1, 1, 3, false, 3},
                         Case{1, 1, 2, true, 5}}) {
        LinearResamplerState s{c.inputRate, c.outputRate, 0, 0, 0, 0};
        EXPECT_EQ(resampleLinearStereo(s, c.overlap ? out + 100 : input, c.count, out).code, c.code);
    }
}

TEST(AudioSampleStream, RunFailuresCarryTheirCodes) {
    SoundRig rig;
    // Each run breaks a different precondition, and the failing runs leave the pending ticks as
    // they were.
    auto run = [&](AudioSampleStream& stream, std::uint64_t ticks, std::uint64_t ramLength = 65'536) {
        return stream.run(ticks, rig.chip.synth(), rig.ram.data(), ramLength);
    };
    // A stream built with false has no buffer and fails with 1. A RAM length of 4,096 gives 2, and
    // a synth set up at 48,000 gives 3. Ticks that overflow together with the 10 pending give 4,
    // and two seconds at once give 5.
    AudioSampleStream bufferless(false);
    EXPECT_EQ(run(bufferless, 10).code, 1);
    EXPECT_EQ(run(rig.stream, 10, 4'096).code, 2);
    hardware::Um6619Synth other;
    other.init(48'000);
    EXPECT_EQ(rig.stream.run(10, other, rig.ram.data(), 65'536).code, 3);
    rig.stream.addPendingTicks(10);
    EXPECT_EQ(run(rig.stream, std::numeric_limits<std::uint64_t>::max() - 5).code, 4);
    EXPECT_EQ(run(rig.stream, 2 * kTicksPerSecond).code, 5);
    EXPECT_EQ(rig.stream.pendingTicks(), 10u);

    // A restart that no longer fits: the synthesis code, channel and position.
    rig.setupChannel(9, 1'024, 0x00, 0x000, 0xFF, 1);
    rig.write(0x17, 0x19);
    rig.write(0x69, 0x03);
    rig.write(0x79, 0xFF);
    rig.write(0x59, 0x02);
    // A hundredth of a second is enough for the channel set up above to fail. The run reports code
    // 6 with the synth's own code, channel and position.
    const AudioStreamRunResult r = run(rig.stream, kTicksPerSecond / 100);
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.synthesisCode, 3);
    EXPECT_EQ(r.synthesisChannel, 9);
    EXPECT_EQ(r.synthesisPosition, 64u);
}

TEST(AudioSampleStream, SavedStateRestoresTheSameSound) {
    SoundRig rig;
    rig.setupChannel(0, 0x0321, 0x02, 0x40, 0xF9);
    for (int i = 0; i < 128; ++i) {
        rig.ram[0x1000 + i] = static_cast<std::uint8_t>(i * 37);
    }
    rig.write(0x17, 0x10);
    rig.stream.run(5'000'000, rig.chip.synth(), rig.ram.data(), rig.ram.size());
    // Stopping one tick before the next sample makes the restored copy depend on the saved
    // accumulator, which shows as ticksToNextSample() == 1.
    rig.stream.addPendingTicks(rig.stream.ticksToNextSample() - 1);
    const AudioStreamState saved = rig.stream.captureState();
    EXPECT_EQ(saved.samples.size(), 2 * rig.stream.queued());
    EXPECT_LT(saved.accumulator, kTicksPerSecond);

    hardware::Um6619 chip;
    // The second chip takes the first chip's captured state, so both streams are fed by matching
    // synths and must give equal output over 20 runs.
    ASSERT_TRUE(applyUm6619State(chip, rig.chip.captureState()));
    AudioSampleStream copy;
    ASSERT_TRUE(copy.restore(saved));
    EXPECT_TRUE(copy.captureState() == saved);
    EXPECT_EQ(copy.ticksToNextSample(), 1u);
    std::vector<std::int16_t> a(2 * 65'536), b(2 * 65'536);
    for (int i = 0; i < 20; ++i) {
        rig.stream.run(777'777, rig.chip.synth(), rig.ram.data(), rig.ram.size());
        copy.run(777'777, chip.synth(), rig.ram.data(), rig.ram.size());
    }
    const std::uint64_t n = rig.stream.take(a.data(), 65'536);
    ASSERT_EQ(copy.take(b.data(), 65'536), n);
    EXPECT_TRUE(a == b);

    using Change = std::function<void(AudioStreamState&)>;
    // Each change breaks one rule that restore checks, so the target must refuse the state and
    // stay empty.
    const std::pair<const char*, Change> broken[] = {
        {"version", [](AudioStreamState& s) { s.version = 2; }},
        {"odd sample count", [](AudioStreamState& s) { s.samples.push_back(0); }},
        {"more than the ring", [](AudioStreamState& s) { s.samples.resize(2 * 65'537); s.producedTotal = 65'537; }},
        {"accumulator", [](AudioStreamState& s) { s.accumulator = kTicksPerSecond; }},
        {"fewer produced than queued", [](AudioStreamState& s) { s.producedTotal = s.samples.size() / 2 - 1; }},
        {"input rate", [](AudioStreamState& s) { s.inputRate = 44'100; }},
        {"output rate", [](AudioStreamState& s) { s.outputRate = 44'100; }},
        {"position", [](AudioStreamState& s) { s.position = 44'744; }},
        {"unprimed with a last frame",
         [](AudioStreamState& s) {
             s.primed = false;
             s.position = 0;
             s.lastLeft = 0;
             s.lastRight = 5;
         }},
    };
    for (const auto& [name, change] : broken) {
        AudioStreamState state = saved;
        change(state);
        AudioSampleStream target;
        EXPECT_FALSE(target.restore(state)) << name;
        EXPECT_EQ(target.queued(), 0u) << name;
    }
    // A stream without a buffer refuses even a valid state.
    EXPECT_FALSE(AudioSampleStream(false).restore(saved));

    // A full ring restores with its next free frame at 0 again.
    AudioStreamState full = saved;
    full.samples.assign(2 * 65'536, 3);
    full.producedTotal = 65'536;
    AudioSampleStream target;
    ASSERT_TRUE(target.restore(full));
    EXPECT_EQ(target.writeIndex(), 0u);
    AudioStreamRunResult r;
    const std::int16_t more[2] = {1, 1};
    target.append(more, 2, r);
    EXPECT_EQ(r.dropped, 1u);
}

}  // namespace
}  // namespace qira::test
