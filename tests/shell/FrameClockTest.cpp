// The frame clock against a fake counter and a fake frame driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "shell/FrameClock.h"

namespace qira::shell {
namespace {

constexpr std::uint64_t kFrame342 = 1'792'080;

class FakeHost : public FrameTickHost {
public:
    std::int64_t now = 1'000'000;
    bool counterWorks = true;
    bool running = true;
    bool recording = false;
    std::uint64_t length = kFrame342;
    int frames = 0;
    int renders = 0;
    std::vector<bool> presents;  // the vertical-sync flag of each present
    int reanchors = 0;
    std::vector<std::int16_t> pushed;
    std::int64_t advancePerFrame = 0;  // counter ticks each emulated frame takes

    bool gameRunning() override { return running; }
    std::uint64_t frameLength() override { return length; }
    CounterReading readCounter() override {
        if (!counterWorks) return std::nullopt;
        return now;
    }
    bool runEmulatedFrame() override {
        ++frames;
        now += advancePerFrame;
        return true;
    }
    bool renderCompletedFrame() override {
        ++renders;
        return true;
    }
    bool presentFrame(bool vsync) override {
        presents.push_back(vsync);
        return true;
    }
    void invalidateWindow() override {}
    bool recordingActive() override { return recording; }
    void pushAudio(const std::int16_t* samples, std::uint32_t count) override {
        pushed.insert(pushed.end(), samples, samples + 2 * count);
    }
    void traceClockReanchor() override { ++reanchors; }
};

TEST(FrameClock, ThePeriodIsExactWithACarriedRemainder) {
    FrameClock clock;
    clock.qpcFrequency = 10'000'000;
    anchorFrameClock(clock, kFrame342, 0);
    ASSERT_TRUE(clock.clockAnchored);
    EXPECT_EQ(clock.frameDeadline, 166'881);
    EXPECT_EQ(clock.periodRemainder, 58'525'650u);

    FakeHost host;
    host.now = 0;
    advanceFrameDeadline(clock, false, host);
    EXPECT_EQ(clock.frameDeadline, 166'881 + 166'882);
    EXPECT_EQ(clock.periodRemainder, 9'664'950u);

    // Over a second of frames the deadline moves by exactly F / 107,386,350 s.
    FrameClock longRun;
    longRun.qpcFrequency = 107'386'350;  // one counter tick per master tick
    anchorFrameClock(longRun, kFrame342, 0);
    for (int i = 0; i < 999; ++i) advanceFrameDeadline(longRun, false, host);
    EXPECT_EQ(longRun.frameDeadline, static_cast<std::int64_t>(1000 * kFrame342));
    EXPECT_EQ(longRun.periodRemainder, 0u);
}

TEST(FrameClock, AnchorRefusesUnusableInputs) {
    struct Case {
        std::uint64_t length;
        std::int64_t frequency;
        CounterReading now;
    };
    const Case cases[] = {
        {0, 10'000'000, 5},                  // no usable frame length
        {kFrame342, 0, 5},                    // no counter frequency
        {kFrame342, 10'000'000, std::nullopt},  // the counter could not be read
        {kFrame342, 59, 5},                   // a period shorter than one tick
        {~0ull, 10'000'000, 5},               // F x frequency overflows
    };
    for (const Case& c : cases) {
        FrameClock clock;
        clock.qpcFrequency = c.frequency;
        clock.clockAnchored = true;
        anchorFrameClock(clock, c.length, c.now);
        EXPECT_FALSE(clock.clockAnchored);
        EXPECT_FALSE(isFrameOverdue(clock, c.length, c.now));
    }
}

TEST(FrameClock, ATickThreePeriodsLateRunsTwoFramesAndPresentsOnce) {
    FakeHost host;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 10'000'000;
    runFrameTick(clock, audio, {}, host);  // anchors only
    EXPECT_TRUE(clock.clockAnchored);
    EXPECT_EQ(host.frames, 0);

    host.now = clock.frameDeadline + 3 * 166'881;  // three periods late
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 2);
    EXPECT_EQ(host.renders, 1);
    EXPECT_EQ(host.presents, std::vector<bool>{true});
    EXPECT_EQ(host.reanchors, 0);

    // The third frame still due runs on the next tick; then nothing until
    // the next deadline.
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 3);
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 3);
}

