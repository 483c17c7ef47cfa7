#pragma once
// The transactional restore with its apply step replaceable: the seam
// through which the tests make applying fail part-way, to see the rollback
// and its failure. Everything else calls restoreSnapshot.

#include <cstdint>

#include "media/state/MachineSnapshot.h"

namespace qira::state::detail {

using ApplySnapshotFunction = bool (*)(session::MachineSession& session, const MachineSnapshot& snapshot);

std::uint8_t restoreSnapshotApplyingWith(session::MachineSession& session, const MachineSnapshot& snapshot,
                                         ApplySnapshotFunction apply);

}  // namespace qira::state::detail
