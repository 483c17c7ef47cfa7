#pragma once
// Save state and load state, and the collection of a background save-state
// write: the steps, their order and their messages, over the application's
// services. The machine itself is captured, checked and restored here
// through the snapshot and payload code of the media layer; the file is
// written by the save-state writer thread and collected through its future.

#include <cstdint>
#include <future>
#include <string>

#include "machine/MachineSession.h"
#include "media/BinaryFile.h"
#include "media/state/MachineSnapshot.h"
#include "media/state/RuntimeStateFile.h"
#include "media/state/RuntimeStateWriter.h"
#include "output/DisplayFrame.h"

namespace qira::tools {

// What the state commands need from the application.
class StateCommandHost {
public:
    virtual ~StateCommandHost() = default;
    // The text of the current language for a (Traditional Chinese, English) pair.
    virtual std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) = 0;
    // Shown in the status strip in every case (errors, and news the user
    // must not miss).
    virtual void showStatus(std::wstring text) = 0;
    // Shown only while operation messages are not hidden.
    virtual void showOperationMessage(std::wstring text) = 0;

    // The running game's state files.
    virtual state::SavePathResult runtimeStatePath(std::uint8_t slot, bool legacy) = 0;
    virtual state::PathKind probePath(const std::wstring& path) = 0;
    // Reads the file and checks its header against the running game.
    virtual state::RuntimeStateBytes readRuntimeStateFile(const std::wstring& path) = 0;
    // Puts the checked snapshot into the machine transactionally and answers
    // with a code of restoreSnapshot; restoreSnapshot itself unless a host
    // restores in a way of its own.
    virtual std::uint8_t restore(session::MachineSession& session, const state::MachineSnapshot& snapshot);

    // The front end after a restore, called in this order.
    virtual void scheduleCartridgeSaveCheck() = 0;  // the cartridge-save client looks again soon
    virtual bool recordingActive() = 0;
    // Stops the recording without a message and takes the recording mark
    // out of the window title.
    virtual output::RecordingResult stopRecording() = 0;
    virtual void rearmAudioAfterLoad() = 0;
    virtual void resumeFrontEnd() = 0;  // output descriptor reset; running, with a frame rendered
    virtual void pushPadWords() = 0;
    virtual void handOffFrameAudio() = 0;
    virtual void anchorFrameClock() = 0;
    virtual bool snapshotVideoFrame() = 0;  // false: the failure has been reported
    virtual void presentFrame() = 0;
    // The machine could not be put back after a failed restore: the game stops.
    virtual void stopGame() = 0;
};

// The running game and the slot the commands work on.
struct StateCommandTarget {
    session::MachineSession* session = nullptr;
    bool gameLoaded = false;  // the game identity is known
    state::GameId identity{};
    std::wstring exeFolder;
    std::uint8_t slot = 0;
};

// Takes and reports the result of the background write (waiting for it when
// asked); false only when a finished write failed (its message was shown).
bool collectSaveStateResult(std::future<state::RuntimeStateSaveResult>& job, bool wait, StateCommandHost& host);

// Captures the machine, encodes it and hands it to the writer; the job
// becomes the write's future. The running game is never changed.
void saveState(const StateCommandTarget& target, std::future<state::RuntimeStateSaveResult>& job,
               state::RuntimeStateWriter& writer, StateCommandHost& host);

// Reads the slot's file (slot 0 falls back to the legacy name), restores it
// transactionally and brings the front end back in step. Any failure before
// the restore leaves the running game unchanged.
void loadState(const StateCommandTarget& target, std::future<state::RuntimeStateSaveResult>& job,
               StateCommandHost& host);

// The status text of a capture that did not succeed, by its code.
std::wstring captureFailureText(std::uint8_t code, StateCommandHost& host);

// Whether load state reads the legacy file (slot 0 only): the slotted file
// is absent and something exists at the legacy path.
bool readsLegacyStateFile(std::uint8_t slot, state::PathKind slotted, state::PathKind legacy);

}  // namespace qira::tools
