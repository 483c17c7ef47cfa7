#pragma once
// One emulated frame and the picture that comes out of it.

#include "output/DisplayFrame.h"

namespace qira::shell {

struct AppState;

// Runs the session until the next displayed frame begins; false when the
// frame did not complete (the game then stops or pauses and says why).
bool runEmulatedFrame(AppState& app);
// Turns the session's picture into the display frame and feeds an active
// recording; false when no picture was produced.
bool renderCompletedFrame(AppState& app);
// Stops the active recording after a failed write and reports it.
void stopRecordingAfterFailure(AppState& app, const output::RecordingResult& failure);

}  // namespace qira::shell
