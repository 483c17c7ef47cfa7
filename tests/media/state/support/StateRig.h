#pragma once
// Running machines for the saved-state tests: the busy cartridge booted with
// its sound program, stepped frame by frame, with the picture and the
// emulated audio folded into hashes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BusyMachine.h"
#include "machine/MachineSession.h"
#include "media/state/MachineSnapshot.h"

namespace qira::test {

// Hashes of what a run produced: every completed frame and every audio
// frame taken from the ring.
struct RunHashes {
    std::uint64_t frames = 0xcbf29ce484222325ull;
    std::uint64_t audio = 0xcbf29ce484222325ull;
    bool operator==(const RunHashes&) const = default;
};

// Steps one frame (until the display-start count changes); calls
// `atBoundary` after every instruction when given. False on a session fault
// or when the frame does not end within 250,000 instructions.
bool runFrame(session::MachineSession& session, RunHashes* hashes = nullptr,
              const std::function<void()>& atBoundary = {});

// Capture, encode, decode: the decoded snapshot, or null (with the codes
// reported as a test failure).
state::MachineSnapshotPointer roundTrip(const session::MachineSession& session, std::vector<std::uint8_t>* payload = nullptr);

// The payload of a fresh capture (empty when capture or encoding fails).
std::vector<std::uint8_t> capturePayload(const session::MachineSession& session);

// Where each of the eleven sections of this snapshot's payload starts, and
// (last) where the payload ends.
std::array<std::size_t, 12> sectionOffsets(const state::MachineSnapshot& snapshot);

}  // namespace qira::test
