#include "machine/video/Um6618Registers.h"

#include "machine/video/VideoRamAddress.h"

namespace qira::hardware {

namespace {

constexpr std::uint8_t kFaultOutsideRange = 2;
constexpr std::uint8_t kFaultOddAddress = 7;
constexpr std::uint8_t kFaultNotAttached = 12;

constexpr std::uint32_t kLastRegisterByte = 0x1FF;
constexpr std::uint32_t kLastRegisterWord = 0x1FE;
constexpr std::uint32_t kDepthRegister = 0x1F0;

std::uint16_t storedWord(const Um6618Registers& chip, std::uint32_t wordOffset) {
    const std::uint16_t value = chip.registers[wordOffset / 2];
    return wordOffset == kDepthRegister ? static_cast<std::uint16_t>(value & 0x001F) : value;
}

std::uint32_t withHigh(std::uint32_t whole, std::uint16_t high) {
    return (whole & 0x0000FFFFu) | (std::uint32_t{high} << 16);
}
std::uint32_t withLow(std::uint32_t whole, std::uint16_t low) { return (whole & 0xFFFF0000u) | low; }

// The beam registers 0x00-0x05: the status word, the line and the dot
// position. Answers the word with the fault code in bits 16-23.
std::uint32_t readBeamWord(Um6618Registers& chip, std::uint32_t wordOffset) {
    if (chip.timingSource == nullptr) {
        return std::uint32_t{kFaultNotAttached} << 16;
    }
    const std::uint64_t beam = chip.timingSource->beamPosition();
    const auto fault = static_cast<std::uint8_t>(beam >> 48);
    if (fault != 0) {
        return std::uint32_t{fault} << 16;
    }
    switch (wordOffset) {
        case 0x00: {
            const bool verticalBlank = ((beam >> 32) & 0xFF) != 0;
            chip.timingSource->onStatusRead();
            return verticalBlank ? 0x8000u : 0u;
        }
        case 0x02:
            return static_cast<std::uint16_t>(beam);
        default:
            return static_cast<std::uint16_t>(beam >> 16);
    }
}

// Sprite DMA start (register 0x1E with bit 15 set).
std::uint8_t startSpriteDma(Um6618Registers& chip, std::uint16_t value, std::uint8_t lane) {
    Um6618DecodedFields& d = chip.decoded;
    if (chip.spriteDmaHost == nullptr) {
        return kFaultNotAttached;
    }
    const bool fill = (value & 0x0100) != 0;
    std::uint32_t writeAddress = d.dmaWriteAddress;
    if ((value & 0x6000) != 0) {
        writeAddress |= 0xF40000u;
    }
    if ((writeAddress & 1) != 0 || (!fill && (d.dmaReadAddress & 1) != 0)) {
        return kFaultOddAddress;
    }
    SpriteDmaDescriptor descriptor;
    descriptor.readAddress = d.dmaReadAddress;
    descriptor.writeAddress = writeAddress;
    descriptor.wordCount = std::uint32_t{d.dmaCount} + 1;
    descriptor.readStride = d.dmaReadStride;
    descriptor.writeStride = d.dmaWriteStride;
    descriptor.control = value;
    descriptor.lane = lane;
    descriptor.fill = fill ? 1 : 0;
    const std::uint16_t count = d.dmaCount;
    const std::uint16_t readStride = d.dmaReadStride;
    const std::uint16_t writeStride = d.dmaWriteStride;
    const std::uint8_t fault = chip.spriteDmaHost->runSpriteDma(descriptor);
    if (fault != 0) {
        return fault;
    }
    // The addresses advance past the transfer; registers 0x12-0x1A keep the
    // values the 68000 wrote.
    const std::uint32_t span = std::uint32_t{count} * 2u + 2u;
    d.dmaWriteAddress = writeAddress + span * writeStride;
    if (!fill) {
        d.dmaReadAddress = descriptor.readAddress + span * readStride;
    }
    chip.registers[0x1E / 2] = value;
    d.dmaControl = value;
    return 0;
}

std::uint8_t writeWordAt(Um6618Registers& chip, std::uint32_t wordOffset, std::uint16_t value, std::uint8_t lane) {
    if (chip.timingSource != nullptr) {
        // Lines reached so far are drawn with the values still in force.
        (void)chip.timingSource->beforeRegisterWrite(static_cast<std::uint16_t>(wordOffset), value);
        if (wordOffset == 0x08) {
            const std::uint8_t fault = chip.timingSource->setDisplayMode(value);
            if (fault != 0) {
                return fault;
            }
        } else if (wordOffset == 0x0A || wordOffset == 0x0C) {
            const std::uint8_t fault = chip.timingSource->postLineRequest(wordOffset == 0x0A ? 0 : 1, value);
            if (fault != 0) {
                return fault;
            }
        }
    }
    if (wordOffset == 0x1E && (value & 0x8000) != 0) {
        return startSpriteDma(chip, value, lane);
    }
    chip.registers[wordOffset / 2] = value;
    decodeUm6618Register(chip.decoded, wordOffset, value);
    return 0;
}

}  // namespace

std::uint16_t readUm6618Byte(Um6618Registers& chip, std::uint32_t offset) {
    if (offset > kLastRegisterByte) {
        return std::uint16_t{kFaultOutsideRange} << 8;
    }
    const std::uint32_t word = offset < 6 ? readBeamWord(chip, offset & ~1u) : storedWord(chip, offset & ~1u);
    if ((word >> 16) != 0) {
        return static_cast<std::uint16_t>(((word >> 16) & 0xFF) << 8);
    }
    return (offset & 1) != 0 ? static_cast<std::uint16_t>(word & 0xFF) : static_cast<std::uint16_t>((word >> 8) & 0xFF);
}

std::uint32_t readUm6618Word(Um6618Registers& chip, std::uint32_t offset) {
    if ((offset & 1) != 0) {
        return std::uint32_t{kFaultOddAddress} << 16;
    }
    if (offset > kLastRegisterWord) {
        return std::uint32_t{kFaultOutsideRange} << 16;
    }
    return offset < 6 ? readBeamWord(chip, offset) : storedWord(chip, offset);
}

std::uint8_t writeUm6618Register(Um6618Registers& chip, std::uint32_t offset, std::uint8_t value) {
    if (offset > kLastRegisterByte) {
        return kFaultOutsideRange;
    }
    const std::uint32_t wordOffset = offset & ~1u;
    const std::uint16_t old = chip.registers[wordOffset / 2];
    const bool high = (offset & 1) == 0;
    const auto merged = high ? static_cast<std::uint16_t>((old & 0x00FF) | (value << 8))
                             : static_cast<std::uint16_t>((old & 0xFF00) | value);
    return writeWordAt(chip, wordOffset, merged, high ? 1 : 2);
}

std::uint8_t writeUm6618Word(Um6618Registers& chip, std::uint32_t offset, std::uint16_t value) {
    if ((offset & 1) != 0) {
        return kFaultOddAddress;
    }
    if (offset > kLastRegisterWord) {
        return kFaultOutsideRange;
    }
    return writeWordAt(chip, offset, value, 0);
}

void decodeUm6618Register(Um6618DecodedFields& f, std::uint32_t offset, std::uint16_t v) {
    if (offset >= 0x100 && offset < 0x160 && (offset & 0x1F) < 0x10) {
        Um6618TilemapLayerFields& layer = f.layers[(offset - 0x100) / 0x20];
        switch (offset & 0x0F) {
            case 0x0: layer.control = v; break;
            case 0x2: layer.flags = v; break;
            case 0x4: layer.scrollX = v; break;
            case 0x6: layer.scrollY = v; break;
            case 0x8: layer.mapBase = tableBaseWords(v); break;
            case 0xA: layer.bank = v; break;
            case 0xC: layer.lineScrollXTable = v; break;
            default: layer.lineScrollYTable = v; break;
        }
        return;
    }
    if (offset >= 0x1D0 && offset <= 0x1DE) {
        const std::uint32_t index = (offset - 0x1D0) / 2;
        (index < 4 ? f.window[index] : f.secondWindow[index - 4]) = v;
        return;
    }
    switch (offset) {
        case 0x08: f.displayControl = v; break;
        case 0x0A: f.lineRequest0 = v; break;
        case 0x0C: f.lineRequest1 = v; break;
        case 0x10: f.dmaCount = v; break;
        case 0x12: f.dmaWriteAddress = withHigh(f.dmaWriteAddress, v); break;
        case 0x14: f.dmaWriteAddress = withLow(f.dmaWriteAddress, v); break;
        case 0x16: f.dmaWriteStride = v; break;
        case 0x18: f.dmaReadAddress = withHigh(f.dmaReadAddress, v); break;
        case 0x1A: f.dmaReadAddress = withLow(f.dmaReadAddress, v); break;
        case 0x1C: f.dmaReadStride = v; break;
        case 0x1E: f.dmaControl = v; break;
        case 0x20: f.spriteTableBase = tableBaseBytes(v); break;
        case 0x22: f.spriteCount = static_cast<std::uint16_t>(v + 1); break;
        case 0x24: f.spriteReserved = static_cast<std::uint8_t>(v); break;
        case 0x26: f.spriteFormat = v; break;
        case 0x180: f.rozControl = v; break;
        case 0x182: f.rozFlags = v; break;
        case 0x184: f.rozStartX = withHigh(f.rozStartX, v); f.rozStartWritten |= 1; break;
        case 0x186: f.rozStartX = withLow(f.rozStartX, v); f.rozStartWritten |= 1; break;
        case 0x188: f.rozStartY = withHigh(f.rozStartY, v); f.rozStartWritten |= 2; break;
        case 0x18A: f.rozStartY = withLow(f.rozStartY, v); f.rozStartWritten |= 2; break;
        case 0x18C: f.rozStepXX = v; break;
        case 0x18E: f.rozStepXY = v; break;
        case 0x190: f.rozStepYX = v; break;
        case 0x192: f.rozStepYY = v; break;
        case 0x194: f.rozMapBase = tableBaseWords(v); break;
        case 0x196: f.rozBank = v; break;
        case 0x198: f.rozLineStepTable = tableBaseBytes(v); break;
        case 0x19A: f.rozLineStartXTable = tableBaseBytes(v); break;
        case 0x19E: f.rozLineStartYTable = tableBaseBytes(v); break;
        case kDepthRegister:
            f.rozBitmapSelect = static_cast<std::uint8_t>(v & 0x18);
            f.layerDepthMode = static_cast<std::uint8_t>(v & 0x07);
            break;
        default: break;
    }
}

void decodeUm6618Register(Um6618Registers& chip, std::uint32_t offset, std::uint16_t value) {
    decodeUm6618Register(chip.decoded, offset, value);
}

void clearUm6618Registers(Um6618Registers& chip) {
    chip.registers.fill(0);
    chip.decoded = Um6618DecodedFields{};
    chip.palette.fill(0);
    chip.videoRam.fill(0);
}

bool checkUm6618Registers(std::uint16_t version, const Um6618Registers& block) {
    if (version != 1 || block.decoded.rozStartWritten > 3) {
        return false;
    }
    Um6618DecodedFields expected;
    for (std::uint32_t offset = 0; offset <= kLastRegisterWord; offset += 2) {
        decodeUm6618Register(expected, offset, block.registers[offset / 2]);
    }
    // The DMA addresses advance with each transfer and rozStartWritten
    // records writes, so neither follows from the register words.
    expected.dmaWriteAddress = block.decoded.dmaWriteAddress;
    expected.dmaReadAddress = block.decoded.dmaReadAddress;
    expected.rozStartWritten = block.decoded.rozStartWritten;
    // After reset register 0x22 is 0 while the sprite count is 0 as well.
    if (block.registers[0x22 / 2] == 0 && block.decoded.spriteCount == 0) {
        expected.spriteCount = 0;
    }
    return expected == block.decoded;
}

}  // namespace qira::hardware
