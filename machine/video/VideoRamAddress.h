#pragma once
// Video RAM addressing shared by the register file, the renderer and the
// sprite layer. The chip's table-base registers count 4-byte units; the
// decoded fields keep some bases as byte counts and the presentation
// descriptor keeps them as word counts. These helpers are the one place
// where those units meet, and every video RAM read goes through the mask, so
// no register value or saved state can reach outside the 128 KiB.

#include <cstdint>

namespace qira::hardware {

inline constexpr std::uint32_t kVideoRamMask = 0x1FFFF;

// A table-base register value (4-byte units) as a byte or a word count.
constexpr std::uint32_t tableBaseBytes(std::uint32_t registerValue) { return registerValue * 4u; }
constexpr std::uint32_t tableBaseWords(std::uint32_t registerValue) { return registerValue * 2u; }
// A word count or word address as bytes, and back.
constexpr std::uint32_t wordsToBytes(std::uint32_t words) { return words * 2u; }
constexpr std::uint32_t bytesToWords(std::uint32_t bytes) { return bytes / 2u; }

// The big-endian word at a video RAM byte address, wrapping inside the RAM.
inline std::uint16_t videoRamWord(const std::uint8_t* ram, std::uint32_t byteAddress) {
    const std::uint32_t a = byteAddress & kVideoRamMask;
    return static_cast<std::uint16_t>((ram[a] << 8) | ram[(a + 1) & kVideoRamMask]);
}

inline std::uint8_t videoRamByte(const std::uint8_t* ram, std::uint32_t byteAddress) {
    return ram[byteAddress & kVideoRamMask];
}

}  // namespace qira::hardware
