#include "machine/video/Um6618Timing.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace qira::hardware {
namespace {

// Advances exactly to the next event, as the scheduler does.
Um6618AdvanceResult step(Um6618Timing& t) {
    // Each step checks the scheduler contract: isBeforeNextEvent holds one tick short of
    // ticksToEvent and fails at it, and advance consumes every tick it is given.
    const Um6618NextEvent next = t.nextEvent();
    EXPECT_EQ(next.error, 0);
    EXPECT_FALSE(t.isBeforeNextEvent(next.ticksToEvent));
    EXPECT_TRUE(t.isBeforeNextEvent(next.ticksToEvent - 1));
    const Um6618AdvanceResult r = t.advance(next.ticksToEvent);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.ticks, next.ticksToEvent);
    return r;
}

// Steps until a display start; answers the elapsed ticks at it.
std::uint64_t runToDisplayStart(Um6618Timing& t) {
    // The loop is bounded to 1000 steps, so a generator that never starts the display fails
    // instead of looping.
    for (int i = 0; i < 1000; ++i) {
        if ((step(t).events & kEventDisplayStart) != 0) {
            return t.elapsedTicks;
        }
    }
    ADD_FAILURE() << "no display start";
    return 0;
}

// Runs whole lines until the beam stands at the start of `line`.
void runToLineStart(Um6618Timing& t, std::uint16_t line) {
    for (int i = 0; i < 1000 && !(t.line == line && t.tickInLine == 0); ++i) {
        step(t);
    }
    ASSERT_EQ(t.line, line);
}

Um6618Timing resetTiming() {
    Um6618Timing t;
    t.reset();
    return t;
}

// A generator settled in the timing set of a mode (set D is reached only by
// a switch, so every set is entered from set B).
Um6618Timing timingInMode(std::uint16_t mode) {
    Um6618Timing t = resetTiming();
    // Every mode is entered through 0x0100 (set B), and three display starts per mode let the
    // switch and its settling finish.
    for (const std::uint16_t m : {std::uint16_t{0x0100}, mode}) {
        t.requestedMode = m;
        for (int i = 0; i < 3; ++i) {
            runToDisplayStart(t);
        }
    }
    return t;
}

