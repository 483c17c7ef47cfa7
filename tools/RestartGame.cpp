#include "tools/RestartGame.h"

#include "output/CaptureFrame.h"

namespace qira::tools {

void startGameFrontEnd(session::MachineSession& session, const GameFrontEnd& frontEnd,
                       const std::array<std::uint16_t, 2>& padWords) {
    shell::resetOutputDescriptor(frontEnd.outputDescriptor);
    frontEnd.cheatSearch.clear();
    for (CheatEntry& entry : frontEnd.cheats) entry.locked = 0;
    frontEnd.latchedFrameWord = 0;
    frontEnd.captureAperture = {0, 0, output::kFrameWidth, output::kFrameHeight};
    frontEnd.running = true;
    frontEnd.frameRendered = false;
    output::drawIdleFrame(frontEnd.displayFrame);
    session.controllers = padWords;
    applyLockedCheats(frontEnd.cheats, frontEnd.cheatSetting, workRamOf(&session));
}

void restartGame(session::MachineSession* session, const GameFrontEnd& frontEnd, RestartHost& host) {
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
    // Nothing is held after a restart until a key goes down again.
    frontEnd.keyStates.fill(0);
    startGameFrontEnd(*session, frontEnd, host.readPadWords());
    host.refreshMenu();
    host.showStatus(host.text(L"遊戲已重新啟動。", L"Game restarted."));
    host.runFirstFrame();
}

}  // namespace qira::tools
