// The 68000 memory map, the control word, SRAM and the UMC6650 port.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "FakeSoundPort.h"
#include "machine/SystemBus.h"

namespace {

using qira::hardware::SystemBus;

// Fills the BIOS and the cartridge with different formulas so that a read's value shows which
// store answered. For example, biosByte(0xFFF) is 0xA5 while cartByte(0x1000) is 0x01.
std::uint32_t biosByte(std::uint32_t i) { return (i ^ 0x5A) & 0xFF; }
// The i >> 16 term makes each 64 KiB block of a large cartridge differ, so a read that drops a
// high address bit gets a different byte.
std::uint32_t cartByte(std::uint32_t i) { return ((i * 3 + 1) ^ (i >> 16)) & 0xFF; }

// A byte for the index of a 16-bit address that differs between any two
// indexes one bit apart, so that a lost or swapped address bit shows.
std::uint8_t pattern(std::uint32_t i, std::uint8_t salt) { return static_cast<std::uint8_t>(i ^ (i >> 8) ^ salt); }

// Builds a bus whose BIOS, cartridge, work RAM and SRAM each hold a distinct formula, so a read's
// value names its source. A cartSize of 0 leaves the cartridge empty and marks it absent.
std::unique_ptr<SystemBus> makeBus(std::uint32_t cartSize) {
    auto bus = std::make_unique<SystemBus>();
    for (std::uint32_t i = 0; i < bus->bios.size(); ++i) bus->bios[i] = static_cast<std::uint8_t>(biosByte(i));
    // Work RAM byte i holds i * 5 truncated, so index 0xFFFF holds 0xFB, the value LastWorkRamByte
    // expects at 0xFFFFFF.
    for (std::uint32_t i = 0; i < bus->workRam.size(); ++i) bus->workRam[i] = static_cast<std::uint8_t>(i * 5);
    // SRAM byte i holds i + 0x40. The cases read sram[0] as 0x40 at 0xEC0001, sram[2] as 0x42 in
    // the low half of the word at 0xEC0004, and sram[8] as 0x48 at 0xEC0011.
    for (std::uint32_t i = 0; i < bus->sram.size(); ++i) bus->sram[i] = static_cast<std::uint8_t>(i + 0x40);
    bus->cartridge.resize(cartSize);
    for (std::uint32_t i = 0; i < cartSize; ++i) bus->cartridge[i] = static_cast<std::uint8_t>(cartByte(i));
    bus->cartridgePresent = cartSize != 0;
    // These sound RAM bytes are what the table expects back for the mailbox word at 0xE90004
    // (0x1234) and for both halves of the word at 0xE9000C (0x3C3C).
    bus->soundRam[0x040A] = 0x3C;
    bus->soundRam[0x040C] = 0x12;
    bus->soundRam[0x040D] = 0x34;
    return bus;
}

// None skips that phase of a case, so a case may only write, only read, or write and then read.
enum Op { None, R8, R16, W8, W16 };

// One row of the memory map table: an optional write whose returned fault is checked, then an
// optional read compared with expected.
struct MapCase {
    const char* name;
    bool lowOff, highOff;
    std::uint32_t cartSize;
    Op write;
    std::uint32_t writeAddress;
    std::uint16_t writeValue;
    std::uint8_t writeFault;
    Op read;
    std::uint32_t readAddress;
    std::uint32_t expected;  // value with the fault code above it, as the bus answers
};

// The cartridge sizes the cases use: 8 KiB, 2 MiB and 4 MiB.
constexpr std::uint32_t k8K = 0x2000, k2M = 0x200000, k4M = 0x400000;
// A read's result carries its fault code just above the data, so b() shifts by 8 for byte reads
// and w() by 16 for word reads. b(11) is 0xB00, and a fault of 0 leaves the plain value.
constexpr std::uint32_t b(std::uint32_t fault) { return fault << 8; }
constexpr std::uint32_t w(std::uint32_t fault) { return fault << 16; }

class MemoryMap : public ::testing::TestWithParam<MapCase> {};

// The overlay flags are set directly, so each case fixes its mapping before any access.
TEST_P(MemoryMap, Access) {
    const MapCase& c = GetParam();
    auto bus = makeBus(c.cartSize);
    bus->lowOverlayOff = c.lowOff;
    bus->highOverlayOff = c.highOff;
    // The write's fault is checked on its own, so a write-only case such as OddWordWrite fails
    // without needing a read.
    if (c.write == W8) {
        EXPECT_EQ(bus->write8(c.writeAddress, static_cast<std::uint8_t>(c.writeValue)), c.writeFault);
    } else if (c.write == W16) {
        EXPECT_EQ(bus->write16(c.writeAddress, c.writeValue), c.writeFault);
    }
    if (c.read == R8) {
        EXPECT_EQ(bus->read8(c.readAddress), c.expected);
    } else if (c.read == R16) {
        EXPECT_EQ(bus->read16(c.readAddress), c.expected);
    }
}

// Together the cases pin down the edges. With the low overlay on, 0x000FFF reads the BIOS but
// 0x001000 already reads the cartridge. A 2 MiB cartridge reads 0xFFFF past its end, and a
// 0x1001-byte cartridge gives a word at 0x1000 whose low half is 0xFF. Even SRAM addresses read
// 0xFF. The two writes made without a port expect fault 12, while unmapped areas read 0 with no
// fault.
const MapCase kMapCases[] = {
    {"LowOverlayLastBiosByte", false, false, k8K, None, 0, 0, 0, R8, 0x000FFF, biosByte(0xFFF)},
    {"LowOverlayEndsAt4K", false, false, k8K, None, 0, 0, 0, R8, 0x001000, cartByte(0x1000)},
    {"LowOverlayOffShowsCartridge", true, false, k8K, None, 0, 0, 0, R16, 0x000000, cartByte(0) << 8 | cartByte(1)},
    {"BiosWithoutCartridge", false, false, 0, None, 0, 0, 0, R16, 0x000010, biosByte(0x10) << 8 | biosByte(0x11)},
    {"CartridgeWindowWithoutCartridge", false, false, 0, None, 0, 0, 0, R8, 0x001000, b(11)},
    {"HighWindowWithoutCartridge", true, true, 0, None, 0, 0, 0, R16, 0xF80000, w(11)},
    {"RomWriteWithoutCartridge", true, true, 0, W8, 0x002000, 1, 11, None, 0, 0},
    {"OverlaidBiosWriteWithoutCartridge", false, false, 0, W16, 0x000010, 1, 0, R8, 0x000010, biosByte(0x10)},
    {"RomWriteIgnored", true, true, k8K, W16, 0x000100, 0xBEEF, 0, R8, 0x000100, cartByte(0x100)},
    {"LastWordOf4MiB", true, true, k4M, None, 0, 0, 0, R16, 0x3FFFFE, cartByte(0x3FFFFE) << 8 | cartByte(0x3FFFFF)},
    {"PastEndOf2MiB", true, true, k2M, None, 0, 0, 0, R16, 0x3FFFFE, 0xFFFF},
    {"WordStraddlingTheEnd", true, true, 0x1001, None, 0, 0, 0, R16, 0x001000, cartByte(0x1000) << 8 | 0xFF},
    {"HighOverlayShowsBios", false, false, k8K, None, 0, 0, 0, R8, 0xF80FFF, biosByte(0xFFF)},
    {"HighWindowIsCartridge", false, true, k8K, None, 0, 0, 0, R8, 0xF80000, cartByte(0)},
    {"HighWindowPastOverlay", false, false, k8K, None, 0, 0, 0, R8, 0xF81001, cartByte(0x1001)},
    {"OddWordRead", true, true, k8K, None, 0, 0, 0, R16, 0xFC0001, w(7)},
    {"OddWordBeforeRange", true, true, k8K, None, 0, 0, 0, R16, 0x1000001, w(7)},
    {"OddWordWrite", true, true, k8K, W16, 0xFC0001, 0, 7, None, 0, 0},
    {"ByteBeyond24Bits", true, true, k8K, None, 0, 0, 0, R8, 0x1000000, b(2)},
    {"WordWriteBeyond24Bits", true, true, k8K, W16, 0x1000000, 0, 2, None, 0, 0},
    {"LastWorkRamByte", true, true, k8K, None, 0, 0, 0, R8, 0xFFFFFF, static_cast<std::uint8_t>(0xFFFF * 5)},
    {"WorkRamMirror", true, true, k8K, W16, 0xFD0010, 0xCAFE, 0, R16, 0xFC0010, 0xCAFE},
    {"UnmappedLowRead", true, true, k8K, W16, 0x400000, 0x1234, 0, R16, 0x400000, 0},
    {"UnmappedIoTail", true, true, k8K, None, 0, 0, 0, R8, 0xE90041, 0},
    {"UnmappedAfterUmc6650", true, true, k8K, None, 0, 0, 0, R16, 0xEB0D04, 0},
    {"UnmappedAfterSram", true, true, k8K, None, 0, 0, 0, R8, 0xED0001, 0},
    {"UnmappedAfterPalette", true, true, k8K, None, 0, 0, 0, R16, 0xF00400, 0},
    {"UnmappedAfterVideoRam", true, true, k8K, None, 0, 0, 0, R16, 0xF60000, 0},
    {"SoundRamMailboxWord", true, true, k8K, None, 0, 0, 0, R16, 0xE90004, 0x1234},
    {"SoundRamMailboxLowByte", true, true, k8K, None, 0, 0, 0, R8, 0xE90005, 0x34},
    {"ReadsAsAllOnes", true, true, k8K, None, 0, 0, 0, R16, 0xE9001E, 0xFFFF},
    {"HostAttentionByteTwice", true, true, k8K, None, 0, 0, 0, R16, 0xE9000C, 0x3C3C},
    {"InterruptEnableByteWrite", true, true, k8K, W8, 0xE90011, 0x90, 0, R16, 0xE90010, 0x9090},
    {"InterruptEnableWordUsesLowByte", true, true, k8K, W16, 0xE90010, 0x1290, 0, R8, 0xE90010, 0x90},
    {"TimerControlHighByte", true, true, k8K, W8, 0xE90014, 0xA2, 0, R16, 0xE90014, 0xA200},
    {"TimerReloadLowByte", true, true, k8K, W8, 0xE90017, 0x05, 0, R16, 0xE90016, 0x0005},
    {"CountWriteIgnored", true, true, k8K, W16, 0xE90018, 0x7777, 0, R16, 0xE90018, 0},
    {"DmaRegistersAreWriteOnly", true, true, k8K, W16, 0xE90020, 0x00FC, 0, R16, 0xE90020, 0},
    {"SramOddByte", true, true, k8K, None, 0, 0, 0, R8, 0xEC0001, 0x40},
    {"SramEvenByte", true, true, k8K, None, 0, 0, 0, R8, 0xEC0002, 0xFF},
    {"SramWord", true, true, k8K, None, 0, 0, 0, R16, 0xEC0004, 0xFF42},
    {"SramMirror", true, true, k8K, None, 0, 0, 0, R8, 0xED0000 - 1, static_cast<std::uint8_t>(0x7FFF + 0x40)},
    {"SramWordWriteStoresLowByte", true, true, k8K, W16, 0xEC0010, 0x1299, 0, R16, 0xEC0010, 0xFF99},
    {"SramEvenWriteIgnored", true, true, k8K, W8, 0xEC0010, 0x99, 0, R8, 0xEC0011, 0x48},
    {"PaletteByteLanes", true, true, k8K, W16, 0xF00202, 0x1234, 0, R8, 0xF00203, 0x34},
    {"PaletteByteWriteKeepsHalf", true, true, k8K, W8, 0xF003FE, 0x7F, 0, R16, 0xF003FE, 0x7F00},
    {"VideoRamBigEndian", true, true, k8K, W16, 0xF5FFFE, 0xBEEF, 0, R8, 0xF5FFFF, 0xEF},
    {"SoundWindowWithoutPort", true, true, k8K, W16, 0xE8FFFE, 0xA1B2, 0, R8, 0xE8FFFF, 0xB2},
    {"HostInterruptWithoutPort", true, true, k8K, W8, 0xE9000B, 1, 12, None, 0, 0},
    {"RunLineWithoutPort", true, true, k8K, W16, 0xE9001C, 1, 12, R16, 0xE9001C, 0},
    {"Um6618Registers", true, true, k8K, W16, 0xF00100, 0x4321, 0, R16, 0xF00100, 0x4321},
};

// The name generator turns each case's name into the test name, so a failure reports the case.
// gtest accepts only letters, digits and underscores there, and the names keep to those.
INSTANTIATE_TEST_SUITE_P(Table, MemoryMap, ::testing::ValuesIn(kMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writing 0x0002 to the control word at 0xE9001C turns the low overlay off, so address 0 shows the
// cartridge. Writing 0 afterwards does not turn it back on; coldReset restores both overlays.
TEST(SystemBus, OverlayFlagsAreStickyUntilColdReset) {
    auto bus = makeBus(k8K);
    EXPECT_EQ(bus->write16(0xE9001C, 0x0002), 0);
    EXPECT_EQ(bus->read8(0x000000), cartByte(0));
    EXPECT_EQ(bus->write16(0xE9001C, 0x0000), 0);
    EXPECT_TRUE(bus->lowOverlayOff);
    EXPECT_EQ(bus->read8(0x000000), cartByte(0));
    EXPECT_FALSE(bus->highOverlayOff);
    EXPECT_EQ(bus->write8(0xE9001D, 0x08), 0);  // the low byte of the word
    EXPECT_TRUE(bus->highOverlayOff);
    bus->coldReset();
    EXPECT_FALSE(bus->lowOverlayOff);
    EXPECT_FALSE(bus->highOverlayOff);
    EXPECT_EQ(bus->read8(0x000000), biosByte(0));
}

// The cold reset clears the RAMs whole, the 65C02 cycle counter the count
// register shows, and the DMA channels' registers; the media stay.
TEST(SystemBus, ColdResetClearsTheMachineButNotTheMedia) {
    auto bus = makeBus(k8K);
    bus->soundRam.fill(0x77);
    bus->soundCpuCycles = 12'345;
    // The count register at 0xE90018 reads soundCpuCycles, so clearing the counter shows through
    // the bus as well as in the field.
    ASSERT_EQ(bus->read16(0xE90018), 12'345u);
    for (std::uint32_t offset = 0x20; offset < 0x40; offset += 2) {
        if ((offset & 0x0F) != 0x0A) {  // all but control
            // Writing 0x00F5 to each DMA register gives the channels' source, destination and
            // count nonzero values for the reset to clear.
            ASSERT_EQ(bus->write16(0xE90000 + offset, 0x00F5), 0);
        }
    }
    // These copies are taken before the reset and compared after it, showing that SRAM, BIOS and
    // cartridge keep their contents.
    const auto sram = bus->sram;
    const auto bios = bus->bios;
    const auto cartridge = bus->cartridge;
    // coldReset reports its outcome through its return value, which must be true here.
    EXPECT_TRUE(bus->coldReset());
    EXPECT_TRUE(std::all_of(bus->soundRam.begin(), bus->soundRam.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(bus->workRam.begin(), bus->workRam.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(bus->read16(0xE90018), 0u);
    for (const auto& channel : bus->dma) {
        EXPECT_EQ(channel.source, 0u);
        EXPECT_EQ(channel.destination, 0u);
        EXPECT_EQ(channel.count, 0u);
    }
    EXPECT_TRUE(bus->sram == sram);
    EXPECT_TRUE(bus->bios == bios);
    EXPECT_TRUE(bus->cartridge == cartridge);
}

// Dirty tracking compares the old byte with the new one. Rewriting 0x55 leaves the flag clear,
// while the word write's low byte 0x56 differs from the stored 0x55 and sets it.
TEST(SystemBus, SramDirtyOnlyWhenAByteChanges) {
    auto bus = makeBus(k8K);
    EXPECT_EQ(bus->write8(0xEC0001, 0x55), 0);
    EXPECT_EQ(bus->sram[0], 0x55);
    EXPECT_TRUE(bus->sramDirty);
    // The flag is cleared by hand so that the next write alone decides its value.
    bus->sramDirty = false;
    EXPECT_EQ(bus->write8(0xEC0001, 0x55), 0);
    EXPECT_FALSE(bus->sramDirty);
    EXPECT_EQ(bus->write16(0xEC0000, 0x0056), 0);
    EXPECT_TRUE(bus->sramDirty);
    const std::uint8_t before = bus->sram[0];
    bus->coldReset();
    EXPECT_EQ(bus->sram[0], before);  // SRAM survives the reset
}

// Every one of the 32,768 SRAM bytes through the window, in byte and word
// form: odd address A reaches byte (A >> 1) & 0x7FFF. A write that lands in
// the wrong half (or quarter, or ...) of SRAM shows in the pattern.
TEST(SystemBus, SramWindowReachesEveryByte) {
    auto bus = std::make_unique<SystemBus>();
    // Compares the whole SRAM with the pattern for one salt in a single step, so any byte stored
    // at the wrong index fails the comparison.
    const auto expectImage = [&](std::uint8_t salt) {
        std::array<std::uint8_t, 0x8000> image{};
        for (std::uint32_t i = 0; i < image.size(); ++i) image[i] = pattern(i, salt);
        return image == bus->sram;  // what the cartridge save writes out
    };
    // Byte writes at the odd addresses, word writes at the even ones.
    for (std::uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(bus->write8(0xEC0000 + 2 * i + 1, pattern(i, 0x00)), 0);
    EXPECT_TRUE(bus->sramDirty);
    EXPECT_TRUE(expectImage(0x00));
    // The 0x5A high byte of each word is dropped and only the low byte reaches SRAM, so the image
    // must match salt 0x3C.
    for (std::uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(bus->write16(0xEC0000 + 2 * i, 0x5A00 | pattern(i, 0x3C)), 0);
    EXPECT_TRUE(expectImage(0x3C));
    for (std::uint32_t i = 0; i < 0x8000; ++i) {
        const std::uint32_t address = 0xEC0000 + 2 * i;
        ASSERT_EQ(bus->read8(address + 1), pattern(i, 0x3C)) << std::hex << address;
        // Even SRAM addresses read 0xFF, and the word read places that 0xFF above the stored byte.
        ASSERT_EQ(bus->read8(address), 0xFF) << std::hex << address;
        ASSERT_EQ(bus->read16(address), 0xFF00u | pattern(i, 0x3C)) << std::hex << address;
    }
    // The same bytes again change nothing; a new one at the very top does.
    bus->sramDirty = false;
    // Rewriting every byte with its current value must leave sramDirty clear across all 32,768
    // addresses.
    for (std::uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(bus->write8(0xEC0000 + 2 * i + 1, pattern(i, 0x3C)), 0);
    EXPECT_FALSE(bus->sramDirty);
    // 0xECFFFE is the word for SRAM index (0xECFFFE - 0xEC0000) >> 1 = 0x7FFF, the top byte. The
    // inverted pattern guarantees that the byte changes.
    ASSERT_EQ(bus->write16(0xECFFFE, static_cast<std::uint8_t>(~pattern(0x7FFF, 0x3C))), 0);
    EXPECT_TRUE(bus->sramDirty);
    EXPECT_EQ(bus->sram[0x7FFF], static_cast<std::uint8_t>(~pattern(0x7FFF, 0x3C)));
}

// Work RAM through each of its four mirrors: written at one (in bytes or
// words), read as bytes and words at the next, every address patterned.
TEST(SystemBus, WorkRamReachesEveryByteInEveryMirror) {
    auto bus = std::make_unique<SystemBus>();
    for (std::uint32_t mirror = 0; mirror < 4; ++mirror) {
        // Mirror m starts at 0xFC0000 + m * 0x10000. next is the following mirror, wrapping from 3
        // back to 0 through the & 3.
        const std::uint32_t base = 0xFC0000 + mirror * 0x10000;
        const std::uint32_t next = 0xFC0000 + ((mirror + 1) & 3) * 0x10000;
        // The salts 0x01, 0x41, 0x81 and 0xC1 differ per mirror, so bytes left from the previous
        // pass cannot pass for the current one.
        const auto salt = static_cast<std::uint8_t>(0x40 * mirror + 1);
        // Even mirrors are filled with byte writes and odd ones with word writes, so both widths
        // reach every byte.
        if (mirror % 2 == 0) {
            for (std::uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(bus->write8(base + i, pattern(i, salt)), 0);
        } else {
            for (std::uint32_t i = 0; i < 0x10000; i += 2) {
                // The word puts the even-address byte in its high half, matching the big-endian
                // order that the reads then check.
                ASSERT_EQ(bus->write16(base + i, static_cast<std::uint16_t>(pattern(i, salt) << 8 | pattern(i + 1, salt))), 0);
            }
        }
        for (std::uint32_t i = 0; i < 0x10000; ++i) {
            // The backing array is checked directly as well as through the next mirror, so a write
            // to the wrong index cannot be hidden by a read from the same wrong index.
            ASSERT_EQ(bus->workRam[i], pattern(i, salt)) << std::hex << base + i;
            ASSERT_EQ(bus->read8(next + i), pattern(i, salt)) << std::hex << next + i;
            if (i % 2 == 0) {
                ASSERT_EQ(bus->read16(next + i), static_cast<std::uint32_t>(pattern(i, salt) << 8 | pattern(i + 1, salt)));
            }
        }
    }
}

// Attaching a port sets its run line to 0 at once. Raising the run bit is refused with fault 12
// while the port is not ready, but lowering it is not. The port is called only when the run bit
// changes, which gives the calls 0, 1, 0.
TEST(SystemBus, RunLineFollowsTheSoundSide) {
    auto bus = makeBus(k8K);
    qira::test::FakeSoundPort port;
    bus->attachSoundHostPort(&port);
    ASSERT_EQ(port.runLineCalls, std::vector<std::uint8_t>{0});
    port.ready = false;
    EXPECT_EQ(bus->write16(0xE9001C, 0x0003), 12);
    EXPECT_EQ(bus->systemControl, 0);
    EXPECT_FALSE(bus->lowOverlayOff);  // nothing stored
    port.ready = true;
    EXPECT_EQ(bus->write16(0xE9001C, 0x0001), 0);
    EXPECT_EQ(bus->write16(0xE9001C, 0x0003), 0);  // unchanged run bit: no call
    port.ready = false;
    EXPECT_EQ(bus->write16(0xE9001C, 0x0002), 0);  // dropping needs no readiness
    EXPECT_EQ(port.runLineCalls, (std::vector<std::uint8_t>{0, 1, 0}));
    // A word write at 0xE9000A and a byte write at 0xE9000B both reach the port's host interrupt,
    // which counts 2.
    EXPECT_EQ(bus->write16(0xE9000A, 0), 0);
    EXPECT_EQ(bus->write8(0xE9000B, 0), 0);
    EXPECT_EQ(port.hostInterrupts, 2);
    EXPECT_EQ(bus->read8(0xE80123), 0x23);  // forwarded to the port
    EXPECT_EQ(bus->read16(0xE80124), 0xA524u);
    qira::test::FakeSoundPort second;
    bus->attachSoundHostPort(&second);
    EXPECT_EQ(port.runLineCalls.back(), 0);
    EXPECT_EQ(second.runLineCalls, std::vector<std::uint8_t>{0});
}

// The index at 0xEB0D03 starts at 0x7F and keeps only seven bits, so writing 0xA5 selects 0x25.
// Indexes 0x20-0x2F read the table, so 0x25 gives table[5] = 0xE5, and 0x41 selects RAM byte 1.
TEST(SystemBus, Umc6650Port) {
    auto bus = makeBus(k8K);
    for (int i = 0; i < 16; ++i) bus->umc6650Table[i] = static_cast<std::uint8_t>(0xE0 + i);
    EXPECT_EQ(bus->read8(0xEB0D03), 0x7F);
    EXPECT_EQ(bus->write8(0xEB0D03, 0xA5), 0);
    EXPECT_EQ(bus->umc6650Index, 0x25);
    EXPECT_EQ(bus->read8(0xEB0D01), 0xE5);
    EXPECT_EQ(bus->read16(0xEB0D00), 0x00E5u);
    EXPECT_EQ(bus->read8(0xEB0D00), 0);  // even bytes read 0
    EXPECT_EQ(bus->write8(0xEB0D01, 0x99), 0);  // the table cannot be written
    EXPECT_EQ(bus->read8(0xEB0D01), 0xE5);
    // A word write at 0xEB0D02 sets the index from its low byte, and one at 0xEB0D00 stores its
    // low byte as data.
    EXPECT_EQ(bus->write16(0xEB0D02, 0x0041), 0);
    EXPECT_EQ(bus->write16(0xEB0D00, 0x0012), 0);
    EXPECT_EQ(bus->umc6650Ram[1], 0x12);
    EXPECT_EQ(bus->read8(0xEB0D01), 0x12);
    EXPECT_EQ(bus->write8(0xEB0D02, 0x30), 0);  // even byte: ignored
    EXPECT_EQ(bus->umc6650Index, 0x41);
    // Index 0x30 lies outside both the table and the RAM ranges, so the data port reads 0 there.
    EXPECT_EQ(bus->write8(0xEB0D03, 0x30), 0);
    EXPECT_EQ(bus->read8(0xEB0D01), 0);
    // coldReset puts the index back to 0x7F and clears the RAM but keeps the table.
    bus->coldReset();
    EXPECT_EQ(bus->umc6650Index, 0x7F);
    EXPECT_EQ(bus->umc6650Ram[1], 0);
    EXPECT_EQ(bus->umc6650Table[5], 0xE5);
}

// Every index of the UMC6650 port, from 0x00 to 0x7F (and the same with bit
// 7 set, which the index drops), read and written in byte and word form
// against a model: 0x20-0x2F read the table, 0x40-0x5F read and write the
// RAM, everything else reads 0 and ignores writes.
TEST(SystemBus, Umc6650PortOverEveryIndex) {
    auto bus = std::make_unique<SystemBus>();
    std::array<std::uint8_t, 16> table{};
    std::array<std::uint8_t, 32> ram{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(0xE1 + i);
    for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<std::uint8_t>(0x81 + i);
    bus->umc6650Table = table;
    bus->umc6650Ram = ram;
    // The model applies the port's rules to the test's own copies of table and RAM. ram is updated
    // alongside each write, so the comparison stays exact.
    const auto model = [&](unsigned index) -> std::uint8_t {
        if (index >= 0x20 && index <= 0x2F) return table[index - 0x20];
        if (index >= 0x40 && index <= 0x5F) return ram[index - 0x40];
        return 0;
    };
    for (unsigned written = 0; written < 0x100; ++written) {
        const unsigned index = written & 0x7F;
        // Bit 0 xor bit 7 picks the form, so 0x01 is written as a word and 0x81, the same index,
        // as a byte. Each of the 128 indexes is thus written once in each form.
        const bool wordForm = ((written ^ (written >> 7)) & 1) != 0;  // each index in both forms
        // The 0xA5 high byte of the word is ignored; only the low byte selects the index.
        ASSERT_EQ(wordForm ? bus->write16(0xEB0D02, static_cast<std::uint16_t>(0xA500 | written))
                           : bus->write8(0xEB0D03, static_cast<std::uint8_t>(written)),
                  0);
        // Both read forms return the index without bit 7.
        ASSERT_EQ(bus->read8(0xEB0D03), index) << std::hex << written;
        ASSERT_EQ(bus->read16(0xEB0D02), index) << std::hex << written;
        ASSERT_EQ(bus->read8(0xEB0D01), model(index)) << std::hex << index;
        ASSERT_EQ(bus->read16(0xEB0D00), model(index)) << std::hex << index;
        const auto value = static_cast<std::uint8_t>(written + 1);  // a different byte for every write
        ASSERT_EQ(wordForm ? bus->write16(0xEB0D00, static_cast<std::uint16_t>(0xC300 | value))
                           : bus->write8(0xEB0D01, value),
                  0);
        // Only data writes to indexes 0x40-0x5F may change anything, so the model's RAM follows
        // only those.
        if (index >= 0x40 && index <= 0x5F) ram[index - 0x40] = value;
        ASSERT_TRUE(bus->umc6650Table == table) << std::hex << index;
        ASSERT_TRUE(bus->umc6650Ram == ram) << std::hex << index;
        ASSERT_EQ(bus->read8(0xEB0D01), model(index)) << std::hex << index;
        ASSERT_EQ(bus->umc6650Index, index);  // data accesses leave the index alone
    }
}

}  // namespace
