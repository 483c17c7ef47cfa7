#pragma once
// The 4,474,431 Hz sound clock in master ticks: edge k falls at
// ceil(k x 107,386,350 / 4,474,431). Since 107,386,350 = 24 x 4,474,431 + 6,
// consecutive edges are 24 or 25 ticks apart, and a phase accumulator walks
// from one edge to the next without division.

#include <cstdint>

namespace qira::session {

inline constexpr std::uint32_t kSoundPhaseModulus = 4'474'431;
inline constexpr std::uint32_t kSoundPhaseWrap = 4'474'425;  // phase at which the next gap is 25

struct SoundEdge {
    std::uint64_t tick = 0;
    std::uint32_t phase = 0;
    bool valid = false;
};

// The latest edge at or before `tick` (phase not filled).
SoundEdge soundEdgeAtOrBefore(std::uint64_t tick);
// The first edge after `tick`, with the phase that walks on from it.
SoundEdge nextSoundEdgeAfter(std::uint64_t tick);

// Moves `edge` to the next edge by the phase rule; false when it would pass
// the 64-bit range.
inline bool advanceSoundEdge(std::uint64_t& tick, std::uint32_t& phase) {
    const std::uint64_t gap = phase < kSoundPhaseWrap ? 24 : 25;
    if (tick > ~0ull - gap) return false;
    tick += gap;
    if (gap == 24) {
        phase += 6;
    } else {
        phase -= kSoundPhaseWrap;
    }
    return true;
}

}  // namespace qira::session
