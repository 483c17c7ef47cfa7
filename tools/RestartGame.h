#pragma once
// Restart: the cartridge save written first (a failure cancels the restart),
// the recording ended, full speed left with the sound reopened, and the
// console cold-reset; the front end starts again from an idle picture.

#include <string>

#include "machine/MachineSession.h"

namespace qira::tools {

// What the restart needs from the application.
class RestartHost {
public:
    virtual ~RestartHost() = default;
    virtual std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) = 0;
    virtual void showStatus(std::wstring text) = 0;
    // Writes the cartridge save at once; false with the reason when it could not.
    virtual bool saveCartridgeNow(std::wstring& error) = 0;
    // Ends a recording in progress; what the restart's message adds about it
    // (empty for nothing).
    virtual std::wstring endRecording() = 0;
    virtual void leaveFullSpeed() = 0;
    // The console could not be reset: the game stays stopped.
    virtual void stopRunning() = 0;
    // Keys, output descriptor, memory search, cheat locks, the latched frame
    // word and the aperture cleared; running with the idle picture and no
    // frame rendered yet; pad words and locked cheats put in; the menu
    // brought up to date.
    virtual void resetFrontEnd() = 0;
    // The first frame run, rendered and presented; the frame clock anchored.
    virtual void runFirstFrame() = 0;
};

// Nothing happens without a session.
void restartGame(session::MachineSession* session, RestartHost& host);

}  // namespace qira::tools
