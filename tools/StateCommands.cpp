#include "tools/StateCommands.h"

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "media/state/RuntimeStatePayload.h"

namespace qira::tools {

namespace {

// Each byte of a narrow exception text becomes one UTF-16 unit.
std::wstring widenBytes(const char* text) {
    std::wstring out;
    for (const unsigned char c : std::string_view(text != nullptr ? text : "")) out.push_back(static_cast<wchar_t>(c));
    return out;
}

// Load state up to the restore; false when it failed (already reported).
// On success `path` is the file that was read.
bool restoreFromSlot(const StateCommandTarget& target, StateCommandHost& host, std::wstring& path) {
    const std::wstring failedUnchanged =
        host.text(L"讀取即時存檔失敗；執行中的遊戲未變更：", L"Load state failed; the running game is unchanged: ");
    state::SavePathResult slotted = host.runtimeStatePath(target.slot, false);
    if (slotted.status != state::kStateFileOk) {
        host.showStatus(failedUnchanged + slotted.message);
        return false;
    }
    path = std::move(slotted.path);
    if (target.slot == 0) {
        const state::PathKind slottedKind = host.probePath(path);
        if (slottedKind == state::PathKind::Absent) {
            state::SavePathResult legacy = host.runtimeStatePath(0, true);
            if (legacy.status == state::kStateFileOk &&
                readsLegacyStateFile(0, slottedKind, host.probePath(legacy.path))) {
                path = std::move(legacy.path);
            }
        }
    }

    state::RuntimeStateBytes payload = host.readRuntimeStateFile(path);
    if (!payload.hasBytes || payload.code != 0) {
        host.showStatus(failedUnchanged + payload.message);
        return false;
    }
    const std::wstring notRestorable =
        host.text(L"讀取即時存檔失敗：檔案不是此版本可安全恢復的完整狀態；執行中的遊戲未變更。",
                  L"Load state failed: this build cannot safely restore the complete state; the running game is "
                  L"unchanged.");
    const state::DecodedRuntimeState decoded =
        state::decodeRuntimeStatePayload(payload.bytes.data(), payload.bytes.size());
    payload.bytes = {};
    if (!decoded.snapshot || decoded.code != 0 || !state::validateSnapshot(*target.session, *decoded.snapshot)) {
        host.showStatus(notRestorable);
        return false;
    }
    const std::uint8_t restored = host.restore(*target.session, *decoded.snapshot);
    if (restored == state::kRestoreRollbackFailed) {
        // The machine is neither the old game nor the saved one any more.
        host.stopGame();
        host.showStatus(host.text(L"讀取即時存檔失敗，且無法回復先前狀態；遊戲已安全停止。請重新載入 ROM。",
                                  L"Load state failed and the previous state could not be put back; the game was "
                                  L"stopped safely. Load the ROM again to continue."));
        return false;
    }
    if (restored != state::kRestored) {
        host.showStatus(host.text(L"讀取即時存檔失敗：交易式恢復已回復原狀，遊戲未變更。",
                                  L"Load state failed: transactional restore rolled back; the running game is "
                                  L"unchanged."));
        return false;
    }
    return true;
}

// The front end catches up with the restored machine, then the message.
void resynchronize(const StateCommandTarget& target, StateCommandHost& host, const std::wstring& path) {
    session::MachineSession& session = *target.session;
    bool cartridgeInOrder = false;
    if (session.machineLoaded && session.bus.cartridgePresent) {
        // The restored SRAM goes to the cartridge save.
        session.bus.sramDirty = true;
        cartridgeInOrder = true;
    }
    host.scheduleCartridgeSaveCheck();
    // A recording ends with the run it showed; only a failed finish is told.
    const bool recordingLost = host.recordingActive() && !host.stopRecording().ok;
    host.rearmAudioAfterLoad();
    host.resumeFrontEnd();
    host.pushPadWords();
    host.handOffFrameAudio();
    host.anchorFrameClock();
    if (!host.snapshotVideoFrame()) return;
    host.presentFrame();

    std::wstring text = host.text(L"即時存檔已完整恢復：", L"Save state restored completely: ") + path;
    bool alwaysShown = false;
    if (!cartridgeInOrder) {
        text += host.text(L"；卡帶存檔稍後需再次確認", L"; cartridge persistence needs another check");
        alwaysShown = true;
    }
    if (recordingLost) {
        text += host.text(L"；先前錄影未能安全完成", L"; the previous recording could not be completed safely");
        alwaysShown = true;
    }
    if (alwaysShown) {
        host.showStatus(std::move(text));
    } else {
        host.showOperationMessage(std::move(text));
    }
}

}  // namespace

std::uint8_t StateCommandHost::restore(session::MachineSession& session, const state::MachineSnapshot& snapshot) {
    return state::restoreSnapshot(session, snapshot);
}

bool readsLegacyStateFile(std::uint8_t slot, state::PathKind slotted, state::PathKind legacy) {
    return slot == 0 && slotted == state::PathKind::Absent &&
           (legacy == state::PathKind::File || legacy == state::PathKind::Directory);
}

std::wstring captureFailureText(std::uint8_t code, StateCommandHost& host) {
    switch (code) {
        case state::kCaptureNotRunning:
            return host.text(L"即時存檔失敗：遊戲已停止；請重新啟動遊戲或重新載入 ROM。",
                             L"Save state failed: the game has stopped; restart it or load the ROM again.");
        case state::kCaptureUnavailable:
            return host.text(L"即時存檔失敗：目前無法擷取整機狀態（記憶體不足，或音效處理器正在處理中）；請再試一次。",
                             L"Save state failed: the machine could not be captured right now (memory is low, or "
                             L"the sound processor is between states); please try again.");
        case state::kCaptureInvalid:
            return host.text(L"即時存檔失敗：整機狀態未通過完整性檢查。",
                             L"Save state failed: the whole-machine state failed validation.");
        default:
            return host.text(L"即時存檔失敗：目前不在安全的 CPU 指令邊界。",
                             L"Save state failed: the machine is not at a safe CPU instruction boundary.");
    }
}

bool collectSaveStateResult(std::future<state::RuntimeStateSaveResult>& job, bool wait, StateCommandHost& host) {
    if (!job.valid()) return true;
    if (!wait && job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    std::future<state::RuntimeStateSaveResult> taken = std::move(job);
    state::RuntimeStateSaveResult result;
    try {
        result = taken.get();
    } catch (const std::exception&) {
        host.showStatus(host.text(L"即時存檔背景寫入失敗；先前的存檔仍保持完整。",
                                  L"The background save-state write failed; the previous save remains intact."));
        return false;
    } catch (...) {
        host.showStatus(host.text(L"即時存檔背景寫入發生非預期錯誤。",
                                  L"The background save-state write failed unexpectedly."));
        return false;
    }
    const bool stored = !result.path.empty() && result.status == state::kStateFileOk;
    try {
        if (stored) {
            host.showOperationMessage(host.text(L"即時存檔已安全儲存：", L"Save state stored safely: ") + result.path);
        } else {
            host.showStatus(host.text(L"即時存檔失敗：", L"Save state failed: ") + result.message);
        }
    } catch (const std::bad_alloc&) {
        // Too little memory to say it; the outcome stands.
    }
    return stored;
}

void saveState(const StateCommandTarget& target, std::future<state::RuntimeStateSaveResult>& job,
               state::RuntimeStateWriter& writer, StateCommandHost& host) {
    if (target.session == nullptr || !target.gameLoaded) {
        host.showStatus(host.text(L"即時存檔失敗：目前沒有執行中的遊戲。",
                                  L"Save state failed: no game is currently running."));
        return;
    }
    if (!collectSaveStateResult(job, false, host)) return;
    if (job.valid()) {
        host.showOperationMessage(host.text(L"上一個即時存檔仍在安全寫入；本次連按已忽略。",
                                            L"The previous save state is still being written safely; this repeated "
                                            L"press was ignored."));
        return;
    }
    bool submitted = false;
    try {
        auto snapshot = std::make_unique<state::MachineSnapshot>();
        state::initMachineSnapshot(*snapshot);
        const std::uint8_t captured = state::captureSnapshot(*target.session, *snapshot);
        if (captured != state::kCaptured) {
            host.showStatus(captureFailureText(captured, host));
            return;
        }
        state::RuntimeStateBytes payload = state::encodeRuntimeStatePayload(*snapshot);
        snapshot.reset();
        if (!payload.hasBytes || payload.code != 0) {
            host.showStatus(host.text(L"即時存檔失敗：整機狀態未通過完整性檢查。",
                                      L"Save state failed: the whole-machine state failed validation."));
            return;
        }
        std::future<state::RuntimeStateSaveResult> written =
            writer.submit(target.exeFolder, target.identity, std::move(payload.bytes), target.slot);
        submitted = true;
        job = std::move(written);
        host.showOperationMessage(host.text(L"即時存檔已擷取，正在背景安全寫入。",
                                            L"Save state captured; writing it safely in the background."));
    } catch (const std::bad_alloc&) {
        host.showStatus(submitted ? host.text(L"即時存檔已送往背景安全寫入，但記憶體不足，無法顯示進度。",
                                              L"The save state is being written safely in the background, but "
                                              L"memory is too low to display its progress.")
                                  : host.text(L"即時存檔失敗：記憶體不足；遊戲仍維持原狀。",
                                              L"Save state failed: not enough memory; the running game is "
                                              L"unchanged."));
    } catch (const std::exception& e) {
        host.showStatus(host.text(L"無法啟動即時存檔背景寫入：", L"Could not start the background save-state write: ") +
                        widenBytes(e.what()));
    }
}

void loadState(const StateCommandTarget& target, std::future<state::RuntimeStateSaveResult>& job,
               StateCommandHost& host) {
    if (target.session == nullptr || !target.gameLoaded) {
        host.showStatus(host.text(L"讀取即時存檔失敗：目前沒有執行中的遊戲。",
                                  L"Load state failed: no game is currently running."));
        return;
    }
    // A write still in progress is awaited, so that the slot file is whole.
    if (!collectSaveStateResult(job, true, host)) return;
    std::wstring path;
    try {
        if (!restoreFromSlot(target, host, path)) return;
    } catch (const std::bad_alloc&) {
        host.showStatus(host.text(L"讀取即時存檔失敗：記憶體不足；執行中的遊戲未變更。",
                                  L"Load state failed: not enough memory; the running game is unchanged."));
        return;
    }
    try {
        resynchronize(target, host, path);
    } catch (const std::bad_alloc&) {
        host.showStatus(host.text(L"狀態已恢復，但前端重新同步因記憶體不足而未完整回報。",
                                  L"State was restored, but the front end could not completely report its "
                                  L"resynchronization because memory is low."));
    }
}

}  // namespace qira::tools