// The four timing sets, word by word (dots per line, 0, active width,
// lines per frame, first display line, display end line, vertical-blank
// line, ticks per dot): set A at reset, then each set by the display-mode
// bits 9-8 that select it.
TEST(Um6618Timing, EachModeSelectsItsTimingSet) {
    using Words = std::array<std::uint16_t, 8>;
    // Set A gives 342 dots × 20 ticks = 6,840 ticks per line, while sets B and C give 455 × 15 =
    // 6,825.
    const Words setA{342, 0, 256, 262, 8, 232, 240, 20};
    const Um6618Timing reset = resetTiming();
    EXPECT_EQ(reset.timing, setA);
    EXPECT_EQ(reset.ticksPerLine(), 6'840u);
    struct Case {
        std::uint16_t mode;
        Words words;
        std::uint64_t ticksPerLine;
    };
    const Case cases[] = {
        {0x0200, setA, 6'840},
        {0x0100, {455, 0, 320, 262, 0, 240, 240, 15}, 6'825},
        {0x0300, {455, 0, 320, 262, 8, 232, 240, 15}, 6'825},
        {0x0000, {342, 0, 256, 262, 0, 240, 240, 20}, 6'840},
    };
    for (const Case& c : cases) {
        const Um6618Timing t = timingInMode(c.mode);
        EXPECT_EQ(t.timing, c.words) << std::hex << c.mode;
        EXPECT_EQ(t.ticksPerLine(), c.ticksPerLine) << std::hex << c.mode;
    }
}

TEST(Um6618Timing, NotStartedUntilResetAndFaultsStick) {
    Um6618Timing t;
    EXPECT_EQ(t.advance(1).code, kTimingNotStarted);
    EXPECT_EQ(t.nextEvent().error, kTimingNotStarted);
    EXPECT_EQ(t.snapshot().error, kTimingNotStarted);
    EXPECT_EQ(t.snapshot().line, 0);
    EXPECT_FALSE(t.isBeforeNextEvent(0));

    t.reset();
    EXPECT_EQ(t.line, 232);
    EXPECT_EQ(t.timing, kTimingSetA);
    EXPECT_EQ(t.rasterArmed, 0);
    EXPECT_TRUE(t.isBeforeNextEvent(0));
    EXPECT_EQ(t.nextEvent().ticksToEvent, 6840u);
    EXPECT_FALSE(t.isBeforeNextEvent(6840));

    // Advancing one tick past the event fails, and the fault sticks: later advances keep reporting
    // it, and so does nextEvent, with 0 ticks.
    EXPECT_EQ(t.advance(6841).code, kTimingPastEvent);
    EXPECT_EQ(t.advance(1).code, kTimingPastEvent);
    EXPECT_EQ(t.nextEvent().error, kTimingPastEvent);
    EXPECT_EQ(t.nextEvent().ticksToEvent, 0u);
    EXPECT_EQ(t.snapshot().error, kTimingPastEvent);

    t.reset();
    // Six ticks from max - 5 would overflow the elapsed count, and isBeforeNextEvent refuses them
    // too.
    t.elapsedTicks = std::numeric_limits<std::uint64_t>::max() - 5;
    EXPECT_FALSE(t.isBeforeNextEvent(6));
    EXPECT_EQ(t.advance(6).code, kTimingElapsedOverflow);

    t.reset();
    t.line = 261;
    t.frameCount = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(t.advance(6840).code, kTimingFrameOverflow);
    EXPECT_EQ(t.line, 261);

    t.reset();
    // An armed raster countdown of 100 ticks expires within this advance and counts a display
    // start, which overflows.
    t.rasterArmed = 1;
    t.rasterTicks = 100;
    t.displayStartCount = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(t.advance(100).code, kTimingDisplayStartOverflow);
}

TEST(Um6618Timing, FirstDisplayStartComes300LinesAfterReset) {
    Um6618Timing t = resetTiming();
    EXPECT_EQ(runToDisplayStart(t), 300u * 6840);
    EXPECT_EQ(t.line, 8);
    EXPECT_EQ(t.tickInLine, 0u);
    EXPECT_EQ(t.displayStartCount, 1u);
    EXPECT_EQ(t.frameCount, 2u);  // line 261 ended 30 and 292 lines after reset
    const VideoTimingSnapshot s = t.snapshot();
    EXPECT_EQ(s.oddFrame, 1);
    EXPECT_EQ(s.inDisplay, 1);
    EXPECT_EQ(s.inVerticalBlank, 0);
    EXPECT_EQ(s.ticksToLineEnd, 6840u);
}

TEST(Um6618Timing, LineEventsAndFrameLengthsOverManyFrames) {
    struct Case {
        std::uint16_t mode;
        Um6618TimingWords set;
        std::uint64_t frameTicks;
    };
    // Each frame is 262 lines: 262 × 6,840 = 1,792,080 ticks and 262 × 6,825 = 1,788,150 ticks.
    const Case cases[] = {{0x0200, kTimingSetA, 1'792'080}, {0x0100, kTimingSetB, 1'788'150},
                          {0x0300, kTimingSetC, 1'788'150}, {0x0000, kTimingSetD, 1'792'080}};
    for (const Case& c : cases) {
        Um6618Timing t = timingInMode(c.mode);
        ASSERT_EQ(t.timing, c.set);
        std::uint64_t lastStart = t.elapsedTicks;
        for (int frame = 0; frame < 50; ++frame) {
            int lineEvents = 0;
            int settled = 0;
            int blanks = 0;
            int displayEnds = 0;
            int frameEnds = 0;
            std::uint64_t events = 0;
            for (int steps = 0; (events & kEventDisplayStart) == 0; ++steps) {
                ASSERT_LT(steps, 1000) << "no display start in mode " << c.mode;
                const Um6618AdvanceResult r = step(t);
                events = r.events;
                lineEvents += r.lineEnded;
                settled += (events & kEventSettledLine) != 0;
                if ((events & kEventVerticalBlank) != 0) {
                    ++blanks;
                    EXPECT_EQ(events & kEventLineMask, 240u);
                }
                displayEnds += (events & kEventDisplayEnd) != 0;
                frameEnds += (events & kEventFrameEnd) != 0;
            }
            ASSERT_EQ(t.elapsedTicks - lastStart, c.frameTicks) << c.mode;
            EXPECT_EQ(t.line, c.set[kFirstDisplayLine]);
            EXPECT_EQ(lineEvents, 262);
            EXPECT_EQ(settled, 262);
            EXPECT_EQ(blanks, 1);
            EXPECT_EQ(displayEnds, 1);
            EXPECT_EQ(frameEnds, 1);
            lastStart = t.elapsedTicks;
        }
    }
}

TEST(Um6618Timing, VerticalBlankStartsAtLine240) {
    Um6618Timing t = resetTiming();
    t.line = 239;
    t.tickInLine = 1000;
    const Um6618AdvanceResult r = t.advance(6840 - 1000);
    EXPECT_EQ(r.lineEnded, 1);
    EXPECT_EQ(r.events, 240u | kEventSettledLine | kEventVerticalBlank);
    EXPECT_EQ(t.snapshot().inVerticalBlank, 1);
}

TEST(Um6618Timing, ModeRequestWaitsForTheFrameEndAndRealignsTheBeam) {
    Um6618Timing t = resetTiming();
    runToDisplayStart(t);
    runToLineStart(t, 100);
    t.requestedMode = 0x0300;
    runToLineStart(t, 261);
    EXPECT_EQ(t.timing, kTimingSetA);
    const std::uint64_t rasterBefore = t.rasterTicks;
    const Um6618AdvanceResult r = step(t);
    EXPECT_EQ(r.events & (kEventLineMask | kEventFrameEnd | kEventTimingSwitch),
              0u | kEventFrameEnd | kEventTimingSwitch);
    EXPECT_EQ(t.timing, kTimingSetC);
    EXPECT_EQ(t.appliedMode, 0x0300);
    EXPECT_EQ(t.line, 0);
    EXPECT_EQ(t.tickInLine, 450u);
    EXPECT_EQ(t.settleLines, 1);
    EXPECT_EQ(t.rasterTicks, rasterBefore - 6840);
    EXPECT_EQ(t.rasterLine, (450 + t.rasterTicks) / 6825);
}

// Every switch between two timing sets: the words change only at the frame
// end, and from the next display start on frames have the new length with
// the display start at the new first display line.
TEST(Um6618Timing, EveryTimingSetSwitchSettlesIntoTheNewSet) {
    const std::uint16_t modes[] = {0x0200, 0x0100, 0x0300, 0x0000};
    const Um6618TimingWords sets[] = {kTimingSetA, kTimingSetB, kTimingSetC, kTimingSetD};
    // These loops cover all 12 ordered pairs of distinct sets.
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            if (from == to) {
                continue;
            }
            Um6618Timing t = timingInMode(modes[from]);
            ASSERT_EQ(t.timing, sets[from]);
            t.requestedMode = modes[to];
            int switches = 0;
            for (int steps = 0; !(t.line == 261 && t.tickInLine == 0); ++steps) {
                ASSERT_LT(steps, 1000) << "line 261 not reached";
                switches += (step(t).events & kEventTimingSwitch) != 0;
            }
            EXPECT_EQ(t.timing, sets[from]);
            EXPECT_EQ(switches, 0);
            EXPECT_NE(step(t).events & kEventTimingSwitch, 0u);
            EXPECT_EQ(t.timing, sets[to]);
            // The frame between the first and second display starts after the switch is not
            // measured; the three after it must each be 262 lines of the new set.
            runToDisplayStart(t);
            std::uint64_t last = runToDisplayStart(t);
            for (int frame = 0; frame < 3; ++frame) {
                const std::uint64_t start = runToDisplayStart(t);
                EXPECT_EQ(start - last, 262 * t.ticksPerLine()) << from << "->" << to;
                EXPECT_EQ(t.line, sets[to][kFirstDisplayLine]);
                EXPECT_EQ(t.tickInLine, 0u);
                last = start;
            }
        }
    }
}

TEST(Um6618Timing, SavedStateRoundTripsAndOldVersionsAreCompleted) {
    Um6618Timing t = resetTiming();
    runToDisplayStart(t);
    runToLineStart(t, 240);
    step(t);
    t.requestedMode = 0x0100;
    const VideoTimingState saved = captureVideoTimingState(t);
    Um6618Timing copy;
    ASSERT_TRUE(applyVideoTimingState(copy, saved));
    for (int i = 0; i < 600; ++i) {
        // Both generators must produce the same events step for step.
        ASSERT_EQ(step(copy).events, step(t).events);
    }
    EXPECT_EQ(captureVideoTimingState(copy).elapsedTicks, t.elapsedTicks);

    // Version 1: armed at line 100 for line 8.
    VideoTimingState old = captureVideoTimingState(resetTiming());
    old.line = 100;
    old.tickInLine = 123;
    old.rasterLine = 8;
    old.rasterArmed = 1;
    old.settleLines = 77;
    old.rasterTicks = 999;
    completeVideoTimingState(old, 1);
    EXPECT_EQ(old.version, 3);
    EXPECT_EQ(old.settleLines, 0);
    EXPECT_EQ(old.rasterTicks, 6840u * 170 - 123);
    EXPECT_TRUE(applyVideoTimingState(copy, old));
    // Version 2 keeps settleLines; the same line gives a whole frame.
    old.settleLines = 5;
    old.rasterLine = 100;
    // With the raster line equal to the beam's line, a whole 262-line frame is counted; a disarmed
    // raster gets 0 ticks.
    completeVideoTimingState(old, 2);
    EXPECT_EQ(old.settleLines, 5);
    EXPECT_EQ(old.rasterTicks, 6840u * 262 - 123);
    old.rasterArmed = 0;
    completeVideoTimingState(old, 2);
    EXPECT_EQ(old.rasterTicks, 0u);
}

TEST(Um6618Timing, ApplyRefusesInconsistentStates) {
    const VideoTimingState good = captureVideoTimingState(resetTiming());
    const VideoTimingState notStarted = captureVideoTimingState(Um6618Timing{});
    Um6618Timing target;
    ASSERT_TRUE(applyVideoTimingState(target, good));
    ASSERT_TRUE(applyVideoTimingState(target, notStarted));
    // Applying the capture of a never-reset generator is accepted and leaves the target inactive.
    EXPECT_EQ(target.active, 0);

    using Mutation = void (*)(VideoTimingState&);
    struct Case {
        const VideoTimingState* base;
        Mutation mutate;
    };
    // Each case must be rejected. They cover out-of-range state and active values, a line, raster
    // line or settle count beyond the frame, and a tick at the 6,840-tick line end. They also
    // cover raster ticks without an armed raster, an armed raster with none or with more than one
    // 1,792,080-tick frame, and mode bits that do not select the stored set. The rest are zero
    // ticks per dot, a changed active width, and nonzero fields in a not-started state.
    const Case cases[] = {
        {&good, [](VideoTimingState& s) { s.state = 2; }},
        {&good, [](VideoTimingState& s) { s.active = 2; }},
        {&good, [](VideoTimingState& s) { s.line = 262; }},
        {&good, [](VideoTimingState& s) { s.rasterLine = 262; }},
        {&good, [](VideoTimingState& s) { s.settleLines = 263; }},
        {&good, [](VideoTimingState& s) { s.tickInLine = 6840; }},
        {&good, [](VideoTimingState& s) { s.rasterTicks = 1; }},
        {&good, [](VideoTimingState& s) { s.rasterArmed = 1; }},
        {&good, [](VideoTimingState& s) { s.rasterArmed = 1, s.rasterTicks = 1'792'081; }},
        {&good, [](VideoTimingState& s) { s.rasterArmed = 2, s.rasterTicks = 5; }},
        {&good, [](VideoTimingState& s) { s.appliedMode = 0x0100; }},  // words of set A under mode B
        {&good, [](VideoTimingState& s) { s.timing[kTicksPerDot] = 0, s.timing[kDotsPerLine] = 0; }},
        {&good, [](VideoTimingState& s) { s.timing[kActiveWidth] = 320; }},
        {&notStarted, [](VideoTimingState& s) { s.state = 0; }},
        {&notStarted, [](VideoTimingState& s) { s.elapsedTicks = 1; }},
        {&notStarted, [](VideoTimingState& s) { s.timing[kTimingZero] = 1; }},
        {&notStarted, [](VideoTimingState& s) { s.rasterLine = 1; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        VideoTimingState s = *c.base;
        c.mutate(s);
        Um6618Timing untouched = resetTiming();
        EXPECT_FALSE(applyVideoTimingState(untouched, s)) << index;
        EXPECT_EQ(untouched.line, 232) << index;
        ++index;
    }
    // Every set is accepted under its own mode bits; set A also under 00.
    VideoTimingState s = good;
    // Set B is accepted under 0x0180, so bit 7 plays no part in choosing the set.
    s.timing = kTimingSetB;
    s.appliedMode = 0x0180;
    EXPECT_TRUE(applyVideoTimingState(target, s));
    s.timing = kTimingSetD;
    s.appliedMode = 0x0000;
    EXPECT_TRUE(applyVideoTimingState(target, s));
    s.timing = kTimingSetC;
    s.appliedMode = 0x0300;
    EXPECT_TRUE(applyVideoTimingState(target, s));
}

}  // namespace
}  // namespace qira::hardware
