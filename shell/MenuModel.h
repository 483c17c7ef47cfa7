#pragma once
// The menu bar as data: the items with their command identifiers and text
// pairs, from which the Win32 menu bar (and so the fullscreen menu overlay)
// is built, and the marks and enabled states that follow the application's
// state.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/Settings.h"

namespace qira::shell {

// Command identifiers of the main window.
enum CommandId : std::int32_t {
    kCmdLoadRom = 1001,
    kCmdExit = 1002,
    kCmdRestart = 1003,
    kCmdCycleSlot = 1004,
    kCmdScale1 = 1101,
    kCmdScale5 = 1105,
    kCmdFullscreen = 1110,
    kCmdMotionSmoothing = 1111,
    kCmdHideMessages = 1112,
    kCmdFourThree = 1113,
    kCmdRecordMp4 = 1120,
    kCmdRecordAvi = 1121,
    kCmdFilterFirst = 1130,
    kCmdFilterLast = 1140,
    kCmdFullSpeedMute = 1141,
    kCmdBrightnessFirst = 1142,
    kCmdBrightnessLast = 1149,
    kCmdInputP1 = 1151,
    kCmdInputP2 = 1152,
    kCmdHotkeys = 1153,
    kCmdCheatManager = 1161,
    kCmdLockAllCheats = 1162,
    kCmdLanguageFirst = 1171,
    kCmdLanguageLast = 1176,
    kCmdAbout = 1201,
    kCmdDiagnostic = 1202,
};

struct MenuItem {
    enum class Kind : std::uint8_t { Command, Separator, Popup };
    Kind kind = Kind::Command;
    std::int32_t id = 0;
    // The (Traditional Chinese, English) pair; both the same for items that
    // read alike in every language.
    std::u16string traditionalChinese;
    std::u16string english;
    std::vector<MenuItem> children;  // for a popup
};

// The top-level popups in order: File, View, Input, Cheats (only with the
// cheat feature), Language, Help.
std::vector<MenuItem> buildMenuModel(bool cheatFeature);

// What the marks depend on.
struct MenuFacts {
    bool sessionExists = false;
    bool cheatListEmpty = true;
    bool traceActive = false;
};

struct MenuRadioGroup {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t chosen = 0;
};

struct MenuMark {
    std::int32_t id = 0;
    bool checked = false;
};

struct MenuEnable {
    std::int32_t id = 0;
    bool enabled = true;
};

struct MenuMarks {
    std::vector<MenuRadioGroup> radios;
    std::vector<MenuMark> checks;
    std::vector<MenuEnable> enables;
};

MenuMarks computeMenuMarks(const Settings& settings, const MenuFacts& facts);

// The brightness items' text: "60%" to "200%".
std::u16string brightnessItemText(std::int32_t id);

}  // namespace qira::shell
