#pragma once
// The main window's command table as a decision: a command identifier and
// the settings give the new settings, the side effects to carry out, and the
// message to show after the configuration is saved.

#include <cstdint>
#include <string>

#include "shell/Settings.h"

namespace qira::shell {

enum class CommandAction : std::uint8_t {
    None,              // unknown id, or a cheat command while cheats are off
    LoadRom,
    Close,             // post WM_CLOSE
    Restart,
    CycleSlot,
    ToggleFullscreen,  // post the fullscreen toggle message
    InputSettings,     // player in CommandDecision::player
    HotkeySettings,
    CheatManager,
    LockAllCheats,
    SwitchLanguage,    // language in CommandDecision::language
    About,
    Diagnostic,
    SettingChanged,    // settings changed; see the effects
};

struct CommandEffects {
    bool refreshMenu = false;
    bool resizeWindow = false;           // resizeWindowToScale
    bool resetOutputDescriptor = false;
    bool hideStatusStrip = false;        // operation messages became hidden
    bool presenterOptions = false;       // give 4:3, filter and brightness to the presenter
    bool layoutThenPresent = false;      // layout while Direct3D presents, then present; invalidate
    bool present = false;                // present with vertical sync
    bool rearmAudioIfFullSpeed = false;
};

// A text pair; empty when there is none.
struct TextPair {
    std::u16string traditionalChinese;
    std::u16string english;
    bool empty() const { return english.empty(); }
};

struct CommandDecision {
    CommandAction action = CommandAction::None;
    std::int32_t player = 0;    // 1 or 2
    std::int32_t language = 0;  // 0-5
    CommandEffects effects;
    bool save = false;          // writeConfiguration after the effects
    TextPair success;           // shown after a successful save (may be empty)
    bool successIsOperationMessage = false;  // hidden while operation messages are hidden
    TextPair failurePrefix;     // shown with the writer's message after a failed save
};

// Applies the command to `settings` (only SettingChanged commands change
// them) and answers what else to do.
CommandDecision decideCommand(std::int32_t id, Settings& settings);

}  // namespace qira::shell
