#pragma once
// The whole state of one running console between two 68000 instructions,
// and the four operations on it: capture (proved restorable before it is
// handed out), validation against a live session without touching it,
// transactional restore (validate, back up, apply, roll back) and apply.

#include <cstdint>
#include <memory>

#include "machine/MachineSession.h"
#include "media/state/SchedulerState.h"

namespace qira::state {

struct MachineSnapshot {
    // Members in the order of the payload's sections. Destroying the
    // snapshot releases the pending-event entries, the audio samples, the
    // video record and the bus record, in that order (reverse member order).
    std::unique_ptr<hardware::SystemBusSnapshot> bus;
    std::unique_ptr<hardware::VideoOutputSnapshot> video;
    hardware::Um6619State um6619{};
    hardware::AudioStreamState audio{};
    hardware::SoundBusState soundBus{};
    cpu::W65C02State soundCpu{};
    session::PendingEventList events{};
    hardware::VideoTimingState videoTiming{};
    cpu::M68000State cpu{};
    std::uint8_t interruptMask = 0;
    SchedulerState scheduler{};
    std::uint16_t version = 1;
};

using MachineSnapshotPointer = std::unique_ptr<MachineSnapshot>;

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Result codes of captureSnapshot.
enum CaptureCode : std::uint8_t {
    kCaptured = 0,
    kCaptureNotRunning = 1,
    kCaptureUnavailable = 2,  // memory, no audio buffer, or the 65C02 between states
    kCaptureInvalid = 3,      // the capture failed validateSnapshot
};

// Result codes of restoreSnapshot (2 and 3 also come from the backup capture).
enum RestoreCode : std::uint8_t {
    kRestored = 0,
    kRestoreNotRunning = 1,
    kRestoreInvalid = 3,
    kRestoreRolledBack = 4,  // applying failed; the backup was applied again
    // Applying failed and applying the backup failed too: the session is
    // stopped with session fault 13, and the game must be reported as
    // stopped.
    kRestoreRollbackFailed = 5,
};

// Every member to its default: no records, controller words released, the
// 65C02 at a boundary and valid, the timing generator not started.
void initMachineSnapshot(MachineSnapshot& snapshot);
// The single-owner reset: takes the snapshot out of source, installs it and
// destroys the one it replaced.
void replaceSnapshot(MachineSnapshotPointer& owner, MachineSnapshotPointer& source);
// A zero-filled video record with both rectangles the whole picture.
bool newVideoOutputSnapshot(std::unique_ptr<hardware::VideoOutputSnapshot>& out);
// A zero-filled bus record: UMC6650 index 0x7F, versions 1.
bool newSystemBusSnapshot(std::unique_ptr<hardware::SystemBusSnapshot>& out);

// On code 0 the snapshot holds the capture; otherwise it is left as it was.
std::uint8_t captureSnapshot(const session::MachineSession& session, MachineSnapshot& snapshot);
bool validateSnapshot(const session::MachineSession& session, const MachineSnapshot& snapshot);
// The rules that need no live session (shared with the payload coders).
bool checkSnapshotConsistency(const MachineSnapshot& snapshot);

// Leaves the snapshot unchanged.
std::uint8_t restoreSnapshot(session::MachineSession& session, const MachineSnapshot& snapshot);
// Writes the snapshot into the live chips in a fixed order; false may leave
// the session partly written (restoreSnapshot then applies its backup).
bool applySnapshot(session::MachineSession& session, const MachineSnapshot& snapshot);

}  // namespace qira::state
