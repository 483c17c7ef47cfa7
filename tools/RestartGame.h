#pragma once
// Restart: the cartridge save written first (a failure cancels the restart),
// the recording ended, full speed left with the sound reopened, and the
// console cold-reset; the front end starts again from an idle picture.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/MachineSession.h"
#include "output/DisplayFrame.h"
#include "shell/VideoSnapshot.h"
#include "tools/CheatEngine.h"

namespace qira::tools {

// The application's front end around a game, which Load ROM and a restart
// start again.
struct GameFrontEnd {
    std::array<std::uint8_t, 256>& keyStates;
    shell::OutputDescriptor& outputDescriptor;
    CheatSearch& cheatSearch;
    std::vector<CheatEntry>& cheats;
    bool cheatSetting;
    std::uint32_t& latchedFrameWord;
    output::CaptureAperture& captureAperture;
    bool& running;
    bool& frameRendered;
    output::DisplayFrame& displayFrame;
};

// What the restart needs from the application.
class RestartHost {
public:
    virtual ~RestartHost() = default;
    virtual std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) = 0;
    virtual void showStatus(std::wstring text) = 0;
    // Writes the cartridge save at once; false with the reason when it could not.
    virtual bool saveCartridgeNow(std::wstring& error) = 0;
    // Stops a recording in progress without a message and takes the
    // recording mark out of the window title; a recording that could not be
    // finished is reported in a "Recording not saved" box.
    virtual void stopRecordingWarningWhenUnsaved() = 0;
    // Full speed off and the sound closed and opened again, also when full
    // speed was muted.
    virtual void returnToNormalSpeed() = 0;
    // Both players' pad words from their bindings and what is held now.
    virtual std::array<std::uint16_t, 2> readPadWords() = 0;
    virtual void refreshMenu() = 0;
    // The first frame run, rendered and presented; the frame clock anchored.
    virtual void runFirstFrame() = 0;
};

// A game's front end from its first instruction on: nothing smoothed, no
// search, every cheat unlocked (so the locked-cheat write that follows
// writes nothing: a game starts as the cartridge does), the whole picture
// visible, the idle picture shown until the first frame, and the pad words
// in the session. The key states and the menu are the caller's.
void startGameFrontEnd(session::MachineSession& session, const GameFrontEnd& frontEnd,
                       const std::array<std::uint16_t, 2>& padWords);

// Nothing happens without a session. A console that cannot be reset leaves
// the game stopped (`running` false).
void restartGame(session::MachineSession* session, const GameFrontEnd& frontEnd, RestartHost& host);

}  // namespace qira::tools