TEST(FrameClock, OneCatchUpFrameAtMostHoweverLateTheTick) {
    // Four and a half periods late: after the catch-up frame two more
    // frames are due, and they wait for the next ticks.
    FakeHost host;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 107'386'350;  // the period is F counter ticks exactly
    runFrameTick(clock, audio, {}, host);
    host.now = clock.frameDeadline + 4 * static_cast<std::int64_t>(kFrame342) + 1'000;
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 2);
    EXPECT_EQ(host.presents.size(), 1u);
    EXPECT_EQ(host.reanchors, 0);
}

TEST(FrameClock, OverdueFromOneWholePeriodLate) {
    FrameClock clock;
    clock.qpcFrequency = 107'386'350;
    anchorFrameClock(clock, kFrame342, 0);
    const std::int64_t deadline = clock.frameDeadline;
    const std::int64_t period = static_cast<std::int64_t>(kFrame342);
    struct Case {
        std::int64_t now;
        bool overdue;
    };
    const Case cases[] = {
        {deadline - 1, false},
        {deadline, false},
        {deadline + period - 1, false},
        {deadline + period, true},
        {deadline + 3 * period, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isFrameOverdue(clock, kFrame342, c.now), c.overdue) << c.now - deadline;
}

TEST(FrameClock, ReanchoredOnlyBeyondFourPeriodsLate) {
    const std::int64_t period = static_cast<std::int64_t>(kFrame342);
    struct Case {
        std::int64_t lateAfterAdvance;  // now minus the advanced deadline
        bool reanchored;
    };
    const Case cases[] = {{4 * period - 1, false}, {4 * period, false}, {4 * period + 1, true}, {5 * period, true}};
    for (const Case& c : cases) {
        FakeHost host;
        FrameClock clock;
        clock.qpcFrequency = 107'386'350;
        anchorFrameClock(clock, kFrame342, 0);  // deadline F
        host.now = 2 * period + c.lateAfterAdvance;
        advanceFrameDeadline(clock, false, host);  // deadline 2F
        EXPECT_EQ(host.reanchors, c.reanchored ? 1 : 0) << c.lateAfterAdvance;
        EXPECT_TRUE(clock.clockAnchored);
        EXPECT_EQ(clock.frameDeadline, c.reanchored ? host.now + period : 2 * period) << c.lateAfterAdvance;
    }
}

TEST(FrameClock, ARecordingReceivesTheCatchUpFrameAndMenusPresentWithoutVsync) {
    FakeHost host;
    host.recording = true;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 10'000'000;
    runFrameTick(clock, audio, {}, host);
    host.now = clock.frameDeadline + 3 * 166'881;
    runFrameTick(clock, audio, {false, true, false}, host);
    EXPECT_EQ(host.frames, 2);
    EXPECT_EQ(host.renders, 2);
    EXPECT_EQ(host.presents, std::vector<bool>{false});
}

TEST(FrameClock, FarBehindIsReanchoredAndTraced) {
    FakeHost host;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 10'000'000;
    runFrameTick(clock, audio, {}, host);
    host.now = clock.frameDeadline + 10 * 166'881;
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.reanchors, 1);
    EXPECT_EQ(host.frames, 1);  // after the re-anchor nothing is overdue
    EXPECT_TRUE(clock.clockAnchored);
    EXPECT_GT(clock.frameDeadline, host.now);
}

