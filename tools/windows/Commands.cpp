#include "tools/windows/Commands.h"

#include "shell/windows/AppState.h"
#include "shell/windows/Layout.h"

namespace qira::tools {

void runHotkeyAction(AppState& app, std::int32_t action) { (void)app, (void)action; }
void toggleFullSpeed(AppState& app) { (void)app; }
bool collectSaveStateResult(AppState& app, bool wait) {
    (void)app, (void)wait;
    return true;
}
void updateFpsOverlay(AppState& app) { (void)app; }
bool stopRecordingQuietly(AppState& app, std::wstring& message) {
    (void)app, (void)message;
    return true;
}
bool recordingOpen(const AppState& app) {
    return (app.mp4Recorder && app.mp4Recorder->isOpen()) || (app.aviRecorder && app.aviRecorder->isOpen());
}

void restartGame(AppState& app) { (void)app; }
void cycleSaveStateSlot(AppState& app) {
    app.saveStateSlot = static_cast<std::uint8_t>((app.saveStateSlot + 1) % 10);
    showOperationMessage(app, std::wstring(shell::uiText(app, L"即時存檔槽位：", L"Save-state slot: ")) +
                                  static_cast<wchar_t>(L'0' + app.saveStateSlot));
}
void showOperationMessage(AppState& app, std::wstring text) {
    if (app.settings.hideOperationMessages) return;
    shell::showStatusMessage(app, std::move(text));
}
void rearmAudioAfterSpeedChange(AppState& app) { (void)app; }
void runInputSettingsDialog(AppState& app, int player) { (void)app, (void)player; }
void runHotkeySettingsDialog(AppState& app) { (void)app; }
void runAboutDialog(AppState& app) { (void)app; }
void switchLanguage(AppState& app, std::int32_t language) { (void)app, (void)language; }
void retryCartridgeSave(AppState& app) { (void)app; }

}  // namespace qira::tools
