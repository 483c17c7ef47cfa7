#pragma once
// The Windows side of machine state: the writer threads' background
// priority through SetThreadPriority, the millisecond clock of the
// cartridge-save client through GetTickCount64, and the two writers and
// the state-file functions over the Windows file, hash and atomic-write
// hosts.

#include <cstdint>
#include <string>
#include <vector>

#include "media/state/CartridgeSave.h"
#include "media/state/RuntimeStateWriter.h"
#include "media/windows/WindowsMedia.h"

namespace qira::state {

// THREAD_MODE_BACKGROUND_BEGIN for the calling thread; when Windows refuses
// it, THREAD_PRIORITY_BELOW_NORMAL instead. True when background mode was
// entered (leaveBackgroundMode must then end it).
bool enterBackgroundMode();
void leaveBackgroundMode();

// The same through a stand-in for SetThreadPriority on the calling thread
// (Wine refuses background mode, so only a stand-in shows the other path).
using ThreadPriorityCall = bool (*)(int priority);
bool enterBackgroundMode(ThreadPriorityCall setPriority);
void leaveBackgroundMode(ThreadPriorityCall setPriority);
BackgroundMode windowsBackgroundMode();

std::uint64_t tickCount64();

// The state files through the Windows hosts.
SavePathResult runtimeStatePath(const std::wstring& directory, const GameId& identity, std::uint8_t slot, bool legacy);
RuntimeStateBytes readRuntimeStateFile(const std::wstring& path, const GameId& runningGame);
SavePathResult cartridgeSavePath(const std::wstring& folder, const std::wstring& gameId);

// The hosts and the two writers of the application, at background priority.
// Start the cartridge-save writer first; stop the save-state writer first.
struct WindowsStateWriters {
    WindowsMediaFileHost files;
    WindowsAtomicWriteHost atomic;
    CartridgeSramWriter sram{files, atomic, windowsBackgroundMode()};
    RuntimeStateWriter states{files, atomic, windowsBackgroundMode()};
};

}  // namespace qira::state