TEST(FrameClock, AFailingCounterUnanchorsAndStoppedGamesDoNothing) {
    FakeHost host;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 10'000'000;
    runFrameTick(clock, audio, {}, host);
    host.now = clock.frameDeadline;
    host.counterWorks = false;
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 0);
    host.counterWorks = true;
    host.running = false;
    runFrameTick(clock, audio, {}, host);
    EXPECT_EQ(host.frames, 0);
    advanceFrameDeadline(clock, false, host);
    EXPECT_FALSE(clock.clockAnchored);
}

TEST(FrameClock, FullSpeedPresentsAtMost60TimesASecond) {
    FakeHost host;
    FrameClock clock;
    FullSpeedAudioBuffer audio;
    clock.qpcFrequency = 6'000;  // 100 counter ticks per sixtieth
    host.now = 1'000;
    const FrameTickOptions fullSpeed{true, false, true};
    for (int i = 0; i < 50; ++i) {
        runFrameTick(clock, audio, fullSpeed, host);
        host.now += 10;  // a frame takes a tenth of a sixtieth
    }
    EXPECT_EQ(host.frames, 50);
    EXPECT_EQ(host.presents.size(), 5u);  // at 1000, 1100, 1200, 1300, 1400
    EXPECT_EQ(host.presents.front(), false);

    // With a recording every frame is rendered, still presented at most 60
    // times a second.
    host.recording = true;
    host.renders = 0;
    host.presents.clear();
    for (int i = 0; i < 20; ++i) {
        runFrameTick(clock, audio, fullSpeed, host);
        host.now += 10;
    }
    EXPECT_EQ(host.renders, 20);
    EXPECT_EQ(host.presents.size(), 2u);

    // Below 60 counter ticks a second the presents are still a tick apart.
    FrameClock slow;
    slow.qpcFrequency = 30;
    host.recording = false;
    host.presents.clear();
    for (int i = 0; i < 3; ++i) runFrameTick(slow, audio, fullSpeed, host);
    host.now += 1;
    runFrameTick(slow, audio, fullSpeed, host);
    EXPECT_EQ(host.presents.size(), 2u);
}

// A full-speed tick that presents hands the collected sound on (here one
// frame, which is pushed alone), unless full-speed sound is muted.
TEST(FrameClock, FullSpeedSoundIsHandedOnUnlessMuted) {
    struct Case {
        bool mute;
        std::vector<std::int16_t> pushed;
    };
    const Case cases[] = {{false, {1'234, -1'234}}, {true, {}}};
    for (const Case& c : cases) {
        FakeHost host;
        FrameClock clock;
        clock.qpcFrequency = 6'000;
        FullSpeedAudioBuffer audio;
        const std::int16_t frame[] = {1'234, -1'234};
        collectFullSpeedAudio(audio, frame, 1);
        runFrameTick(clock, audio, {true, false, c.mute}, host);
        EXPECT_EQ(host.presents.size(), 1u) << c.mute;
        EXPECT_EQ(host.pushed, c.pushed) << "mute " << c.mute;
    }
}

