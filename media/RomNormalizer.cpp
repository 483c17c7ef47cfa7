/*
 * Checks a BIOS or cartridge image's size, then reads its first eight bytes as a 68000 reset
 * vector (stack pointer, then program counter) in two ways: as stored, and with each byte pair
 * swapped. The image is accepted only when exactly one reading is plausible. It is then copied,
 * put into stored order when the swapped reading won, and returned with the chosen vector and byte
 * order.
 */
#include "media/RomNormalizer.h"

#include <new>
#include <utility>

namespace qira::state {

namespace {

std::uint32_t be32(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
           (static_cast<std::uint32_t>(c) << 8) | d;
}

// An even stack pointer in work RAM (0xFC0000 to 0xFFFFFE) and an even
// program counter inside the image, past the reset vector.
bool validReading(std::uint32_t ssp, std::uint32_t pc, std::uint32_t pcLimit) {
    // Example: an ssp of 0x00FFFE00 masks to 0x00FC0000 and passes; 0x00FFFE01 keeps bit 0 and
    // 0x01FC0000 keeps bit 24, so both fail.
    return (ssp & 0xFFFC0001u) == 0x00FC0000u && pc >= 8 && (pc & 1) == 0 && pc <= pcLimit;
}

NormalizedRomImage normalizeFailure(std::uint8_t error) {
    NormalizedRomImage result;
    result.error = error;
    return result;
}

}  // namespace

NormalizedRomImage normalizeRomImage(const std::uint8_t* bytes, std::uint64_t size, RomImageKind kind) {
    if (kind == RomImageKind::Bios) {
        if (size != kBiosImageSize) {
            return normalizeFailure(kNormalizeBadSize);
        }
    } else {
        // A cartridge needs at least the eight vector bytes, and an even size so the pair swap
        // covers every byte.
        if (size < 8 || (size & 1) != 0) {
            return normalizeFailure(kNormalizeBadSize);
        }
        if (size > kMaxCartridgeSize) {
            return normalizeFailure(kNormalizeTooLarge);
        }
    }
    const std::uint8_t* b = bytes;
    // This is the last even address a word fits below: 4094 for the 4096-byte BIOS, or 0x1FFFFE
    // for a 2 MiB cartridge.
    const std::uint32_t pcLimit = kind == RomImageKind::Bios ? 4094u : static_cast<std::uint32_t>(size - 2);
    const std::uint32_t storedSsp = be32(b[0], b[1], b[2], b[3]);
    const std::uint32_t storedPc = be32(b[4], b[5], b[6], b[7]);
    const std::uint32_t swappedSsp = be32(b[1], b[0], b[3], b[2]);
    const std::uint32_t swappedPc = be32(b[5], b[4], b[7], b[6]);
    const bool stored = validReading(storedSsp, storedPc, pcLimit);
    const bool swapped = validReading(swappedSsp, swappedPc, pcLimit);
    if (!stored && !swapped) {
        return normalizeFailure(kNormalizeNoReading);
    }
    // When both readings are plausible the order cannot be decided, so the image is refused rather
    // than guessed.
    if (stored && swapped) {
        return normalizeFailure(kNormalizeBothReadings);
    }
    NormalizedRomImage result;
    try {
        result.image.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return normalizeFailure(kNormalizeNoMemory);
    }
    if (swapped) {
        for (std::size_t i = 0; i + 1 < result.image.size(); i += 2) {
            std::swap(result.image[i], result.image[i + 1]);
        }
    }
    result.initialSsp = stored ? storedSsp : swappedSsp;
    result.initialPc = stored ? storedPc : swappedPc;
    result.byteOrder = stored ? kRomStored : kRomWordSwapped;
    result.ok = true;
    return result;
}

}  // namespace qira::state
