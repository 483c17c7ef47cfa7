#pragma once
// The hotkey actions and the menu commands, as the main window calls them.

#include <cstdint>
#include <string>

#include "output/DisplayFrame.h"
#include "tools/RestartGame.h"

namespace qira::shell {
struct AppState;
}

namespace qira::tools {

using shell::AppState;

// Hotkey actions.
void runHotkeyAction(AppState& app, std::int32_t action);
void toggleFullSpeed(AppState& app);
// Collects a finished save-state write (waiting for it when asked); false
// when that write failed (the failure is in the status text).
bool collectSaveStateResult(AppState& app, bool wait);
void updateFpsOverlay(AppState& app);
// Stops the active recording without a status message and without touching
// the window title; the stop's result.
output::RecordingResult stopRecordingQuietly(AppState& app);
// Stops the active recording without a status message and takes "[REC]"
// out of the window title at once; the stop's result.
output::RecordingResult stopRecordingForGameChange(AppState& app);
// A restart or Load ROM: a recording in progress is stopped as above, and
// one that could not be finished is shown in a "Recording not saved" box.
void stopRecordingWarningWhenUnsaved(AppState& app);
bool recordingOpen(const AppState& app);
// The window title with or without the recording mark.
void showRecordingInTitle(AppState& app, bool recording);
// Sound and pacing back in step after a state load.
void rearmAudioAfterLoad(AppState& app);
// Normal speed with the sound closed and opened again (restart, Load ROM).
void reopenSoundAtNormalSpeed(AppState& app);
// The PNG screenshot of the current picture.
void takeScreenshot(AppState& app);

// The application's front end around its game (Load ROM and restart).
GameFrontEnd gameFrontEnd(AppState& app);

// Menu commands.
void restartGame(AppState& app);
void cycleSaveStateSlot(AppState& app);
void showOperationMessage(AppState& app, std::wstring text);
void rearmAudioAfterSpeedChange(AppState& app);
void runInputSettingsDialog(AppState& app, int player);
void runHotkeySettingsDialog(AppState& app);
void runCheatManagerDialog(AppState& app);
void runAboutDialog(AppState& app);
void switchLanguage(AppState& app, std::int32_t language);
void retryCartridgeSave(AppState& app);
void lockAllCheats(AppState& app);
void togglePerformanceDiagnostic(AppState& app);

}  // namespace qira::tools
