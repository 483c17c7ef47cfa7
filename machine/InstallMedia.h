#pragma once
// Puts a BIOS set and a cartridge into a freshly built session the way Load
// ROM does, then resets the session. The caller cold-resets and verifies
// the boot next (coldReset68000, verifyColdBoot).

#include <cstdint>
#include <span>

#include "machine/MachineSession.h"

namespace qira::session {

struct MediaImages {
    std::span<const std::uint8_t> bios;           // exactly 4,096 bytes (the normalised 68000 BIOS)
    std::span<const std::uint8_t> cartridge;      // at most 4 MiB; empty = no cartridge
    std::span<const std::uint8_t> sram;           // empty (all 0xFF) or exactly 32,768 bytes
    std::span<const std::uint8_t> soundImage;     // empty or exactly 16 KiB (the two 8 KiB images)
    std::span<const std::uint8_t> umc6650Table;   // empty (absent) or exactly 16 bytes
};

// False, and nothing changed, when an image has the wrong size.
bool installMedia(MachineSession& session, const MediaImages& images);

}  // namespace qira::session
