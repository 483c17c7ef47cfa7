#include "tools/RestartGame.h"

namespace qira::tools {

void restartGame(session::MachineSession* session, RestartHost& host) {
    if (session == nullptr) return;
    std::wstring error;
    if (!host.saveCartridgeNow(error)) {
        host.showStatus(host.text(L"重新啟動已取消：卡帶存檔尚未安全寫入：",
                                  L"Restart cancelled: the cartridge save is not safely written: ") +
                        error);
        return;
    }
    const std::wstring recordingNote = host.endRecording();
    host.leaveFullSpeed();

    session::StepResult reset;
    session::coldReset68000(reset, *session);
    if (reset.sessionFault != 0) {
        host.stopRunning();
        host.showStatus(host.text(L"遊戲無法安全重新啟動。", L"The game could not be restarted safely.") +
                        recordingNote);
        return;
    }
    host.resetFrontEnd();
    host.showStatus(host.text(L"遊戲已重新啟動。", L"Game restarted.") + recordingNote);
    host.runFirstFrame();
}

}  // namespace qira::tools
