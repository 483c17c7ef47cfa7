#pragma once
// The hotkey actions and the menu commands, as the main window calls them.

#include <cstdint>
#include <string>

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
// Stops an open recording without a status message; false with the message
// when it could not be finalised.
bool stopRecordingQuietly(AppState& app, std::wstring& message);
bool recordingOpen(const AppState& app);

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
