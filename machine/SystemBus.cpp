/*
 * Serves the 68000's slow-path bus accesses by decoding 24-bit addresses in ascending order. The
 * regions are sound RAM or an attached sound host port, the I/O register block, the UMC6650
 * index/data pair, odd-byte SRAM, UM6618 registers, palette and video RAM. Writes return a bus
 * fault code, 0 meaning accepted. The system control register drives the sound run line and
 * switches the BIOS overlays off on rising bits, which only coldReset turns back on. Channel DMA
 * and sprite DMA move data through the bus's own read/write calls and share one nesting depth and
 * transfer budget. The snapshot functions copy state out, validate a record against the live bus,
 * and apply it only after validation.
 */
#include "machine/SystemBus.h"

#include <algorithm>

namespace qira::hardware {

namespace {

// Region bases within the 24-bit space; the decoders below rely on comparing addresses against
// them from low to high.
constexpr std::uint32_t kIoBase = 0xE90000;
constexpr std::uint32_t kUmc6650Base = 0xEB0D00;
constexpr std::uint32_t kSramBase = 0xEC0000;
constexpr std::uint32_t kUm6618Base = 0xF00000;
constexpr std::uint32_t kPaletteBase = 0xF00200;
constexpr std::uint32_t kVideoRamBase = 0xF40000;


// The video RAM window is 0x20000 bytes, so 0xF40000 through 0xF5FFFF.
bool inVideoRam(std::uint32_t address) { return address >= kVideoRamBase && address < kVideoRamBase + 0x20000; }

}  // namespace

// SRAM starts with every cell 0xFF, and this bus is registered as the video block's sprite DMA
// host.
SystemBus::SystemBus() {
    sram.fill(0xFF);
    video.spriteDmaHost = this;
}

// ---- Reads (work RAM and the cartridge windows inline in the header) ----

std::uint16_t SystemBus::ioRegisterWord(std::uint32_t offset) {
    // The offset is the address masked to an even value below 0x40. Offset 0x04 reads two sound
    // RAM bytes as a big-endian word. Offsets 0x0C and 0x10 repeat one byte in both halves, so a
    // value of 0x5A reads as 0x5A5A.
    switch (offset) {
        case 0x04: return static_cast<std::uint16_t>((soundRam[0x040C] << 8) | soundRam[0x040D]);
        case 0x06:
        case 0x0A:
        case 0x0E:
        case 0x12:
        case 0x1A:
        case 0x1E: return 0xFFFF;
        case 0x0C: return static_cast<std::uint16_t>(soundRam[0x040A] * 0x0101);
        case 0x10: return static_cast<std::uint16_t>(interruptEnable * 0x0101);
        case 0x14: return timer.control;
        case 0x16: return timer.reload;
        case 0x18: return ioTimerCount(timer, soundCpuCycles);
        case 0x1C: return systemControl;
        default: return 0;  // DMA registers are write-only; the rest reads 0
    }
}

// Only odd addresses carry data. base + 3 reads the index itself, and the other odd addresses read
// through it. Index 0x20–0x2F selects the 16-entry table and 0x40–0x5F the 32-byte RAM, so index
// 0x45 reads umc6650Ram[5].
std::uint16_t SystemBus::readUmc6650(std::uint32_t address) {
    if ((address & 1) == 0) return 0;
    if (address == kUmc6650Base + 3) return umc6650Index;
    if (umc6650Index >= 0x20 && umc6650Index <= 0x2F) return umc6650Table[umc6650Index & 0x0F];
    if (umc6650Index >= 0x40 && umc6650Index <= 0x5F) return umc6650Ram[umc6650Index & 0x1F];
    return 0;
}

// The index keeps 7 bits, so writing 0xC5 selects 0x45. The table range cannot be written; only
// the RAM range takes data.
void SystemBus::writeUmc6650(std::uint32_t address, std::uint8_t value) {
    if ((address & 1) == 0) return;
    if (address == kUmc6650Base + 3) {
        umc6650Index = value & 0x7F;
    } else if (umc6650Index >= 0x40 && umc6650Index <= 0x5F) {
        umc6650Ram[umc6650Index & 0x1F] = value;
    }
}

// Returns a byte in the low 8 bits. Word-sized registers and the palette give their high byte at
// the even address.
std::uint16_t SystemBus::readSlow8(std::uint32_t address) {
    if (address < 0xE80000) return 0;
    if (address < 0xE90000) return soundPort ? soundPort->read8(address) : soundRam[address & 0xFFFF];
    if (address < kIoBase + 0x40) {
        const std::uint16_t word = ioRegisterWord(address & 0x3E);
        return (address & 1) ? (word & 0xFF) : (word >> 8);
    }
    if (address >= kUmc6650Base && address < kUmc6650Base + 4) return readUmc6650(address);
    if (address < kSramBase) return 0;
    // Only odd SRAM addresses are backed, one cell per word. For example, 0xEC0003 reads sram[1],
    // while even addresses read 0xFF.
    if (address < 0xED0000) return (address & 1) ? sram[(address >> 1) & 0x7FFF] : 0xFF;
    if (address < kUm6618Base) return 0;
    if (address < kPaletteBase) return readUm6618Byte(video, address - kUm6618Base);
    if (address < 0xF00400) {
        const std::uint16_t word = video.palette[(address - kPaletteBase) >> 1];
        return (address & 1) ? (word & 0xFF) : (word >> 8);
    }
    if (inVideoRam(address)) return video.videoRam[address - kVideoRamBase];
    return 0;
}

// A word read at base + 0 of the UMC6650 returns the data port at base + 1, and one at base + 2
// returns the index at base + 3.
std::uint32_t SystemBus::readSlow16(std::uint32_t address) {
    if (address < 0xE80000) return 0;
    if (address < 0xE90000) return soundPort ? soundPort->read16(address)
                                             : (static_cast<std::uint32_t>(soundRam[address & 0xFFFF]) << 8) |
                                                   soundRam[(address & 0xFFFF) + 1];
    if (address < kIoBase + 0x40) return ioRegisterWord(address & 0x3E);
    if (address >= kUmc6650Base && address < kUmc6650Base + 4) return readUmc6650(address + 1);
    if (address < kSramBase) return 0;
    // An SRAM word puts 0xFF in the high byte and the cell in the low byte, matching the two byte
    // reads.
    if (address < 0xED0000) return 0xFF00u | sram[(address >> 1) & 0x7FFF];
    if (address < kUm6618Base) return 0;
    if (address < kPaletteBase) return readUm6618Word(video, address - kUm6618Base);
    if (address < 0xF00400) return video.palette[(address - kPaletteBase) >> 1];
    if (inVideoRam(address)) {
        const std::uint32_t offset = address - kVideoRamBase;
        return (static_cast<std::uint32_t>(video.videoRam[offset]) << 8) | video.videoRam[offset + 1];
    }
    return 0;
}

// ---- Writes ------------------------------------------------------------

namespace {

// ROM writes are ignored; the overlaid BIOS needs no cartridge.
std::uint8_t romWriteFault(bool overlayOn, std::uint32_t offset, bool cartridgePresent) {
    // The offset is relative to the window's start, which is why the high window subtracts
    // kHighWindow first.
    if (overlayOn && offset < kBiosBytes) return 0;
    return cartridgePresent ? 0 : kBusFaultNoCartridge;
}

}  // namespace

// lane 0 is a word write, 1 the high byte at an even address, and 2 the low byte. Offset 0x0A
// raises the host interrupt whatever the value. Offsets 0x20–0x2F go to DMA channel 0 and
// 0x30–0x3E to channel 1.
std::uint8_t SystemBus::writeIoRegister(std::uint32_t offset, std::uint16_t value, int lane) {
    switch (offset) {
        case 0x0A:
            if (soundPort == nullptr) return kBusFaultUnsupported;
            soundPort->raiseHostInterrupt();
            return 0;
        case 0x10:
            // A high-byte write takes the enable mask from the upper half; word and low-byte
            // writes take the low byte.
            setInterruptEnable(static_cast<std::uint8_t>(lane == 1 ? value >> 8 : value));
            return 0;
        case 0x14:
            writeTimerControl(value);
            return 0;
        case 0x16:
            writeTimerReload(value);
            return 0;
        case 0x1C: return writeControlRegister(value);
        default:
            if (offset >= 0x20) return writeDmaRegister(offset < 0x30 ? 0 : 1, offset, value);
            return 0;
    }
}

std::uint8_t SystemBus::writeSlow8(std::uint32_t address, std::uint8_t value) {
    if (address > kAddressMask) return kBusFaultAddressRange;
    if (address < 0x400000) return romWriteFault(!lowOverlayOff, address, cartridgePresent);
    if (address >= kHighWindow) return romWriteFault(!highOverlayOff, address - kHighWindow, cartridgePresent);
    if (address < 0xE80000) return 0;
    if (address < 0xE90000) {
        if (soundPort) return soundPort->write8(address, value);
        soundRam[address & 0xFFFF] = value;
        return 0;
    }
    if (address < kIoBase + 0x40) {
        const std::uint32_t offset = address & 0x3E;
        const bool high = (address & 1) == 0;
        std::uint16_t word = high ? static_cast<std::uint16_t>(value << 8) : value;
        // Register pairs keep their other half; DMA registers get zero there.
        if (offset == 0x14 || offset == 0x16 || offset == 0x1C) {
            const std::uint16_t old = offset == 0x14 ? timer.control : offset == 0x16 ? timer.reload : systemControl;
            // For example, writing 0x12 to the even byte of 0x1C while systemControl is 0x0003
            // yields 0x1203.
            word = high ? static_cast<std::uint16_t>((old & 0x00FF) | word) : static_cast<std::uint16_t>((old & 0xFF00) | word);
        }
        return writeIoRegister(offset, word, high ? 1 : 2);
    }
    if (address >= kUmc6650Base && address < kUmc6650Base + 4) {
        writeUmc6650(address, value);
        return 0;
    }
    if (address < kSramBase) return 0;
    if (address < 0xED0000) {
        if ((address & 1) != 0) {
            std::uint8_t& cell = sram[(address >> 1) & 0x7FFF];
            // sramDirty is raised only by a changed value, so rewriting the same byte leaves it
            // clear.
            if (cell != value) sramDirty = true;
            cell = value;
        }
        return 0;
    }
    if (address < kUm6618Base) return 0;
    // The UM6618 register block spans 0xF00000 to 0xF001FF.
    if (address < kPaletteBase) return writeUm6618Register(video, address - kUm6618Base, value);
    if (address < 0xF00400) {
        std::uint16_t& word = video.palette[(address - kPaletteBase) >> 1];
        // Palette words are big-endian, so the odd byte replaces the low half.
        word = (address & 1) ? static_cast<std::uint16_t>((word & 0xFF00) | value)
                             : static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
        return 0;
    }
    if (inVideoRam(address)) video.videoRam[address - kVideoRamBase] = value;
    return 0;
}

std::uint8_t SystemBus::writeSlow16(std::uint32_t address, std::uint16_t value) {
    if (address > kAddressMask) return kBusFaultAddressRange;
    if (address < 0x400000) return romWriteFault(!lowOverlayOff, address, cartridgePresent);
    if (address >= kHighWindow) return romWriteFault(!highOverlayOff, address - kHighWindow, cartridgePresent);
    if (address < 0xE80000) return 0;
    if (address < 0xE90000) {
        if (soundPort) return soundPort->write16(address, value);
        soundRam[address & 0xFFFF] = static_cast<std::uint8_t>(value >> 8);
        soundRam[(address & 0xFFFF) + 1] = static_cast<std::uint8_t>(value);
        return 0;
    }
    if (address < kIoBase + 0x40) return writeIoRegister(address & 0x3E, value, 0);
    if (address >= kUmc6650Base && address < kUmc6650Base + 4) {
        // A word write sends its low byte to the odd address, so a word written at base + 2 sets
        // the index.
        writeUmc6650(address + 1, static_cast<std::uint8_t>(value));
        return 0;
    }
    if (address < kSramBase) return 0;
    // A word write to SRAM keeps only its low byte and goes through the byte path, so the dirty
    // rule applies once.
    if (address < 0xED0000) return writeSlow8(address + 1, static_cast<std::uint8_t>(value));
    if (address < kUm6618Base) return 0;
    if (address < kPaletteBase) return writeUm6618Word(video, address - kUm6618Base, value);
    if (address < 0xF00400) {
        video.palette[(address - kPaletteBase) >> 1] = value;
        return 0;
    }
    if (inVideoRam(address)) {
        const std::uint32_t offset = address - kVideoRamBase;
        video.videoRam[offset] = static_cast<std::uint8_t>(value >> 8);
        video.videoRam[offset + 1] = static_cast<std::uint8_t>(value);
    }
    return 0;
}

// ---- Registers ---------------------------------------------------------

void SystemBus::setInterruptEnable(std::uint8_t value) {
    // checkSystemBusSnapshot requires these two copies to be equal, so every enable change goes
    // through here.
    interruptEnable = value;
    timer.interruptEnableCopy = value;
}

std::uint8_t SystemBus::writeControlRegister(std::uint16_t word) {
    // Bit 0 is the sound run line. A change needs a port, and raising it also needs the port to be
    // ready. Both faults return before systemControl is stored, so the register keeps its old
    // value.
    const bool runChanged = ((word ^ systemControl) & 1) != 0;
    if (runChanged) {
        if (soundPort == nullptr) return kBusFaultUnsupported;
        if ((word & 1) != 0 && !soundPort->isReady()) return kBusFaultUnsupported;
        soundPort->setRunLine(static_cast<std::uint8_t>(word & 1));
    }
    // Only 0→1 transitions act. Clearing bit 1 or bit 3 later does not bring an overlay back; for
    // example, 0x0001 → 0x000B switches off both overlays.
    const std::uint16_t rising = static_cast<std::uint16_t>(word & ~systemControl);
    if ((rising & 0x0002) != 0) lowOverlayOff = true;
    if ((rising & 0x0008) != 0) highOverlayOff = true;
    systemControl = word;
    return 0;
}

void SystemBus::writeTimerControl(std::uint16_t word) {
    // Each write reprograms the timer at once; byte writes arrive already merged with the other
    // half.
    timer.control = word;
    programIoTimer(timer);
}

void SystemBus::writeTimerReload(std::uint16_t word) {
    timer.reload = word;
    programIoTimer(timer);
}

void SystemBus::attachSoundHostPort(SoundHostPort* port) {
    // setRunLine ignores an unchanged line, so dropping it unconditionally
    // only acts on a port whose run line is raised.
    if (soundPort != nullptr) soundPort->setRunLine(0);
    soundPort = port;
    if (soundPort != nullptr) soundPort->setRunLine(0);
}

// SRAM and the cartridge survive a reset. Everything else here returns to power-on values even
// when the sound port's reset fails, and that failure is reported only by the return value.
bool SystemBus::coldReset() {
    soundRam.fill(0);
    workRam.fill(0);
    timer = IoTimer{};
    soundCpuCycles = 0;
    dma = {};
    dmaDepth = 0;
    dmaMoved = 0;
    clearUm6618Registers(video);
    umc6650Ram.fill(0);
    // Index 0x7F selects neither the table nor RAM, so the data port reads 0 after a reset.
    umc6650Index = 0x7F;
    const bool soundReady = soundPort == nullptr || soundPort->reset();
    systemControl = 0;
    setInterruptEnable(0);
    timer.pending = false;
    lowOverlayOff = false;
    highOverlayOff = false;
    return soundReady;
}

// ---- DMA ---------------------------------------------------------------

bool SystemBus::spendDmaBudget() { return ++dmaMoved <= kDmaTransferBudget; }

// The low nibble picks the register within the channel. The source and destination are set as a
// high and a low half. Any of the 0x8800 bits in control starts a run inside this write, zero
// stops the channel, and any other value faults.
std::uint8_t SystemBus::writeDmaRegister(int channelIndex, std::uint32_t address, std::uint16_t value) {
    DmaChannel& channel = dma[channelIndex & 1];
    switch (address & 0x0F) {
        case 0x0: channel.source = (channel.source & 0x0000FFFF) | (static_cast<std::uint32_t>(value) << 16); return 0;
        case 0x2: channel.source = (channel.source & 0xFFFF0000) | value; return 0;
        case 0x4: channel.destination = (channel.destination & 0x0000FFFF) | (static_cast<std::uint32_t>(value) << 16); return 0;
        case 0x6: channel.destination = (channel.destination & 0xFFFF0000) | value; return 0;
        case 0x8: channel.count = value; return 0;
        case 0xA:
            if ((value & 0x8800) != 0) return runChannel(channel, value);
            if (value != 0) return kBusFaultUnsupported;
            channel.control = 0;
            return 0;
        default: return 0;
    }
}

// Up to 8 runs may nest, since a transfer's writes can start another DMA. dmaMoved resets only at
// the outermost level, so nested runs share kDmaTransferBudget. count + 1 transfers run, so 0
// gives 1 and 0xFFFF gives 65536.
std::uint8_t SystemBus::runChannel(DmaChannel& channel, std::uint16_t control) {
    if (dmaDepth > 7) return kBusFaultUnsupported;
    if (dmaDepth == 0) dmaMoved = 0;
    ++dmaDepth;
    std::uint32_t source = channel.source & kAddressMask;
    std::uint32_t destination = channel.destination & kAddressMask;
    const std::uint32_t transfers = static_cast<std::uint32_t>(channel.count) + 1;
    const bool destinationDown = (control & 0x0400) != 0;
    const bool sourceDown = (control & 0x0200) != 0;
    std::uint8_t fault = 0;
    for (std::uint32_t i = 0; i < transfers && fault == 0; ++i) {
        if (!spendDmaBudget()) {
            fault = kBusFaultUnsupported;
            break;
        }
        // With exactly 0xA800, video RAM destinations get zero words in steps of 2. Elsewhere each
        // byte comes from source offset by the destination's low bit. The source does not advance
        // in this mode.
        if (control == 0xA800) {
            if (inVideoRam(destination)) {
                fault = write16(destination, 0);
                destination += destinationDown ? -2u : 2u;
            } else {
                const std::uint16_t read = read8((source + (destination & 1)) & kAddressMask);
                fault = static_cast<std::uint8_t>(read >> 8);
                if (fault == 0) fault = write8(destination, static_cast<std::uint8_t>(read));
                destination += destinationDown ? -1u : 1u;
            }
        } else if ((control & 0x1000) != 0) {
            const std::uint32_t read = read16(source);
            fault = static_cast<std::uint8_t>(read >> 16);
            if (fault == 0) fault = write16(destination, static_cast<std::uint16_t>(read));
            source = (source + (sourceDown ? -2u : 2u)) & kAddressMask;
            destination = (destination + (destinationDown ? -2u : 2u)) & kAddressMask;
            // Bit 0x0100 keeps the destination inside a 16-byte block: ascending from ...0E to
            // ...10 wraps it back to ...00.
            if ((control & 0x0100) != 0 && (destination & 0x0F) == 0) destination -= 16;
        } else {
            const std::uint16_t read = read8(source);
            fault = static_cast<std::uint8_t>(read >> 8);
            if (fault == 0) fault = write8(destination, static_cast<std::uint8_t>(read));
            source += sourceDown ? -1u : 1u;
            destination += destinationDown ? -1u : 1u;
        }
        source &= kAddressMask;
        destination &= kAddressMask;
    }
    // A faulted run leaves the channel's stored addresses and control as they were. A completed
    // run stores the addresses just past the last transfer.
    --dmaDepth;
    if (fault != 0) return fault;
    channel.source = source;
    channel.destination = destination;
    channel.control = control;
    return 0;
}

// Shares the depth limit and budget with channel DMA. Strides count words, so the byte step is
// twice the stride. When fill bit 0 is set, zero words are written and nothing is read.
std::uint8_t SystemBus::runSpriteDma(const SpriteDmaDescriptor& descriptor) {
    if (dmaDepth > 7) return kBusFaultUnsupported;
    if (dmaDepth == 0) dmaMoved = 0;
    ++dmaDepth;
    std::uint32_t readAddress = descriptor.readAddress;
    std::uint32_t writeAddress = descriptor.writeAddress;
    const bool fill = (descriptor.fill & 1) != 0;
    std::uint8_t fault = 0;
    for (std::uint32_t i = 0; i < descriptor.wordCount && fault == 0; ++i) {
        if (!spendDmaBudget()) {
            fault = kBusFaultUnsupported;
            break;
        }
        std::uint16_t word = 0;
        if (!fill) {
            const std::uint32_t read = read16(readAddress);
            fault = static_cast<std::uint8_t>(read >> 16);
            if (fault != 0) break;
            word = static_cast<std::uint16_t>(read);
        }
        fault = write16(writeAddress, word);
        if (descriptor.fill == 0) readAddress += 2u * descriptor.readStride;
        writeAddress += 2u * descriptor.writeStride;
    }
    --dmaDepth;
    return fault;
}

// ---- Saved state -------------------------------------------------------

void captureSystemBusSnapshot(const SystemBus& bus, SystemBusSnapshot& record) {
    // Only the cartridge size and the presence flags are recorded, to be matched against the live
    // bus. The sound port, dmaDepth and dmaMoved are not part of the record.
    record.version = 1;
    record.soundRam = bus.soundRam;
    record.workRam = bus.workRam;
    record.sram = bus.sram;
    record.timer = captureIoTimerState(bus.timer);
    record.soundCpuCycles = bus.soundCpuCycles;
    record.dma = bus.dma;
    record.videoVersion = 1;
    record.video.registers = bus.video.registers;
    record.video.decoded = bus.video.decoded;
    record.video.palette = bus.video.palette;
    record.video.videoRam = bus.video.videoRam;
    record.umc6650Ram = bus.umc6650Ram;
    record.umc6650Index = bus.umc6650Index;
    record.umc6650Present = bus.umc6650Present ? 1 : 0;
    record.cartridgeSize = static_cast<std::uint32_t>(bus.cartridge.size());
    record.systemControl = bus.systemControl;
    record.interruptEnable = bus.interruptEnable;
    record.cartridgePresent = bus.cartridgePresent ? 1 : 0;
    record.lowOverlayOff = bus.lowOverlayOff ? 1 : 0;
    record.highOverlayOff = bus.highOverlayOff ? 1 : 0;
    record.sramDirty = bus.sramDirty ? 1 : 0;
}

// Rejects records the live machine could not have produced. The cartridge presence and size must
// match the live bus. The enable mask must equal the timer's copy. A set overlay bit must come
// with its overlay flag off, a running sound line needs a port, and the index must be 7 bits. The
// timer state is tried on a scratch timer so a rejected record leaves the live one untouched.
bool checkSystemBusSnapshot(const SystemBus& live, const SystemBusSnapshot& record) {
    if (record.version != 1) return false;
    if ((record.cartridgePresent != 0) != live.cartridgePresent) return false;
    if (record.cartridgeSize != live.cartridge.size() || record.cartridgeSize > kCartridgeMaxBytes) return false;
    if (record.interruptEnable != record.timer.interruptEnableCopy) return false;
    if ((record.systemControl & 0x0002) != 0 && record.lowOverlayOff == 0) return false;
    if ((record.systemControl & 0x0008) != 0 && record.highOverlayOff == 0) return false;
    if ((record.systemControl & 0x0001) != 0 && live.soundPort == nullptr) return false;
    if (!checkUm6618Registers(record.videoVersion, record.video)) return false;
    IoTimer scratch;
    if (!applyIoTimerState(scratch, record.timer)) return false;
    if ((record.umc6650Index & 0x80) != 0) return false;
    return (record.umc6650Present != 0) == live.umc6650Present;
}

// Validation runs first, so a rejected record changes nothing. The sound port's run line is not
// driven here, and the presence flags are left as checked.
bool applySystemBusSnapshot(SystemBus& live, const SystemBusSnapshot& record) {
    if (!checkSystemBusSnapshot(live, record)) return false;
    live.soundRam = record.soundRam;
    live.workRam = record.workRam;
    live.sram = record.sram;
    applyIoTimerState(live.timer, record.timer);
    live.soundCpuCycles = record.soundCpuCycles;
    live.dma = record.dma;
    live.video.registers = record.video.registers;
    live.video.decoded = record.video.decoded;
    live.video.palette = record.video.palette;
    live.video.videoRam = record.video.videoRam;
    live.umc6650Ram = record.umc6650Ram;
    live.umc6650Index = record.umc6650Index;
    live.systemControl = record.systemControl;
    live.interruptEnable = record.interruptEnable;
    live.lowOverlayOff = record.lowOverlayOff != 0;
    live.highOverlayOff = record.highOverlayOff != 0;
    live.sramDirty = record.sramDirty != 0;
    // Depth 0 makes the next DMA start reset the shared budget.
    live.dmaDepth = 0;
    return true;
}

}  // namespace qira::hardware
