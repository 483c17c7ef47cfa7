#pragma once
// The 68000's view of the console: BIOS and cartridge ROM, work RAM, the
// battery-backed SRAM, the window onto the sound processor's RAM, the UM6618
// registers, palette and video RAM, the I/O registers (interrupt enable, I/O
// timer, DMA, system control) and the UMC6650 port. Every access answers a
// fault code (0 = success); the bus never throws.

#include <array>
#include <cstdint>
#include <vector>

#include "machine/Interfaces.h"
#include "machine/IoTimer.h"
#include "machine/video/Um6618Registers.h"

namespace qira::hardware {

inline constexpr std::size_t kBiosBytes = 4'096;
inline constexpr std::size_t kCartridgeMaxBytes = 0x400000;
inline constexpr std::size_t kSoundRamBytes = 65'536;
inline constexpr std::size_t kWorkRamBytes = 65'536;
inline constexpr std::size_t kSramBytes = 32'768;

// Bus fault codes of the 68000 map.
inline constexpr std::uint8_t kBusFaultAddressRange = 2;
inline constexpr std::uint8_t kBusFaultOddWord = 7;
inline constexpr std::uint8_t kBusFaultNoCartridge = 11;
inline constexpr std::uint8_t kBusFaultUnsupported = 12;

// The most words (or bytes) that one DMA start from the 68000 may move,
// nested transfers included. Transfers that keep restarting each other
// would otherwise run billions of accesses inside one write.
inline constexpr std::uint64_t kDmaTransferBudget = 16ull * 1024 * 1024;

struct DmaChannel {
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint16_t count = 0;  // transfers - 1
    std::uint16_t control = 0;
};

struct SystemBusSnapshot;

class SystemBus final : public core::AddressBus, public Um6618SpriteDmaHost {
public:
    SystemBus();
    ~SystemBus() override = default;
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    // The address map's fixed points.
    static constexpr std::uint32_t kAddressMask = 0xFFFFFF;
    static constexpr std::uint32_t kHighWindow = 0xF80000;
    static constexpr std::uint32_t kWorkRamBase = 0xFC0000;
    // A fault code in a read's answer: bits 8-15 of a byte read, 16-23 of a word read.
    static constexpr std::uint16_t byteFault(std::uint8_t fault) { return static_cast<std::uint16_t>(fault << 8); }
    static constexpr std::uint32_t wordFault(std::uint8_t fault) { return static_cast<std::uint32_t>(fault) << 16; }

    // Work RAM and the cartridge windows here, so that the 68000's accesses
    // there compile into the core; everything else out of line.
    [[gnu::always_inline]] std::uint16_t read8(std::uint32_t address) override {
        if (address < 0x400000) return readCartridgeSpace8(address, !lowOverlayOff);
        if (address >= kWorkRamBase) {
            if (address > kAddressMask) return byteFault(kBusFaultAddressRange);
            return workRam[address & 0xFFFF];
        }
        if (address >= kHighWindow) return readCartridgeSpace8(address - kHighWindow, !highOverlayOff);
        return readSlow8(address);
    }
    [[gnu::always_inline]] std::uint32_t read16(std::uint32_t address) override {
        if ((address & 1) != 0) return wordFault(kBusFaultOddWord);
        if (address < 0x400000) return readCartridgeSpace16(address, !lowOverlayOff);
        if (address >= kWorkRamBase) {
            if (address > kAddressMask) return wordFault(kBusFaultAddressRange);
            const std::uint32_t offset = address & 0xFFFF;
            return (static_cast<std::uint32_t>(workRam[offset]) << 8) | workRam[offset + 1];
        }
        if (address >= kHighWindow) return readCartridgeSpace16(address - kHighWindow, !highOverlayOff);
        return readSlow16(address);
    }
    [[gnu::always_inline]] std::uint8_t write8(std::uint32_t address, std::uint8_t value) override {
        if (address >= kWorkRamBase && address <= kAddressMask) {
            workRam[address & 0xFFFF] = value;
            return 0;
        }
        return writeSlow8(address, value);
    }
    [[gnu::always_inline]] std::uint8_t write16(std::uint32_t address, std::uint16_t value) override {
        if ((address & 1) != 0) return kBusFaultOddWord;
        if (address >= kWorkRamBase && address <= kAddressMask) {
            const std::uint32_t offset = address & 0xFFFF;
            workRam[offset] = static_cast<std::uint8_t>(value >> 8);
            workRam[offset + 1] = static_cast<std::uint8_t>(value);
            return 0;
        }
        return writeSlow16(address, value);
    }
    std::uint8_t runSpriteDma(const SpriteDmaDescriptor& descriptor) override;

    std::uint8_t writeControlRegister(std::uint16_t word);
    std::uint8_t writeDmaRegister(int channel, std::uint32_t address, std::uint16_t value);
    void writeTimerControl(std::uint16_t word);
    void writeTimerReload(std::uint16_t word);
    IoTimerStepResult stepTimer(std::uint64_t ticks) { return stepIoTimer(timer, ticks); }
    DisplayStartTimerResult stepDisplayStartTimer() { return hardware::stepDisplayStartTimer(timer); }
    void acknowledgeTimer() { acknowledgeIoTimer(timer); }
    void setInterruptEnable(std::uint8_t value);

