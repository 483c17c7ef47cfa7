// The menu commands of the main window and its timer: restart, the
// save-state slot, the interface language, the cartridge-save retry and the
// operation message.

#include <windows.h>

#include <array>
#include <string>

#include "media/state/windows/WindowsState.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/FrameDriver.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "shell/windows/StartupSteps.h"
#include "tools/LanguageSwitch.h"
#include "tools/RestartGame.h"
#include "tools/windows/Commands.h"

namespace qira::tools {

namespace {

// Restart's view of the application.
class AppRestartHost final : public RestartHost {
public:
    explicit AppRestartHost(AppState& app) : app_(app) {}

    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        return shell::uiText(app_, traditionalChinese, english);
    }
    void showStatus(std::wstring text) override { shell::showStatusMessage(app_, std::move(text)); }
    bool saveCartridgeNow(std::wstring& error) override {
        return state::saveCartridgeSram(app_.sramClient, app_.session.get(), app_.gameId, app_.paths.exeFolder, true,
                                        error);
    }
    void stopRecordingWarningWhenUnsaved() override { tools::stopRecordingWarningWhenUnsaved(app_); }
    void returnToNormalSpeed() override { reopenSoundAtNormalSpeed(app_); }
    std::array<std::uint16_t, 2> readPadWords() override { return shell::readPadWords(app_); }
    void refreshMenu() override { shell::refreshMenuState(app_); }
    void runFirstFrame() override {
        if (shell::runEmulatedFrame(app_)) shell::renderCompletedFrame(app_);
        if (!shell::presentCurrentFrame(app_, true) && app_.mainWindow != nullptr) {
            InvalidateRect(app_.mainWindow, nullptr, FALSE);
        }
        shell::anchorFrameClock(app_);
    }

private:
    AppState& app_;
};

// The language switch's view of the application.
class AppLanguageSwitchHost final : public LanguageSwitchHost {
public:
    explicit AppLanguageSwitchHost(AppState& app) : app_(app) {}

    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        return shell::uiText(app_, traditionalChinese, english);
    }
    void showStatus(std::wstring text) override { shell::showStatusMessage(app_, std::move(text)); }
    void setThreadLanguage(std::int32_t language) override {
        SetThreadUILanguage(shell::uiLanguageIdentifier(language));
    }
    bool rebuildMenu() override {
        HMENU menu = shell::buildMainMenu(app_.settings.language, app_.settings.cheat);
        if (menu == nullptr) return false;
        HMENU previous = app_.menu;
        app_.menu = menu;
        shell::refreshMenuState(app_);
        if (app_.mainWindow != nullptr && !app_.settings.fullscreen) {
            SetMenu(app_.mainWindow, menu);
            DrawMenuBar(app_.mainWindow);
        }
        if (previous != nullptr) DestroyMenu(previous);
        return true;
    }
    bool writeConfiguration(std::wstring& message) override {
        shell::ConfigurationWriteResult written = shell::writeConfiguration(app_);
        message = std::move(written.message);
        return written.ok;
    }
    void invalidateWindow() override {
        if (app_.mainWindow != nullptr) InvalidateRect(app_.mainWindow, nullptr, FALSE);
    }

private:
    AppState& app_;
};

}  // namespace

GameFrontEnd gameFrontEnd(AppState& app) {
    return {app.keyStates,       app.outputDescriptor, app.cheatSearch,   app.cheats,        app.settings.cheat,
            app.latchedFrameWord, app.captureAperture, app.running,       app.frameRendered, app.displayFrame};
}

void restartGame(AppState& app) {
    AppRestartHost host(app);
    restartGame(app.session.get(), gameFrontEnd(app), host);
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
    AppLanguageSwitchHost host(app);
    switchLanguage(app.settings.language, language, host);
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
