#pragma once
// The scheduler's list of timed entries. It holds the master tick itself.
// Nothing in the running machine adds entries; saved states carry the list
// and installing one validates it.

#include <cstdint>
#include <vector>

namespace qira::session {

struct PendingEvent {
    std::uint64_t time = 0;
    std::uint64_t sequence = 0;
    std::uint32_t kind = 0;
    std::uint64_t value = 0;
};

struct PendingEventList {
    std::uint64_t currentTick = 0;  // the master tick
    std::uint64_t nextSequence = 1;
    bool sequenceExhausted = false;
    std::uint32_t capacity = 65'536;
    std::vector<PendingEvent> entries;
};

// Back to the state after reset: tick 0, sequence 1, entries released.
void resetPendingEventList(PendingEventList& list);

// Validates `source` against the target's capacity and, when it is
// consistent, makes the target take its tick, numbering and entries.
bool installPendingEventList(PendingEventList& target, const PendingEventList& source);

}  // namespace qira::session
