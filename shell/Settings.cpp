#include "shell/Settings.h"

namespace qira::shell {

PadBindings defaultPadBindings(int player) {
    PadBindings b;
    b.device = kDeviceKeyboard;
    if (player == 0) {
        b.key = {38, 40, 37, 39, 49, 53, 90, 88, 65, 83, 81, 87};
    } else {
        b.key = {82, 70, 68, 71, 50, 54, 85, 73, 74, 75, 89, 79};
    }
    b.pad = {1, 2, 4, 8, 16, 32, 4096, 8192, 16384, 32768, 256, 512};
    return b;
}

HotkeyBindings defaultHotkeyBindings() {
    HotkeyBindings h;
    h.key = {116, 118, 117, 119, 120, 121, 123, 8, 187};
    return h;
}

Settings defaultSettings(std::int32_t language) {
    Settings s;
    s.language = language;
    return s;
}

}  // namespace qira::shell
