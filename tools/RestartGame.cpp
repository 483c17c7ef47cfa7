#include "tools/RestartGame.h"

#include "output/CaptureFrame.h"

namespace qira::tools {

namespace {

// After the cold reset: nothing held, nothing smoothed, no search, every
// cheat unlocked, the whole picture visible and the idle picture shown until
// the first frame; the pads and the menu brought up to date.
void startFrontEndAgain(session::MachineSession& session, const RestartFrontEnd& frontEnd, RestartHost& host) {
    frontEnd.keyStates.fill(0);
    shell::resetOutputDescriptor(frontEnd.outputDescriptor);
    frontEnd.cheatSearch.clear();
    for (CheatEntry& entry : frontEnd.cheats) entry.locked = 0;
    frontEnd.latchedFrameWord = 0;
    frontEnd.captureAperture = {0, 0, output::kFrameWidth, output::kFrameHeight};
    frontEnd.running = true;
    frontEnd.frameRendered = false;
    output::drawIdleFrame(frontEnd.displayFrame);
    session.controllers = host.readPadWords();
    // Every cheat is unlocked, so this writes nothing: a restart starts the
    // game as the cartridge does.
    applyLockedCheats(frontEnd.cheats, frontEnd.cheatSetting, workRamOf(&session));
    host.refreshMenu();
}

}  // namespace

void restartGame(session::MachineSession* session, const RestartFrontEnd& frontEnd, RestartHost& host) {
    if (session == nullptr) return;
    std::wstring error;
    if (!host.saveCartridgeNow(error)) {
        host.showStatus(host.text(L"重新啟動已取消：卡帶存檔尚未安全寫入：",
                                  L"Restart cancelled: the cartridge save is not safely written: ") +
                        error);
        return;
    }
    host.stopRecordingWarningWhenUnsaved();
    host.returnToNormalSpeed();

    session::StepResult reset;
    session::coldReset68000(reset, *session);
    if (reset.sessionFault != 0) {
        frontEnd.running = false;
        host.showStatus(host.text(L"遊戲無法安全重新啟動。", L"The game could not be restarted safely."));
        return;
    }
    startFrontEndAgain(*session, frontEnd, host);
    host.showStatus(host.text(L"遊戲已重新啟動。", L"Game restarted."));
    host.runFirstFrame();
}

}  // namespace qira::tools
