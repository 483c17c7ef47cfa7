#pragma once
// The scheduler's part of a machine snapshot: the session's sound-processor
// bookkeeping, controller words, line requests and two flags.

#include <array>
#include <cstdint>
#include <optional>

namespace qira::state {

struct SavedLineRequest {
    std::uint64_t sequence = 0;
    std::uint8_t line = 0;
    bool operator==(const SavedLineRequest&) const = default;
};

struct SchedulerState {
    std::uint64_t cpuCycles = 0;       // equals the 68000 record's cycle clock
    std::uint64_t soundCpuCycles = 0;  // equals the 65C02 record's cycle count
    std::optional<std::uint64_t> nextSoundEdge;
    std::optional<std::uint64_t> firstSoundCpuEdge;  // present exactly when soundCpuCycles != 0
    std::optional<std::uint64_t> lastSoundCpuEdge;   // present exactly when firstSoundCpuEdge is
    std::uint64_t runLineEdgeMark = 0;
    std::uint64_t nmiRequestsServed = 0;
    std::array<std::uint16_t, 2> controllerWords{0xFFFF, 0xFFFF};  // player 1, player 2
    std::array<std::optional<SavedLineRequest>, 2> lineRequests;   // present = armed
    std::uint64_t nextLineRequestSequence = 0;
    bool soundClockRunning = false;
    bool videoOutputInvalid = false;
    bool operator==(const SchedulerState&) const = default;
};

// The five rules a scheduler record must meet on its own: the sound-CPU edge
// marks present together and exactly when the 65C02 has run, in order, the
// next edge only while the clock runs and after the last edge, and armed line
// requests numbered 1 to the next sequence number, never twice.
bool checkSchedulerRules(const SchedulerState& state);

}  // namespace qira::state
