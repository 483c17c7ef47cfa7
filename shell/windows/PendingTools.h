#pragma once
// Stand-ins for the cheat and trace records until the tools land.

#include <cstdint>
#include <string>
#include <vector>

namespace qira::tools {

struct CheatEntry {
    std::uint32_t offset = 0;
    std::uint8_t width = 1;
    std::uint32_t value = 0;
    bool locked = false;
    std::wstring name;
};

struct CheatSearch {
    std::vector<std::uint32_t> candidates;
    std::uint8_t width = 2;
    bool active = false;
};

struct CheatFileState {};

enum TraceEvent : std::uint32_t {
    kTraceShutdown = 0,
    kTracePresentSubmit,
    kTracePresentSuccess,
    kTracePresentNotDisplayed,
    kTraceEmulateBegin,
    kTraceEmulateEnd,
    kTraceRenderComplete,
    kTraceClockReanchor,
};

struct PresentationTrace {
    bool active = false;
};

}  // namespace qira::tools

namespace qira::tools {

inline void applyLockedCheats(std::uint8_t* workRam, std::size_t size, const std::vector<CheatEntry>& cheats,
                              bool machineLoaded, bool cartridgePresent) {
    (void)workRam, (void)size, (void)cheats, (void)machineLoaded, (void)cartridgePresent;
}

}  // namespace qira::tools
