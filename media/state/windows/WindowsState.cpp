#include "media/state/windows/WindowsState.h"

#include <windows.h>

namespace qira::state {

namespace {

bool setCurrentThreadPriority(int priority) { return SetThreadPriority(GetCurrentThread(), priority) != 0; }

}  // namespace

bool enterBackgroundMode(ThreadPriorityCall setPriority) {
    if (setPriority(THREAD_MODE_BACKGROUND_BEGIN)) return true;
    setPriority(THREAD_PRIORITY_BELOW_NORMAL);
    return false;
}

void leaveBackgroundMode(ThreadPriorityCall setPriority) { setPriority(THREAD_MODE_BACKGROUND_END); }

bool enterBackgroundMode() { return enterBackgroundMode(&setCurrentThreadPriority); }

void leaveBackgroundMode() { leaveBackgroundMode(&setCurrentThreadPriority); }

BackgroundMode windowsBackgroundMode() { return BackgroundMode{&enterBackgroundMode, &leaveBackgroundMode}; }

std::uint64_t tickCount64() { return GetTickCount64(); }

SavePathResult runtimeStatePath(const std::wstring& directory, const GameId& identity, std::uint8_t slot, bool legacy) {
    WindowsMediaFileHost host;
    return runtimeStatePath(host, directory, identity, slot, legacy);
}

RuntimeStateBytes readRuntimeStateFile(const std::wstring& path, const GameId& runningGame) {
    WindowsMediaFileHost host;
    return readRuntimeStateFile(host, path, runningGame);
}

SavePathResult cartridgeSavePath(const std::wstring& folder, const std::wstring& gameId) {
    WindowsMediaFileHost host;
    return cartridgeSavePath(host, folder, gameId);
}

}  // namespace qira::state