    // Attaches the sound processor's host port; a port whose run line was
    // raised by the control word first gets the line dropped.
    void attachSoundHostPort(SoundHostPort* port);
    SoundHostPort* soundHostPort() const { return soundPort; }

    // What the 68000's cold reset clears: sound and work RAM, timer, 65C02
    // cycle counter, DMA, UM6618 state, UMC6650 RAM and index, then (after
    // the sound port's reset) control word, interrupt enable and overlays.
    // Answers whether the sound side completed its reset (true without a port).
    bool coldReset();

    // Members, in the order of the saved machine.
    std::array<std::uint8_t, kBiosBytes> bios{};
    std::vector<std::uint8_t> cartridge;  // at most 4 MiB; empty = none
    std::array<std::uint8_t, kSoundRamBytes> soundRam{};
    std::array<std::uint8_t, kWorkRamBytes> workRam{};
    std::array<std::uint8_t, kSramBytes> sram{};
    IoTimer timer{};
    std::uint64_t soundCpuCycles = 0;  // 65C02 cycles since it last started
    std::array<DmaChannel, 2> dma{};
    Um6618Registers video{};
    std::array<std::uint8_t, 16> umc6650Table{};
    std::array<std::uint8_t, 32> umc6650Ram{};
    std::uint8_t umc6650Index = 0x7F;
    bool umc6650Present = false;
    SoundHostPort* soundPort = nullptr;
    std::uint16_t systemControl = 0;  // bit 0 run line, bit 1 low overlay off, bit 3 high overlay off
    std::uint8_t interruptEnable = 0;  // bit 3 display-start timer, bit 4 line (4), bit 7 vblank (7)
    bool cartridgePresent = false;
    bool lowOverlayOff = false;
    bool highOverlayOff = false;
    bool sramDirty = false;
    std::uint8_t dmaDepth = 0;

private:
    // The overlay is checked before the cartridge-present check: while an
    // overlay is on, its 4 KiB show the BIOS whether or not a cartridge is
    // loaded, and writes there are ignored without a fault. Everything else
    // in the two cartridge windows faults with 11 when no cartridge is present.
    std::uint16_t readCartridgeSpace8(std::uint32_t offset, bool overlayOn) {
        if (overlayOn && offset < kBiosBytes) return bios[offset];
        if (!cartridgePresent) return byteFault(kBusFaultNoCartridge);
        return offset < cartridge.size() ? cartridge[offset] : 0xFF;
    }
    std::uint32_t readCartridgeSpace16(std::uint32_t offset, bool overlayOn) {
        if (overlayOn && offset < kBiosBytes) return (static_cast<std::uint32_t>(bios[offset]) << 8) | bios[offset + 1];
        if (!cartridgePresent) return wordFault(kBusFaultNoCartridge);
        const std::size_t size = cartridge.size();
        const std::uint32_t high = offset < size ? cartridge[offset] : 0xFF;
        const std::uint32_t low = offset + 1 < size ? cartridge[offset + 1] : 0xFF;
        return (high << 8) | low;
    }
    std::uint16_t ioRegisterWord(std::uint32_t offset);
    std::uint8_t writeIoRegister(std::uint32_t offset, std::uint16_t value, int lane);
    std::uint16_t readUmc6650(std::uint32_t address);
    void writeUmc6650(std::uint32_t address, std::uint8_t value);
    std::uint16_t readSlow8(std::uint32_t address);
    std::uint32_t readSlow16(std::uint32_t address);
    std::uint8_t writeSlow8(std::uint32_t address, std::uint8_t value);
    std::uint8_t writeSlow16(std::uint32_t address, std::uint16_t value);
    std::uint8_t runChannel(DmaChannel& channel, std::uint16_t control);
    bool spendDmaBudget();

    std::uint64_t dmaMoved = 0;  // units moved since the outermost DMA start
};

struct SystemBusSnapshot {
    std::uint16_t version = 1;
    std::array<std::uint8_t, kSoundRamBytes> soundRam{};
    std::array<std::uint8_t, kWorkRamBytes> workRam{};
    std::array<std::uint8_t, kSramBytes> sram{};
    IoTimerState timer{};
    std::uint64_t soundCpuCycles = 0;
    std::array<DmaChannel, 2> dma{};
    std::uint16_t videoVersion = 1;
    Um6618Registers video{};  // attachments are not part of the record
    std::array<std::uint8_t, 32> umc6650Ram{};
    std::uint8_t umc6650Index = 0;
    std::uint8_t umc6650Present = 0;
    std::uint32_t cartridgeSize = 0;
    std::uint16_t systemControl = 0;
    std::uint8_t interruptEnable = 0;
    std::uint8_t cartridgePresent = 0;
    std::uint8_t lowOverlayOff = 0;
    std::uint8_t highOverlayOff = 0;
    std::uint8_t sramDirty = 0;
};

void captureSystemBusSnapshot(const SystemBus& bus, SystemBusSnapshot& record);
bool checkSystemBusSnapshot(const SystemBus& live, const SystemBusSnapshot& record);
// Copies a checked record into the live bus; the I/O timer is rebuilt from
// its saved form. Answers false (nothing changed) when the check fails.
bool applySystemBusSnapshot(SystemBus& live, const SystemBusSnapshot& record);

}  // namespace qira::hardware
