/*
 * Places sound-clock edges on the master-tick line. The count of edges up to a tick splits the
 * tick into whole seconds and a remainder. An edge's tick comes from a 128-bit ceiling division.
 * nextSoundEdgeAfter also seeds the phase that advanceSoundEdge then steps from.
 */
#include "machine/SoundClock.h"

#include "machine/MasterClock.h"

namespace qira::session {

namespace {

// floor(tick x S / F) without overflow.
std::uint64_t edgeIndexAtOrBefore(std::uint64_t tick) {
    return (tick / kMasterTicksPerSecond) * kSoundClockHz +
           ((tick % kMasterTicksPerSecond) * kSoundClockHz) / kMasterTicksPerSecond;
}

SoundEdge edgeTick(std::uint64_t index) {
    using u128 = unsigned __int128;
    const u128 tick = (static_cast<u128>(index) * kMasterTicksPerSecond + kSoundClockHz - 1) / kSoundClockHz;
    if (tick > ~0ull) return {};
    return {static_cast<std::uint64_t>(tick), 0, true};
}

}  // namespace

SoundEdge soundEdgeAtOrBefore(std::uint64_t tick) { return edgeTick(edgeIndexAtOrBefore(tick)); }

SoundEdge nextSoundEdgeAfter(std::uint64_t tick) {
    const std::uint64_t index = edgeIndexAtOrBefore(tick) + 1;
    SoundEdge edge = edgeTick(index);
    if (!edge.valid) return edge;
    // Edge k gets phase (6k − 1) mod the modulus. Adding modulus − 1 instead of subtracting 1
    // keeps the unsigned sum from wrapping; for k = 1 the phase is 5, so the next gap is 24.
    edge.phase = static_cast<std::uint32_t>((6 * (index % kSoundPhaseModulus) + kSoundPhaseModulus - 1) %
                                            kSoundPhaseModulus);
    return edge;
}

}  // namespace qira::session
