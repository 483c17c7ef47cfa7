#pragma once
// The busy test cartridge booted with the boot BIOS and its sound program,
// without the test framework, so that the state tests and the fuzz targets
// boot the same machine.

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/MachineSession.h"

namespace qira::test {

// The images the build assembles: the boot BIOS, the busy cartridge and
// its 16 KiB sound program, read once.
struct BusyImages {
    std::vector<std::uint8_t> bios;
    std::vector<std::uint8_t> cartridge;
    std::vector<std::uint8_t> sound;
};
const BusyImages& busyImages();

// The busy machine cold-reset and verified, with `sram` in its cartridge
// SRAM when it is not empty (all 0xFF otherwise); null when the boot does
// not reach the cartridge.
std::unique_ptr<session::MachineSession> bootBusySession(const std::vector<std::uint8_t>& sram = {});

}  // namespace qira::test
