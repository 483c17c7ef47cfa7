#pragma once
// The application's one state object: every shell object in place, the
// machine session and the recorders through single-owner pointers. Built
// on the heap by wWinMain, reached by every window and dialog procedure.
// Members clean up in their destructors, so a partly built state unwinds.

#include <windows.h>

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "machine/MachineSession.h"
#include "media/state/windows/WindowsState.h"
#include "output/DisplayFrame.h"
#include "output/windows/AudioOutput.h"
#include "output/windows/Recorders.h"
#include "output/windows/VideoPresenter.h"
#include "shell/FrameClock.h"
#include "shell/LayoutMath.h"
#include "shell/LoadRomFlow.h"
#include "shell/Settings.h"
#include "shell/VideoSnapshot.h"
#include "shell/windows/GdiCanvas.h"
#include "tools/CheatDialogModel.h"
#include "tools/CheatEngine.h"
#include "tools/CheatFile.h"
#include "tools/PresentationTrace.h"

namespace qira::shell {

struct AppPaths {
    std::wstring exeFolder;
    std::wstring biosFolder;
    std::wstring saveFolder;
    std::wstring iniPath;        // Zorv.ini
    std::wstring legacyIniPath;  // qira.ini
};

using XInputGetStateFn = DWORD(WINAPI*)(DWORD, void*);

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    output::DisplayFrame displayFrame;
    std::unique_ptr<std::uint8_t[]> renderScratch;  // 768,000 bytes; absent when not obtained
    OutputDescriptor outputDescriptor;
    SessionPointer session;
    output::AudioOutput audioOutput;
    std::unique_ptr<output::Mp4Recorder> mp4Recorder;
    std::unique_ptr<output::AviRecorder> aviRecorder;
    std::unique_ptr<std::uint32_t[]> recordingFrame;  // the composed capture frame
    std::int32_t activeRecordingFormat = 0;
    output::VideoPresenter presenter;
    tools::PresentationTrace trace;
    FullSpeedAudioBuffer fullSpeedAudio;
    AppPaths paths;
    Settings settings;
    tools::CheatSearch cheatSearch;
    std::vector<tools::CheatEntry> cheats;
    std::wstring cheatFilePath;
    std::wstring gameDisplayName;
    tools::CheatDialogMemory cheatDialogMemory;
    tools::CheatFileState cheatFileState;
    bool cheatsEnabled = false;
    std::wstring statusText;
    HWND mainWindow = nullptr;
    HWND videoSurface = nullptr;
    HWND statusStrip = nullptr;
    HWND fpsOverlay = nullptr;
    HWND menuOverlay = nullptr;
    HMENU menu = nullptr;
    HFONT font = nullptr;
    // The GDI path's frame: each picture is composed in it, with what
    // stands over it, and reaches the window in one copy. Kept between
    // paints; made anew when the client size changes.
    GdiCanvas gdiFrame;
    WINDOWPLACEMENT savedPlacement{};
    LONG_PTR savedStyle = 0;
    LONG_PTR savedExStyle = 0;
    std::wstring gameId;
    std::array<std::uint8_t, 32> romDigest{};
    std::array<std::uint8_t, 256> keyStates{};
    std::uint16_t cheatSequencePrevious = 0xFFFF;
    std::uint64_t cheatSequenceProgress = 0;
    std::array<std::uint8_t, kHotkeyCount> padHotkeyEdges{};
    HMODULE xinputModule = nullptr;
    XInputGetStateFn xinputGetState = nullptr;
    // The controller readings of the message or timer tick being handled
    // (see ControllerLook); null between them.
    class ControllerSnapshot* controllerLook = nullptr;
    std::uint32_t latchedFrameWord = 0;
    output::CaptureAperture captureAperture{};
    // The frame clock: clockAnchored, frameDeadline, periodRemainder,
    // qpcFrequency and nextFullSpeedPresent.
    FrameClock clock;
    StatusStripClock statusClock;  // statusHideTime
    std::uint64_t fpsLastUpdate = 0;
    std::uint64_t fpsFrameCount = 0;
    std::uint64_t fpsFramesAtLastUpdate = 0;
    std::uint64_t presentSequence = 0;
    // The two background writers (cartridge save first, save state second)
    // with their hosts, and the cartridge-save client.
    state::WindowsStateWriters writers;
    state::CartridgeSaveClient sramClient;
    std::future<state::RuntimeStateSaveResult> pendingSaveJob;
    bool audioOpen = false;
    bool presenterActive = false;
    bool running = false;
    bool frameRendered = false;
    bool fpsVisible = false;
    bool fullSpeed = false;
    bool inMenuLoop = false;
    bool menuOverlayVisible = false;
    std::uint8_t saveStateSlot = 0;

    // Modal loops (dialogs, message boxes, the file dialog) still dispatch
    // the main window's timer; while this is non-zero the timer runs no
    // controller hotkeys or timer-driven actions and overlay clicks are
    // ignored.
    int modalDepth = 0;
    // Zorv.ini exists but could not be read: it is kept as it is and never
    // rewritten in this run.
    bool configurationKept = false;
};

// Teardown in the application's order; only for a completely built state.
void destroyAppState(AppState& app);

// The AppState stored in a window's user data (null when none).
AppState* appFromWindow(HWND window);

// Selects the text of the current language from its (Traditional Chinese,
// English) pair.
const wchar_t* uiText(const AppState& app, const wchar_t* traditionalChinese, const wchar_t* english);

}  // namespace qira::shell
