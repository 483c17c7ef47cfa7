#pragma once
// The UM6618 video chip as the 68000 sees it: 256 register words, the
// decoded fields the renderer reads, the palette and the 128 KiB video RAM.

#include <array>
#include <cstdint>

#include "machine/Interfaces.h"

namespace qira::hardware {

struct Um6618TilemapLayerFields {
    std::uint16_t control = 0;
    std::uint16_t flags = 0;
    std::uint16_t scrollX = 0;
    std::uint16_t scrollY = 0;
    std::uint32_t mapBase = 0;  // register x2: a word count
    std::uint16_t bank = 0;
    std::uint16_t lineScrollXTable = 0;
    std::uint16_t lineScrollYTable = 0;

    bool operator==(const Um6618TilemapLayerFields&) const = default;
};

// Copies of registers in the form the renderer uses; the order is that of
// the saved state.
struct Um6618DecodedFields {
    std::uint16_t dmaCount = 0;
    std::uint32_t dmaWriteAddress = 0;
    std::uint16_t dmaWriteStride = 0;
    std::uint32_t dmaReadAddress = 0;
    std::uint16_t dmaReadStride = 0;
    std::uint16_t dmaControl = 0;
    std::uint32_t spriteTableBase = 0;  // register 0x20 x4: a byte count
    std::uint32_t spriteCount = 0;      // register 0x22 + 1 in 16 bits
    std::uint8_t spriteReserved = 0;
    std::uint16_t spriteFormat = 0;
    std::uint16_t rozControl = 0;
    std::uint16_t rozFlags = 0;
    std::uint32_t rozStartX = 0;
    std::uint32_t rozStartY = 0;
    std::uint16_t rozStepXX = 0;
    std::uint16_t rozStepXY = 0;
    std::uint16_t rozStepYX = 0;
    std::uint16_t rozStepYY = 0;
    std::uint32_t rozMapBase = 0;  // register x2: a word count
    std::uint16_t rozBank = 0;
    std::uint32_t rozLineStepTable = 0;    // register x4: a byte count
    std::uint32_t rozLineStartXTable = 0;  // register x4
    std::uint32_t rozLineStartYTable = 0;  // register x4
    std::uint8_t rozStartWritten = 0;
    std::uint16_t displayControl = 0;
    std::uint16_t lineRequest0 = 0;
    std::uint16_t lineRequest1 = 0;
    std::uint8_t rozBitmapSelect = 0;
    std::uint8_t layerDepthMode = 0;
    std::array<Um6618TilemapLayerFields, 3> layers{};
    std::array<std::uint16_t, 4> window{};
    std::array<std::uint16_t, 4> secondWindow{};

    bool operator==(const Um6618DecodedFields&) const = default;
};

inline constexpr std::size_t kUm6618VideoRamBytes = 131'072;
inline constexpr std::size_t kUm6618PaletteWords = 256;
inline constexpr std::size_t kUm6618RegisterWords = 256;

struct Um6618Registers {
    std::array<std::uint16_t, kUm6618RegisterWords> registers{};  // by byte offset / 2
    Um6618DecodedFields decoded{};
    std::array<std::uint16_t, kUm6618PaletteWords> palette{};
    std::array<std::uint8_t, kUm6618VideoRamBytes> videoRam{};  // 68000 byte order
    Um6618TimingSource* timingSource = nullptr;
    Um6618SpriteDmaHost* spriteDmaHost = nullptr;
};

// Register accesses at byte offsets from 0xF00000 (0x000-0x1FF). Reads answer
// the data with the fault code above it (bits 8-15 bytes, 16-23 words);
// writes answer the fault code; 0 is success.
std::uint16_t readUm6618Byte(Um6618Registers& chip, std::uint32_t offset);
std::uint32_t readUm6618Word(Um6618Registers& chip, std::uint32_t offset);
std::uint8_t writeUm6618Register(Um6618Registers& chip, std::uint32_t offset, std::uint8_t value);
std::uint8_t writeUm6618Word(Um6618Registers& chip, std::uint32_t offset, std::uint16_t value);

// Updates the decoded field that mirrors the register at byte offset.
void decodeUm6618Register(Um6618Registers& chip, std::uint32_t offset, std::uint16_t value);
void decodeUm6618Register(Um6618DecodedFields& fields, std::uint32_t offset, std::uint16_t value);

// Clears registers, decoded fields, palette and video RAM; keeps the attachments.
void clearUm6618Registers(Um6618Registers& chip);

// True when a saved block may be applied: version 1, rozStartWritten at most
// 3, and every decoded field except the two DMA addresses equal to what its
// registers give.
bool checkUm6618Registers(std::uint16_t version, const Um6618Registers& block);

}  // namespace qira::hardware
