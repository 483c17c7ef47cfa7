// The menu commands of the main window and its timer: restart, the
// save-state slot, the interface language, the cartridge-save retry and the
// operation message.

#include <windows.h>

#include <string>

#include "media/state/windows/WindowsState.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/FrameDriver.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "output/CaptureFrame.h"
#include "shell/windows/StartupSteps.h"
#include "tools/windows/Commands.h"

namespace qira::tools {

namespace {

// The confirmation of each interface language, in that language.
constexpr const wchar_t* kLanguageConfirmations[shell::kLanguageCount] = {
    L"介面已切換為繁體中文。",
    L"The interface language is now English.",
    L"インターフェイス言語を日本語に変更しました。",
    L"La langue de l'interface est maintenant le français.",
    L"El idioma de la interfaz ahora es español.",
    L"界面已切换为简体中文。",
};

void recordingNotSavedBox(AppState& app, const std::wstring& message) {
    ++app.modalDepth;
    MessageBoxW(app.mainWindow, message.c_str(), shell::uiText(app, L"Zorv - 錄影未儲存", L"Zorv - Recording not saved"),
                MB_OK | MB_ICONWARNING);
    --app.modalDepth;
}

}  // namespace

void restartGame(AppState& app) {
    if (!app.session) return;
    std::wstring error;
    if (!state::saveCartridgeSram(app.sramClient, app.session.get(), app.gameId, app.paths.exeFolder, true, error)) {
        shell::showStatusMessage(app, shell::uiText(app, L"重新啟動已取消：卡帶存檔尚未安全寫入：",
                                                    L"Restart cancelled: the cartridge save is not safely written: ") +
                                          error);
        return;
    }
    // The recording ends with the run it showed; a failed finish is told
    // the way Load ROM tells it, a finished one by where it went.
    std::wstring recordingNote;
    if (recordingOpen(app)) {
        const output::RecordingResult stopped = stopRecordingForGameChange(app);
        if (!stopped.ok) {
            recordingNotSavedBox(app, stopped.message);
        } else {
            recordingNote = L"\n" + recordingSavedText(app, stopped.path);
        }
    }

    app.fullSpeed = false;
    app.clock.nextFullSpeedPresent = 0;
    rearmAudioAfterSpeedChange(app);

    session::StepResult reset;
    session::coldReset68000(reset, *app.session);
    if (reset.sessionFault != 0) {
        app.running = false;
        shell::showStatusMessage(app, shell::uiText(app, L"遊戲無法安全重新啟動。", L"The game could not be restarted safely.") +
                                          recordingNote);
        return;
    }

    app.keyStates.fill(0);
    shell::resetOutputDescriptor(app.outputDescriptor);
    app.cheatSearch.clear();
    for (CheatEntry& entry : app.cheats) entry.locked = 0;
    app.latchedFrameWord = 0;
    app.captureAperture = {0, 0, 320, 240};
    app.running = true;
    app.frameRendered = false;
    output::drawIdleFrame(app.displayFrame);
    shell::pushPadWords(app);
    applyLockedCheats(app.cheats, app.settings.cheat, workRamOf(app.session.get()));
    shell::refreshMenuState(app);
    shell::showStatusMessage(app, shell::uiText(app, L"遊戲已重新啟動。", L"Game restarted.") + recordingNote);
    if (shell::runEmulatedFrame(app)) shell::renderCompletedFrame(app);
    if (!shell::presentCurrentFrame(app, true) && app.mainWindow != nullptr) {
        InvalidateRect(app.mainWindow, nullptr, FALSE);
    }
    shell::anchorFrameClock(app);
}

void cycleSaveStateSlot(AppState& app) {
    app.saveStateSlot = static_cast<std::uint8_t>((app.saveStateSlot + 1) % 10);
    showOperationMessage(app, std::wstring(shell::uiText(app, L"即時存檔槽位：", L"Save-state slot: ")) +
                                  static_cast<wchar_t>(L'0' + app.saveStateSlot));
}

void showOperationMessage(AppState& app, std::wstring text) {
    if (app.settings.hideOperationMessages) return;
    shell::showStatusMessage(app, std::move(text));
}

void switchLanguage(AppState& app, std::int32_t language) {
    if (language < 0 || language >= shell::kLanguageCount || language == app.settings.language) return;
    app.settings.language = language;
    SetThreadUILanguage(shell::uiLanguageIdentifier(language));
    HMENU menu = shell::buildMainMenu(language, app.settings.cheat);
    if (menu == nullptr) {
        shell::showStatusMessage(app, shell::uiText(app, L"語言已切換，但選單無法完整重建。",
                                                    L"Language changed, but the menu could not be rebuilt."));
        return;
    }
    HMENU previous = app.menu;
    app.menu = menu;
    shell::refreshMenuState(app);
    if (app.mainWindow != nullptr && !app.settings.fullscreen) {
        SetMenu(app.mainWindow, menu);
        DrawMenuBar(app.mainWindow);
    }
    if (previous != nullptr) DestroyMenu(previous);

    const shell::ConfigurationWriteResult written = shell::writeConfiguration(app);
    if (written.ok) {
        shell::showStatusMessage(app, kLanguageConfirmations[language]);
    } else {
        shell::showStatusMessage(app, shell::uiText(app, L"語言已切換，但設定無法儲存：",
                                                    L"Language changed, but the setting could not be saved: ") +
                                          written.message);
    }
    if (app.mainWindow != nullptr) InvalidateRect(app.mainWindow, nullptr, FALSE);
}

void retryCartridgeSave(AppState& app) {
    std::wstring error;
    if (!state::saveCartridgeSram(app.sramClient, app.session.get(), app.gameId, app.paths.exeFolder, false, error)) {
        shell::showStatusMessage(app, shell::uiText(app, L"卡帶存檔暫時無法寫入；資料仍保留在記憶體中：",
                                                    L"Cartridge save could not be written yet; data remains in "
                                                    L"memory: ") +
                                          error);
    }
}

}  // namespace qira::tools
