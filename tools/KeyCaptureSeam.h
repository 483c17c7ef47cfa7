#pragma once
// How the settings dialogs see every key while a capture is armed. A modal
// dialog normally never receives a key: the focused button gets it, and the
// dialog manager turns Enter into OK, Esc into Cancel, Tab and the arrows
// into moves. While a capture is armed the buttons ask for every key and
// hand key-downs (system keys such as F10 and Alt included) to the dialog,
// and the captured key's repeats, characters and release are then swallowed
// so that nothing acts on them once the capture has ended.

#include <cstdint>

namespace qira::tools {

enum class SeamMessage : std::uint8_t {
    DialogCode,     // the dialog manager asks which keys the window wants
    KeyDown,        // a key-down or system key-down
    KeyUp,          // a key-up or system key-up
    Character,      // a character, system character or dead character
    Other,
};

enum class SeamAction : std::uint8_t {
    Default,       // the window's own handling
    WantAllKeys,   // answer the dialog manager: every key
    Forward,       // hand the key-down to the dialog, nothing else
    Swallow,       // nothing
};

class KeyCaptureSeam {
public:
    void arm() { armed_ = true; }
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }
    // The key was captured by looking at the keyboard: its key-down message
    // may still be on its way.
    void holdUntilReleased(std::uint32_t key) { heldKey_ = key; }

    SeamAction route(SeamMessage message, std::uint32_t key);

private:
    bool armed_ = false;
    std::uint32_t heldKey_ = 0;  // the key whose messages are swallowed until its release
};

}  // namespace qira::tools
