/*
 * Resets the scheduler's event list or installs one from a saved state. Installing first checks
 * the source: its size fits the target's capacity, sequences are nonzero and unique, entries are
 * ordered by time then sequence, and none lies before the current tick. If any check fails, the
 * target is left untouched.
 */
#include "machine/PendingEventList.h"

#include <algorithm>

namespace qira::session {

void resetPendingEventList(PendingEventList& list) {
    list.currentTick = 0;
    list.nextSequence = 1;
    list.sequenceExhausted = false;
    list.capacity = 65'536;
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<PendingEvent>().swap(list.entries);
}

bool installPendingEventList(PendingEventList& target, const PendingEventList& source) {
    if (source.entries.size() > target.capacity) return false;
    if (source.nextSequence == 0) return false;
    if (source.sequenceExhausted && source.nextSequence != ~0ull) return false;
    std::vector<std::uint64_t> sequences;
    sequences.reserve(source.entries.size());
    for (std::size_t i = 0; i < source.entries.size(); ++i) {
        const PendingEvent& entry = source.entries[i];
        if (entry.time < source.currentTick || entry.sequence == 0) return false;
        if (!source.sequenceExhausted && entry.sequence >= source.nextSequence) return false;
        if (i > 0) {
            const PendingEvent& before = source.entries[i - 1];
            if (entry.time < before.time || (entry.time == before.time && entry.sequence <= before.sequence)) {
                return false;
            }
        }
        sequences.push_back(entry.sequence);
    }
    // The neighbour check above compares sequences only at equal times, so entries (time 5, seq 3)
    // and (time 6, seq 3) pass it; this sort catches them.
    std::sort(sequences.begin(), sequences.end());
    if (std::adjacent_find(sequences.begin(), sequences.end()) != sequences.end()) return false;
    // The target keeps its own capacity; only tick, numbering and entries are copied.
    target.currentTick = source.currentTick;
    target.nextSequence = source.nextSequence;
    target.sequenceExhausted = source.sequenceExhausted;
    target.entries = source.entries;
    return true;
}

}  // namespace qira::session
