// The sound-clock edge arithmetic and the pending-event list check.
#include <gtest/gtest.h>

#include "machine/PendingEventList.h"
#include "machine/SoundClock.h"

namespace {

using namespace qira::session;
using u128 = unsigned __int128;

// Tick of edge k, ceil(k × 107,386,350 / 4,474,431), computed in 128 bits. Edge 1: 4,474,431 × 24
// = 107,386,344 leaves 6, so tick 25. Edges 2 and 3 fall at 49 and 73.
std::uint64_t edgeTickByDefinition(std::uint64_t k) {
    return static_cast<std::uint64_t>((static_cast<u128>(k) * 107'386'350 + 4'474'430) / 4'474'431);
}

// The first edges match the definition for k = 1, 2 and 3, and advanceSoundEdge steps 24 ticks
// between them.
TEST(SoundClock, FirstEdges) {
    EXPECT_EQ(soundEdgeAtOrBefore(0).tick, 0u);
    const SoundEdge first = nextSoundEdgeAfter(0);
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.tick, 25u);
    EXPECT_EQ(first.phase, 5u);
    std::uint64_t tick = first.tick;
    std::uint32_t phase = first.phase;
    ASSERT_TRUE(advanceSoundEdge(tick, phase));
    EXPECT_EQ(tick, 49u);
    ASSERT_TRUE(advanceSoundEdge(tick, phase));
    EXPECT_EQ(tick, 73u);
}

// Walking by the phase rule meets the definition at every edge, across a
// whole second and at far-away starting points.
TEST(SoundClock, PhaseWalkMatchesTheDefinition) {
    // Each start is a tick that is itself an edge, so the walk checks edge startEdge + 1 onwards.
    // From 0 it covers two full cycles of 4,474,431 edges, and 100,000 edges elsewhere.
    for (std::uint64_t startEdge : {0ull, 4'474'425ull, 123'456'789'012ull, 4'000'000'000'000'000ull}) {
        const std::uint64_t startTick = edgeTickByDefinition(startEdge);
        SoundEdge edge = nextSoundEdgeAfter(startTick);
        ASSERT_TRUE(edge.valid);
        std::uint64_t k = startEdge + 1;
        for (std::uint64_t n = 0; n < (startEdge == 0 ? 4'474'431u * 2 : 100'000u); ++n, ++k) {
            ASSERT_EQ(edge.tick, edgeTickByDefinition(k)) << k;
            if (n % 997 == 0) {
                // Brute force from an arbitrary tick inside the gap before edge k.
                const SoundEdge back = soundEdgeAtOrBefore(edge.tick - 1);
                ASSERT_EQ(back.tick, edgeTickByDefinition(k - 1));
                ASSERT_EQ(soundEdgeAtOrBefore(edge.tick).tick, edge.tick);
                const SoundEdge again = nextSoundEdgeAfter(edge.tick - 1);
                ASSERT_EQ(again.tick, edge.tick);
                ASSERT_EQ(again.phase, edge.phase);
            }
            ASSERT_TRUE(advanceSoundEdge(edge.tick, edge.phase));
        }
    }
}

TEST(SoundClock, EndOfTheTickRange) {
    // Since 107,386,350 / 4,474,431 lies just above 24, edges are 24 or 25 ticks apart. No edge
    // follows the last tick, and advancing from ten ticks before it fails.
    EXPECT_FALSE(nextSoundEdgeAfter(~0ull).valid);
    EXPECT_TRUE(soundEdgeAtOrBefore(~0ull).valid);
    std::uint64_t tick = ~0ull - 10;
    std::uint32_t phase = 0;
    EXPECT_FALSE(advanceSoundEdge(tick, phase));
}

PendingEventList listOf(std::uint64_t tick, std::uint64_t next, bool exhausted,
                        std::vector<PendingEvent> entries) {
    PendingEventList list;
    list.currentTick = tick;
    list.nextSequence = next;
    list.sequenceExhausted = exhausted;
    list.entries = std::move(entries);
    return list;
}

struct InstallCase {
    const char* name;
    PendingEventList source;
    bool accepted;
};

class InstallEvents : public ::testing::TestWithParam<InstallCase> {};

// The target starts at tick 7: a rejected list must leave it untouched, while an accepted one
// replaces it with the source's tick.
TEST_P(InstallEvents, Check) {
    PendingEventList target;
    target.currentTick = 7;
    EXPECT_EQ(installPendingEventList(target, GetParam().source), GetParam().accepted);
    EXPECT_EQ(target.currentTick, GetParam().accepted ? GetParam().source.currentTick : 7u);
}

// Accepted lists have entries ordered by time and then by sequence, times no earlier than the
// current tick, unique nonzero sequences below nextSequence, and a nonzero nextSequence. Any
// sequence is allowed when exhausted, but exhaustion is accepted only with nextSequence at its
// maximum. A list of 65,537 entries is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallEvents,
    ::testing::Values(
        InstallCase{"Empty", listOf(100, 1, false, {}), true},
        InstallCase{"EqualTimesIncreasing", listOf(100, 9, false, {{200, 3, 1, 0}, {200, 5, 1, 0}}), true},
        InstallCase{"EqualTimesDecreasing", listOf(100, 9, false, {{200, 5, 1, 0}, {200, 3, 1, 0}}), false},
        InstallCase{"TimeBeforeTick", listOf(100, 9, false, {{99, 3, 1, 0}}), false},
        InstallCase{"SequenceZero", listOf(100, 9, false, {{100, 0, 1, 0}}), false},
        InstallCase{"SequenceNotGivenOut", listOf(100, 9, false, {{100, 9, 1, 0}}), false},
        InstallCase{"NextSequenceZero", listOf(100, 0, false, {}), false},
        InstallCase{"ExhaustedBeforeTheEnd", listOf(100, 5, true, {}), false},
        InstallCase{"ExhaustedAnySequence", listOf(100, ~0ull, true, {{100, ~0ull, 1, 0}}), true},
        InstallCase{"DuplicateSequence", listOf(100, ~0ull, true, {{100, 4, 1, 0}, {101, 4, 1, 0}}), false},
        InstallCase{"OverCapacity", listOf(100, 2, false, std::vector<PendingEvent>(65'537, {100, 1, 0, 0})), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
