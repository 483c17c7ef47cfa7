#pragma once
// Decides from the reset vector whether a 68000 image is stored (big-endian
// words) or word-swapped, and returns it in stored order, so that a
// cartridge and its word-swapped copy share one game identity.

#include <cstdint>
#include <vector>

namespace qira::state {

enum class RomImageKind : std::uint8_t { Bios, Cartridge };

enum RomByteOrder : std::uint8_t { kRomStored = 1, kRomWordSwapped = 2 };

enum NormalizeError : std::uint8_t {
    kNormalizeOk = 0,
    kNormalizeBadSize = 1,
    kNormalizeTooLarge = 2,
    kNormalizeNoReading = 3,
    kNormalizeBothReadings = 4,
    kNormalizeNoMemory = 5,
};

struct NormalizedRomImage {
    std::vector<std::uint8_t> image;
    std::uint32_t initialSsp = 0;
    std::uint32_t initialPc = 0;
    std::uint8_t byteOrder = 0;
    bool ok = false;
    std::uint8_t error = 0;
};

constexpr std::uint64_t kBiosImageSize = 4096;
constexpr std::uint64_t kMaxCartridgeSize = 0x400000;

NormalizedRomImage normalizeRomImage(const std::uint8_t* bytes, std::uint64_t size, RomImageKind kind);

}  // namespace qira::state
