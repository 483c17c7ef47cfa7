#include "shell/windows/Input.h"

#include <mmsystem.h>
#include <xinput.h>

#include "shell/windows/ConfigurationFile.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "tools/windows/Commands.h"

namespace qira::shell {

namespace {

std::uint16_t padWordIn(AppState& app, ControllerSnapshot& controllers, const PadBindings& bindings) {
    return computePadWord(app.keyStates, controllers, bindings, app.settings.hotkeys);
}

// Switches the cheat feature on: a menu bar with the Cheats menu, then
// Zorv.ini. Either failing leaves the feature off and the watch restarted.
void switchCheatsOn(AppState& app, std::uint16_t word) {
    auto restartWatch = [&app, word] {
        app.settings.cheat = false;
        app.cheatsEnabled = false;
        app.cheatSequencePrevious = word;
        app.cheatSequenceProgress = 0;
    };
    app.settings.cheat = true;
    app.cheatsEnabled = true;
    HMENU withCheats = buildMainMenu(app.settings.language, true);
    if (withCheats == nullptr) {
        restartWatch();
        showStatusMessage(app, uiText(app, L"金手指啟用失敗：無法重建選單。",
                                      L"Cheats could not be enabled because the menu could not be rebuilt."));
        return;
    }
    replaceMainMenu(app, withCheats);
    const ConfigurationWriteResult written = writeConfiguration(app);
    if (written.ok) {
        MessageBeep(0);
        showStatusMessage(app, uiText(app, L"金手指功能已開啟，並已寫入 Zorv.ini。",
                                      L"Cheats are enabled and saved in Zorv.ini."));
        return;
    }
    restartWatch();
    if (HMENU withoutCheats = buildMainMenu(app.settings.language, false)) replaceMainMenu(app, withoutCheats);
    showStatusMessage(app, uiText(app, L"金手指啟用失敗，Zorv.ini 無法安全寫入：",
                                  L"Cheats were not enabled because Zorv.ini could not be written safely: ") +
                               written.message);
}

}  // namespace

bool WindowsControllerSource::readXInput(int user, std::uint16_t& buttons) {
    if (getState_ == nullptr) return false;
    XINPUT_STATE state{};
    if (getState_(static_cast<DWORD>(user), &state) != ERROR_SUCCESS) return false;
    buttons = state.Gamepad.wButtons;
    return true;
}

bool WindowsControllerSource::readJoystick(int id, std::uint32_t& buttons, std::uint32_t& pov) {
    JOYINFOEX info{};
    static_assert(sizeof info == 52);
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNPOV | JOY_RETURNBUTTONS;
    if (joyGetPosEx(static_cast<UINT>(id), &info) != JOYERR_NOERROR) return false;
    buttons = info.dwButtons;
    pov = info.dwPOV;
    return true;
}

ControllerLook::ControllerLook(AppState& app)
    : app_(app), source_(app.xinputGetState), own_(source_), active_(app.controllerLook) {
    if (active_ == nullptr) {
        active_ = &own_;
        app_.controllerLook = &own_;
        installed_ = true;
    }
}

ControllerLook::~ControllerLook() {
    if (installed_) app_.controllerLook = nullptr;
}

std::uint16_t readPadWord(AppState& app, const PadBindings& bindings) {
    ControllerLook look(app);
    return padWordIn(app, look.snapshot(), bindings);
}

std::array<std::uint16_t, 2> readPadWords(AppState& app) {
    ControllerLook look(app);
    return {padWordIn(app, look.snapshot(), app.settings.p1), padWordIn(app, look.snapshot(), app.settings.p2)};
}

void pushPadWords(AppState& app) {
    if (app.session) app.session->controllers = readPadWords(app);
}

void runHotkey(AppState& app, std::int32_t action) {
    if (action == kHotkeyFullSpeed) {
        tools::toggleFullSpeed(app);
    } else {
        tools::runHotkeyAction(app, action);
    }
}

void pollControllerHotkeys(AppState& app) {
    ControllerLook look(app);
    const std::uint32_t fire = pollControllerHotkeyEdges(look.snapshot(), app.settings.hotkeys, app.padHotkeyEdges);
    for (std::int32_t action = 0; action < kHotkeyCount; ++action) {
        if ((fire & (std::uint32_t{1} << action)) != 0) runHotkey(app, action);
    }
}

void watchCheatUnlockSequence(AppState& app) {
    ControllerLook look(app);
    const std::uint16_t word = padWordIn(app, look.snapshot(), app.settings.p1);
    const bool watching = !app.session && !app.settings.cheat;
    if (stepCheatUnlockSequence(word, watching, app.cheatSequencePrevious, app.cheatSequenceProgress)) {
        switchCheatsOn(app, word);
    }
}

}  // namespace qira::shell
