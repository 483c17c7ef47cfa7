#include "shell/windows/LoadRom.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "media/windows/WindowsMedia.h"
#include "shell/LoadRomFlow.h"
#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/FrameDriver.h"
#include "shell/windows/FrameTick.h"
#include "shell/windows/Input.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "shell/windows/WideText.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

// Load ROM's view of the application and of Windows.
class WindowsLoadRomHost final : public LoadRomHost {
public:
    explicit WindowsLoadRomHost(AppState& app) : app_(app) {}

    std::optional<std::wstring> chooseRomFile(const std::wstring& initialFolder) override {
        std::vector<wchar_t> name(32'768, L'\0');
        const bool chinese = app_.settings.language == kLanguageTraditionalChinese;
        static const wchar_t kFiltersChinese[] =
            L"Super A'Can 卡帶 ROM (*.bin;*.zip)\0*.bin;*.zip\0原始卡帶映像 (*.bin)\0*.bin\0ZIP 容器 (*.zip)\0*.zip\0";
        static const wchar_t kFilters[] =
            L"Super A'Can ROM (*.bin;*.zip)\0*.bin;*.zip\0Raw cartridge image (*.bin)\0*.bin\0ZIP container (*.zip)\0*.zip\0";
        const std::wstring title = uiText(app_, L"載入 Super A'Can 卡帶 ROM", L"Load Super A'Can ROM");
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof(OPENFILENAMEW);
        dialog.hwndOwner = app_.mainWindow;
        dialog.lpstrFilter = chinese ? kFiltersChinese : kFilters;
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        dialog.lpstrInitialDir = initialFolder.c_str();
        dialog.lpstrTitle = title.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        ++app_.modalDepth;
        const BOOL chosen = GetOpenFileNameW(&dialog);
        --app_.modalDepth;
        if (!chosen) return std::nullopt;
        return std::wstring(name.data());
    }

    bool isDirectory(const std::wstring& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    state::BiosSet loadBios() override { return state::loadBiosSet(app_.paths.biosFolder); }
    state::CartridgeImage loadRawCartridge(const std::wstring& path) override { return state::loadRawCartridge(path); }
    state::CartridgeImage loadZipCartridge(const std::wstring& path) override { return state::loadZipCartridge(path); }

    bool readCheatFile(const std::wstring& path) override {
        state::WindowsMediaFileHost files;
        cheatFile = tools::readCheatFile(files, path);
        return cheatFile.ok;
    }

    bool saveRunningCartridge(std::wstring& error) override {
        return state::saveCartridgeSram(app_.sramClient, app_.session.get(), app_.gameId, app_.paths.exeFolder, true,
                                        error);
    }
    SramLoadResult readCartridgeSave(const std::wstring& gameId) override {
        state::WindowsMediaFileHost files;
        return shell::readCartridgeSave(files, app_.paths.exeFolder, gameId);
    }
    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        return uiText(app_, traditionalChinese, english);
    }

    tools::CheatFileLoadResult cheatFile;  // empty and fine while cheats are off

private:
    AppState& app_;
};

UINT iconOf(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Warning: return MB_ICONWARNING;
        case BoxIcon::Error: return MB_ICONERROR;
        case BoxIcon::Information: break;
    }
    return MB_ICONINFORMATION;
}

void showBox(AppState& app, const std::wstring& text, const std::wstring& caption, UINT icon) {
    ++app.modalDepth;
    MessageBoxW(app.mainWindow, text.c_str(), caption.c_str(), MB_OK | icon);
    --app.modalDepth;
}

// The prepared game replaces the running one: the recording ended, normal
// speed, the new session with its identity and cheats, the last ROM folder
// saved, and its first frame shown with the frame clock anchored on it.
void commitGame(AppState& app, LoadRomHost& host, PreparedGame& game, tools::CheatFileLoadResult cheatFile) {
    // The recording ends with the game it showed and the title loses its
    // mark at once; only a recording that could not be finished is told.
    tools::stopRecordingWarningWhenUnsaved(app);
    tools::reopenSoundAtNormalSpeed(app);

    app.session.reset(game.session.release());
    app.gameId = game.gameId;
    std::copy(game.romDigest.begin(), game.romDigest.end(), app.romDigest.begin());
    app.cheatFileState = tools::cheatFileStateAfterLoad(cheatFile);
    app.cheats = cheatFile.ok ? std::move(cheatFile.entries) : std::vector<tools::CheatEntry>{};
    app.cheatFilePath = game.cheatFilePath;
    app.gameDisplayName = game.gameDisplayName;
    app.sramClient.sramCheckTime = state::tickCount64() + 250;
    tools::startGameFrontEnd(*app.session, tools::gameFrontEnd(app), readPadWords(app));
    refreshMenuState(app);

    app.settings.lastRomDirectory = toUtf16(game.romFolder);
    showStatusMessage(app, finalStatusLine(host, game, writeConfiguration(app).ok));

    if (runEmulatedFrame(app)) renderCompletedFrame(app);
    if (!presentCurrentFrame(app, true) && app.mainWindow != nullptr) InvalidateRect(app.mainWindow, nullptr, FALSE);
    anchorFrameClock(app);
}

}  // namespace

void loadRomCommand(AppState& app) {
    app.clock.clockAnchored = false;
    app.audioOutput.pause();
    // The sound comes back and the clock restarts on every way out.
    struct Resume {
        AppState& app;
        ~Resume() {
            app.audioOutput.resume();
            anchorFrameClock(app);
        }
    } resume{app};

    WindowsLoadRomHost host(app);
    LoadRomSettings settings;
    settings.cheat = app.settings.cheat;
    settings.lastRomDirectory = toWide(app.settings.lastRomDirectory);
    settings.exeFolder = app.paths.exeFolder;
    settings.saveFolder = app.paths.saveFolder;
    settings.biosFolder = app.paths.biosFolder;
    LoadRomOutcome outcome = prepareRomLoad(host, settings);
    switch (outcome.kind) {
        case LoadRomOutcome::Kind::Cancelled: return;
        case LoadRomOutcome::Kind::Failed:
            showStatusMessage(app, outcome.failure.statusLine);
            showBox(app, outcome.failure.boxText, outcome.failure.caption, iconOf(outcome.failure.icon));
            return;
        case LoadRomOutcome::Kind::Ready: commitGame(app, host, outcome.game, std::move(host.cheatFile)); return;
    }
}

}  // namespace qira::shell
