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
// The session's picture into the display frame, with its feature word and
// visible rectangle; false when the snapshot failed (the game then stops
// and says why). No recording is fed and no status is shown.
bool snapshotDisplayFrame(AppState& app);
// Drains the session's sound to an active recording and to the output (or
// the full-speed collection).
void handOffFrameAudio(AppState& app);
// Stops the active recording after a failed write and reports it.
void stopRecordingAfterFailure(AppState& app, const output::RecordingResult& failure);

}  // namespace qira::shell
