#pragma once
// The memory search and cheat manager dialog (template 107): searches the
// game's 64 KiB work RAM, narrows the candidates down, pokes a value once
// and keeps the saved cheats of the game with their file. Opened by
// runCheatManagerDialog; lockAllCheats (Commands.h) locks every saved cheat
// from the menu or a hotkey.

#include <windows.h>

namespace qira::shell {
struct AppState;
}

namespace qira::tools {

inline constexpr int kCheatDialogResource = 107;

// The dialog's controls (the same numbers stand in the resource script).
enum CheatDialogControl : int {
    kCheatSearchLabel = 1301,
    kCheatSearchMode = 1302,
    kCheatWidthLabel = 1303,
    kCheatWidth = 1304,
    kCheatFormatLabel = 1305,
    kCheatFormat = 1306,
    kCheatValueLabel = 1307,
    kCheatValue = 1308,
    kCheatCompareLabel = 1309,
    kCheatCompare = 1310,
    kCheatNewSearch = 1311,
    kCheatRefine = 1312,
    kCheatCandidateCount = 1313,
    kCheatCandidates = 1314,
    kCheatNameLabel = 1315,
    kCheatName = 1316,
    kCheatWriteLabel = 1317,
    kCheatWriteValue = 1318,
    kCheatWriteOnce = 1319,
    kCheatAddLock = 1320,
    kCheatSavedGroup = 1321,
    kCheatSavedList = 1322,
    kCheatToggleLock = 1323,
    kCheatUpdate = 1324,
    kCheatRemove = 1325,
    kCheatHint = 1326,
};

// What the dialog procedure receives.
struct CheatDialogRecord {
    shell::AppState* app = nullptr;
};

// The dialog's message handler; `state` is the CheatDialogRecord. It may
// throw: it runs only inside the launcher's procedure, which catches at the
// edge.
INT_PTR cheatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* state);

}  // namespace qira::tools