TEST(FrameClock, TheSqueezeResamplesToTheElapsedTime) {
    auto collected = [](int n) {
        FullSpeedAudioBuffer a;
        for (int i = 0; i < n; ++i) {
            a.input[2 * i] = static_cast<std::int16_t>(i * 100);
            a.input[2 * i + 1] = static_cast<std::int16_t>(-i * 100);
        }
        a.framesCollected = static_cast<std::uint64_t>(n);
        a.framesSeen = static_cast<std::uint64_t>(n);
        a.previousSqueezeTime = 1'000;
        return a;
    };
    FakeHost host;
    // 32 ticks at 1,000 Hz is 1,536 frames at 48 kHz.
    FullSpeedAudioBuffer a = collected(100);
    squeezeFullSpeedAudio(a, 1'032, 1'000, host);
    ASSERT_EQ(host.pushed.size(), 2u * 1'536);
    EXPECT_EQ(host.pushed[0], 0);
    EXPECT_EQ(host.pushed[2 * 1'535], 9'900);  // the last output frame is the last input frame
    EXPECT_EQ(host.pushed[2 * 1'535 + 1], -9'900);
    EXPECT_EQ(a.framesCollected, 0u);
    EXPECT_EQ(a.previousSqueezeTime, 1'032);

    // 100 ticks at 10 MHz is less than one frame: nothing, and nothing lost.
    host.pushed.clear();
    a = collected(100);
    squeezeFullSpeedAudio(a, 1'100, 10'000'000, host);
    EXPECT_TRUE(host.pushed.empty());
    EXPECT_EQ(a.framesCollected, 100u);
    EXPECT_EQ(a.previousSqueezeTime, 1'000);

    // Every output frame between the first and the last is interpolated,
    // truncated toward zero: 3 frames into 5.
    host.pushed.clear();
    a = FullSpeedAudioBuffer{};
    const std::int16_t input[] = {0, 0, 1'000, -3, 3'000, -8};
    std::copy(std::begin(input), std::end(input), a.input.begin());
    a.framesCollected = 3;
    a.previousSqueezeTime = 1'000;
    squeezeFullSpeedAudio(a, 1'005, 48'000, host);  // 5 ticks at 48 kHz: 5 frames
    EXPECT_EQ(host.pushed, (std::vector<std::int16_t>{0, 0, 500, -1, 1'000, -3, 2'000, -5, 3'000, -8}));
    host.pushed.clear();

    // The remainder carries from squeeze to squeeze: one tick at 7 kHz is
    // 6 6/7 frames, so 6 and then 7.
    a = collected(100);
    for (const std::size_t frames : {6u, 7u}) {
        host.pushed.clear();
        a.framesCollected = 100;  // the same frames collected again
        squeezeFullSpeedAudio(a, a.previousSqueezeTime + 1, 7'000, host);
        EXPECT_EQ(host.pushed.size(), 2 * frames);
    }
    // Longer than 8,192 frames (200 ticks at 1,000 Hz is 9,600): 8,192.
    host.pushed.clear();
    a = collected(100);
    squeezeFullSpeedAudio(a, 1'200, 1'000, host);
    EXPECT_EQ(host.pushed.size(), 2u * 8'192);
    host.pushed.clear();

    // No time elapsed: 800 frames. One frame collected: that frame alone.
    a = collected(100);
    squeezeFullSpeedAudio(a, 1'000, 1'000, host);
    EXPECT_EQ(host.pushed.size(), 2u * 800);
    host.pushed.clear();
    a = collected(1);
    squeezeFullSpeedAudio(a, 2'000, 1'000, host);
    EXPECT_EQ(host.pushed, (std::vector<std::int16_t>{0, 0}));
    // Nothing collected: only the time is kept.
    host.pushed.clear();
    a = collected(0);
    squeezeFullSpeedAudio(a, 5'000, 1'000, host);
    EXPECT_TRUE(host.pushed.empty());
    EXPECT_EQ(a.previousSqueezeTime, 5'000);
}

// Hands frames first .. first + count - 1 to the collection in blocks of
// 256, as the frame loop does. Frame g carries g - 32,768 on the left and
// 32,767 - g on the right: two different values in every frame up to
// frame 65,535.
void collectFrames(FullSpeedAudioBuffer& a, int first, int count) {
    std::vector<std::int16_t> frames;
    for (int g = first; g < first + count; ++g) {
        frames.push_back(static_cast<std::int16_t>(g - 32'768));
        frames.push_back(static_cast<std::int16_t>(32'767 - g));
    }
    for (int at = 0; at < count; at += 256) {
        collectFullSpeedAudio(a, frames.data() + 2 * at, static_cast<std::uint32_t>(std::min(256, count - at)));
    }
}

TEST(FrameClock, AFullCollectionIsHalvedAndTheStrideDoubled) {
    FullSpeedAudioBuffer a;
    collectFrames(a, 0, 32'768);
    EXPECT_EQ(a.framesCollected, kFullSpeedInputFrames);
    EXPECT_EQ(a.keepStride, 1u);

    // Both channels of the frames kept in their slots, after the first
    // halving (at frame 32,768) and after the second (at frame 65,535).
    struct Kept {
        std::size_t slot;
        std::int16_t left;
        std::int16_t right;
    };
    struct Stage {
        int framesTo;  // frames handed over so far
        std::uint32_t stride;
        std::uint64_t collected;
        std::vector<Kept> kept;
    };
    const Stage stages[] = {
        // Frames 0, 2, ..., 32,766 remain in slots 0-16,383; of frames
        // 32,768-32,771, 32,768 and 32,770 are kept.
        {32'772, 2, 16'386,
         {{0, -32'768, 32'767}, {1, -32'766, 32'765}, {2, -32'764, 32'763}, {8'192, -16'384, 16'383},
          {16'383, -2, 1}, {16'384, 0, -1}, {16'385, 2, -3}}},
        // Frames 0, 4, ..., 65,532 remain; frame 65,535 halves the full
        // collection and is not a multiple of 4, so it is not kept.
        {65'536, 4, 16'384,
         {{0, -32'768, 32'767}, {1, -32'764, 32'763}, {8'191, -4, 3}, {8'192, 0, -1}, {8'193, 4, -5},
          {16'383, 32'764, -32'765}}},
    };
    int handed = 32'768;
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.framesTo);
        collectFrames(a, handed, stage.framesTo - handed);
        handed = stage.framesTo;
        EXPECT_EQ(a.keepStride, stage.stride);
        EXPECT_EQ(a.framesCollected, stage.collected);
        EXPECT_EQ(a.framesSeen, static_cast<std::uint64_t>(stage.framesTo));
        for (const Kept& k : stage.kept) {
            EXPECT_EQ(a.input[2 * k.slot], k.left) << "left of slot " << k.slot;
            EXPECT_EQ(a.input[2 * k.slot + 1], k.right) << "right of slot " << k.slot;
        }
        // Every slot holds frame stride x slot, both channels.
        int wrong = 0;
        for (std::uint64_t j = 0; j < a.framesCollected; ++j) {
            const auto g = static_cast<int>(stage.stride * j);
            if (a.input[2 * j] != g - 32'768 || a.input[2 * j + 1] != 32'767 - g) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "slots not holding both channels of their frame";
    }

    std::vector<std::int16_t> block(2 * 256);
    // The stride doubles only while it stays a positive 32-bit signed value.
    for (const std::uint32_t stride : {1u << 29, 1u << 30}) {
        FullSpeedAudioBuffer full;
        full.framesCollected = kFullSpeedInputFrames;
        full.keepStride = stride;
        collectFullSpeedAudio(full, block.data(), 1);
        EXPECT_EQ(full.keepStride, 1u << 30);
    }

    // A squeeze that pushes nothing keeps the stride; one that pushes starts
    // afresh, keeping every frame again.
    FakeHost host;
    a.previousSqueezeTime = 1'000;
    squeezeFullSpeedAudio(a, 1'001, 10'000'000, host);
    ASSERT_TRUE(host.pushed.empty());
    EXPECT_EQ(a.keepStride, 4u);
    squeezeFullSpeedAudio(a, 1'100, 1'000, host);
    ASSERT_FALSE(host.pushed.empty());
    EXPECT_EQ(a.keepStride, 1u);
    EXPECT_EQ(a.framesSeen, 0u);
    for (int f = 0; f < 5; ++f) block[2 * f] = block[2 * f + 1] = static_cast<std::int16_t>(-f);
    collectFullSpeedAudio(a, block.data(), 5);
    EXPECT_EQ(a.framesCollected, 5u);
    EXPECT_EQ(a.input[2 * 1], -1);
    EXPECT_EQ(a.input[2 * 4], -4);
}

}  // namespace
}  // namespace qira::shell
