// The sound-processor bus from both sides: plain RAM, the I/O page, the pad
// port, the interrupt controller, the fault codes and record, reset and the
// saved state.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/sound/SoundCpuBus.h"
#include "machine/sound/Um6619.h"

namespace qira::test {
namespace {

using cpu::W65C02BusOperation;
using hardware::SoundBusState;
using hardware::SoundCpuBus;

// Controller input with two fixed words that counts its reads. The pad test uses the count to
// check that a latch polls each player once.
struct Pads : hardware::SoundControllerInput {
    std::uint16_t words[2] = {0xA5F0, 0x5A0F};
    int reads = 0;
    // Only the low bit of the index picks a word, so any index answers one of the two.
    std::uint16_t readController(int index) override {
        ++reads;
        return words[index & 1];
    }
};

// A register port whose answers a test sets.
struct ScriptedPort : hardware::Um6619RegisterPort {
    // Bit 8 of readIndexPort's and readRegister's answers is set only while this holds; the "index
    // read invalid" case clears it and expects fault code 10.
    bool valid = true;
    bool writable = true;
    bool allowed = true;   // canWrite
    bool accepts = true;   // writeRegister
    // Counts reset calls for the reset test.
    int resets = 0;
    // Values that writeRegister accepted, in order; each fault case expects it to stay empty.
    std::vector<std::uint8_t> written;
    void reset() override { ++resets; }
    std::uint16_t readIndexPort() override { return valid ? 0x100 : 0; }
    std::uint16_t readRegister(std::uint8_t index) override {
        // The low byte is the index XOR 0x5A, so register 0 reads 0x5A, as the word read of the
        // data port expects.
        return static_cast<std::uint16_t>((valid ? 0x100 : 0) | (index ^ 0x5A));
    }
    bool isWritable(std::uint8_t) override { return writable; }
    bool canWrite(std::uint8_t, std::uint8_t) override { return allowed; }
    // canWrite and writeRegister refuse separately, so a test can fail a write before it starts or
    // while it is made.
    bool writeRegister(std::uint8_t, std::uint8_t value, bool) override {
        if (accepts) {
            written.push_back(value);
        }
        return accepts;
    }
};

// Members initialise in declaration order, so `ram` and `pads` exist before `bus` takes their
// addresses. `ram` is never resized, so the pointer the bus holds stays valid.
struct BusRig {
    explicit BusRig(hardware::Um6619RegisterPort* port = nullptr, bool withPads = true)
        : bus(ram.data(), port, withPads ? &pads : nullptr) {}

    // Each operation carries a cycle one higher than the last, starting at 101, so lastCycle and a
    // fault record's cycle can be compared with `rig.cycle`.
    std::uint8_t cpu(std::uint8_t type, std::uint16_t address, std::uint8_t value = 0) {
        return bus.performBusOperation({type, address, value, ++cycle});
    }
    std::uint8_t cpuRead(std::uint16_t address) { return cpu(W65C02BusOperation::Read, address); }
    void cpuWrite(std::uint16_t address, std::uint8_t value) { cpu(W65C02BusOperation::Write, address, value); }

    // The 65C02's whole 16-bit address space.
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(65'536, 0);
    Pads pads;
    SoundCpuBus bus;
    std::uint64_t cycle = 100;
};

// Forces the interrupt status through a saved state.
void setIrq(SoundCpuBus& bus, std::uint8_t status, std::uint8_t mask) {
    if (!bus.imageLoaded()) {
        const std::vector<std::uint8_t> image(hardware::kSoundResetImageBytes);
        bus.loadResetImage(image.data(), image.size());
    }
    SoundBusState state = bus.captureState();
    state.irqStatus = status;
    state.irqMask = mask;
    state.irqLine = (status & mask) != 0;
    ASSERT_TRUE(bus.applyState(state));
}

// 0x0300 and 0x03FF sit just below the I/O page and must behave as plain RAM. The two internal
// operations carry a value but change neither RAM nor lastOpcodeAddress, yet lastCycle follows
// them.
TEST(SoundCpuBus, CpuSidePlainRam) {
    BusRig rig;
    rig.cpuWrite(0x1234, 0x56);
    rig.cpuWrite(0x0300, 0x77);
    rig.cpuWrite(0x03FF, 0x78);
    EXPECT_EQ(rig.ram[0x1234], 0x56);
    EXPECT_EQ(rig.ram[0x0300], 0x77);
    EXPECT_EQ(rig.cpuRead(0x03FF), 0x78);
    EXPECT_EQ(rig.cpu(W65C02BusOperation::OpcodeFetch, 0x1234), 0x56);
    EXPECT_EQ(rig.bus.lastOpcodeAddress(), 0x1234);
    rig.ram[0x2000] = 9;
    rig.cpu(W65C02BusOperation::Internal, 0x2000, 1);
    rig.cpu(W65C02BusOperation::InternalNoAccess, 0x2000, 1);
    EXPECT_EQ(rig.ram[0x2000], 9);
    EXPECT_EQ(rig.bus.lastCycle(), rig.cycle);
    EXPECT_EQ(rig.bus.lastOpcodeAddress(), 0x1234);
}

// Every byte of sound RAM outside the I/O page, from the 65C02 and through
// the 68000's window in byte and word form. The pattern differs between
// any two addresses one bit apart, so an address bit lost on the way shows.
TEST(SoundCpuBus, BothSidesReachEverySoundRamByte) {
    BusRig rig;
    // Two addresses one bit apart give different bytes: i = 0x0001 gives 0x01 ^ salt, i = 0x0101
    // gives 0x00 ^ salt.
    const auto pattern = [](std::uint32_t i, std::uint8_t salt) { return static_cast<std::uint8_t>(i ^ (i >> 8) ^ salt); };
    // Excludes the I/O page 0x0400-0x04FF, which ramHolds expects to stay 0 whatever is written
    // elsewhere.
    const auto plain = [](std::uint32_t i) { return (i & 0xFF00) != 0x0400; };
    const auto ramHolds = [&](std::uint8_t salt) {
        for (std::uint32_t i = 0; i < 0x10000; ++i) {
            if (rig.ram[i] != (plain(i) ? pattern(i, salt) : 0)) return false;
        }
        return true;
    };
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        if (plain(i)) rig.cpuWrite(static_cast<std::uint16_t>(i), pattern(i, 0x11));
    }
    EXPECT_TRUE(ramHolds(0x11));
    // The window at 0xE80000 maps offset i to RAM byte i; write8 answers 0 on success.
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        if (plain(i)) {
            ASSERT_EQ(rig.bus.write8(0xE80000 + i, pattern(i, 0x22)), 0) << std::hex << i;
        }
    }
    EXPECT_TRUE(ramHolds(0x22));
    // A word write puts its high byte at the even address and its low byte at the next one. For an
    // even i in a plain page, i + 1 lies in the same page and is plain too.
    for (std::uint32_t i = 0; i < 0x10000; i += 2) {
        if (plain(i)) {
            ASSERT_EQ(rig.bus.write16(0xE80000 + i, static_cast<std::uint16_t>(pattern(i, 0x33) << 8 | pattern(i + 1, 0x33))), 0);
        }
    }
    EXPECT_TRUE(ramHolds(0x33));
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        if (!plain(i)) continue;
        ASSERT_EQ(rig.cpuRead(static_cast<std::uint16_t>(i)), pattern(i, 0x33)) << std::hex << i;
        ASSERT_EQ(rig.bus.read8(0xE80000 + i), pattern(i, 0x33)) << std::hex << i;
        if ((i & 1) == 0) {
            ASSERT_EQ(rig.bus.read16(0xE80000 + i), static_cast<std::uint32_t>(pattern(i, 0x33) << 8 | pattern(i + 1, 0x33)));
        }
    }
    EXPECT_EQ(rig.bus.faultCount(), 0u);
}

// Each case resets the status to 0xFC with mask 0xFF, so every read starts with all six upper
// request bits pending. Example: reading 0x0404 returns RAM byte 0x04 and leaves 0xFC & ~0x08 =
// 0xF4. The line stays up because one cleared bit still leaves status & mask non-zero.
TEST(SoundCpuBus, IoPageReadsAndAcknowledges) {
    hardware::Um6619 chip;
    BusRig rig(&chip);
    // Each byte holds its own low address byte, so an answer taken from RAM can be told from a
    // register's answer.
    for (std::uint16_t a = 0x0400; a < 0x0500; ++a) {
        rig.ram[a] = static_cast<std::uint8_t>(a);
    }
    struct Case {
        std::uint16_t address;
        std::uint8_t clears;  // irqStatus bit acknowledged by the read
        int value;            // -1: the RAM byte
    };
    const Case cases[] = {{0x0404, 0x08, -1}, {0x0405, 0x04, -1}, {0x0406, 0, 0},  {0x0407, 0, -1},
                          {0x0409, 0x10, -1}, {0x040A, 0x20, -1}, {0x0411, 0, 0xFC}, {0x0410, 0, 0xFF},
                          {0x0420, 0, 0},     {0x04FF, 0, -1}};
    for (const bool from68000 : {false, true}) {
        for (const Case& c : cases) {
            setIrq(rig.bus, 0xFC, 0xFF);
            const int value = from68000 ? rig.bus.read8(0xE80000 + c.address) : rig.cpuRead(c.address);
            EXPECT_EQ(value, c.value < 0 ? rig.ram[c.address] : c.value) << std::hex << c.address;
            EXPECT_EQ(rig.bus.irqStatus(), 0xFC & ~c.clears) << std::hex << c.address;
            EXPECT_TRUE(rig.bus.irqLine());
        }
    }
    EXPECT_EQ(rig.bus.faultCount(), 0u);
}

TEST(SoundCpuBus, IoPageWrites) {
    hardware::Um6619 chip;
    BusRig rig(&chip);
    // The 65C02's writes to the mask, the index and the data port land in
    // RAM too; the controller port's byte changes only on 68000 writes.
    rig.cpuWrite(0x0410, 0x40);
    rig.cpuWrite(0x0420, 0x15);
    rig.cpuWrite(0x0422, 0x99);
    rig.cpuWrite(0x0407, 0x3F);
    rig.cpuWrite(0x0411, 0x33);
    EXPECT_EQ(rig.bus.irqMask(), 0x40);
    EXPECT_EQ(rig.bus.um6619Index(), 0x15);
    EXPECT_EQ(chip.registerByte(0x15), 0x99);
    EXPECT_EQ(rig.ram[0x0410], 0x40);
    EXPECT_EQ(rig.ram[0x0420], 0x15);
    EXPECT_EQ(rig.ram[0x0422], 0x99);
    EXPECT_EQ(rig.ram[0x0407], 0x00);
    EXPECT_EQ(rig.bus.controllerPortValue(), 0x3F);
    // A 65C02 write to the status address neither sets status bits nor changes what the address
    // reads back, though the byte lands in RAM.
    EXPECT_EQ(rig.bus.irqStatus(), 0);
    EXPECT_EQ(rig.cpuRead(0x0411), 0);
    EXPECT_EQ(rig.ram[0x0411], 0x33);
    EXPECT_EQ(rig.bus.write8(0xE80407, 0x3F), 0);
    EXPECT_EQ(rig.ram[0x0407], 0x3F);
    // The 68000 reads the data port through the index the 65C02 left, 0x15.
    EXPECT_EQ(rig.bus.read8(0xE80422), 0x99);  // index 0x15 read back

    // Host attention: set by a non-zero 65C02 write, cleared by a zero 68000 write.
    rig.cpuWrite(0x040A, 0);
    EXPECT_FALSE(rig.bus.hostAttention());
    rig.cpuWrite(0x040A, 1);
    EXPECT_TRUE(rig.bus.hostAttention());
    EXPECT_EQ(rig.bus.write8(0xE8040A, 1), 0);
    EXPECT_TRUE(rig.bus.hostAttention());
    EXPECT_EQ(rig.bus.write8(0xE8040A, 0), 0);
    EXPECT_FALSE(rig.bus.hostAttention());
    // takeHostAttention answers the flag and clears it in one call.
    rig.cpuWrite(0x040A, 2);
    EXPECT_TRUE(rig.bus.takeHostAttention());
    EXPECT_FALSE(rig.bus.hostAttention());
}

TEST(SoundCpuBus, InterruptRequestsAndLine) {
    hardware::Um6619 chip;
    BusRig rig(&chip);
    chip.setChannelEndFlag();
    // The channel-end request shows as status bit 0x40; the line stays low until the mask enables
    // that bit.
    rig.bus.setUm6619Requests(false, chip.channelEndFlag());
    EXPECT_EQ(rig.bus.irqStatus(), 0x40);
    EXPECT_FALSE(rig.bus.irqLine());
    rig.cpuWrite(0x0410, 0x40);
    EXPECT_TRUE(rig.bus.irqLine());
    rig.cpuWrite(0x0420, 0x16);
    // Reading the data port at index 0x16 drops the channel-end request and also clears the chip's
    // flag.
    rig.cpuRead(0x0422);
    EXPECT_FALSE(rig.bus.irqLine());
    EXPECT_FALSE(chip.channelEndFlag());

    // The timer request: a stop value (63 or less) written to index 0x14
    // clears it; a start value does not.
    rig.bus.setUm6619Requests(true, false);
    rig.cpuWrite(0x0420, 0x14);
    // 0x40 is 64, one above the stop range, so the timer bit 0x80 stays; the 68000 then writes
    // 0x3F, a stop value, and clears it.
    rig.cpuWrite(0x0422, 0x40);
    EXPECT_EQ(rig.bus.irqStatus(), 0x80);
    EXPECT_EQ(rig.bus.write8(0xE80422, 0x3F), 0);
    EXPECT_EQ(rig.bus.irqStatus(), 0x00);
    rig.bus.setUm6619Requests(true, false);
    rig.cpuRead(0x0422);
    EXPECT_EQ(rig.bus.irqStatus(), 0x00);

    // The host interrupt, and the folding of the UM6619 flags keeping it.
    rig.cpuWrite(0x0410, 0x20);
    EXPECT_EQ(rig.bus.raiseHostInterrupt(), 0x20);
    EXPECT_TRUE(rig.bus.irqLine());
    rig.bus.setUm6619Requests(true, true);
    // 0xE0 = timer 0x80 | channel end 0x40 | host 0x20.
    EXPECT_EQ(rig.bus.irqStatus(), 0xE0);
    rig.bus.setUm6619Requests(false, false);
    EXPECT_EQ(rig.bus.irqStatus(), 0x20);
    EXPECT_EQ(rig.bus.hostInterruptCount(), 1u);
    // A 68000 read of 0x040A answers 0 and clears host bit 0x20; with mask 0x20 alone the line
    // then drops.
    EXPECT_EQ(rig.bus.read8(0xE8040A), 0);
    EXPECT_FALSE(rig.bus.irqLine());
}

TEST(SoundCpuBus, PadPortLatchesAndShifts) {
    BusRig rig;
    // Bits 0 and 1 falling latch player 1 and player 2, one Pads read each.
    rig.bus.write8(0xE80407, 0x03);
    rig.bus.write8(0xE80407, 0x00);  // both latched
    EXPECT_EQ(rig.bus.padShift(0), 0xA5F0);
    EXPECT_EQ(rig.bus.padShift(1), 0x5A0F);
    EXPECT_EQ(rig.pads.reads, 2);
    // The 65C02 shifts player 1 eight times and player 2 four times.
    for (int i = 0; i < 8; ++i) {
        // 0x0C pulses bits 2 and 3 and shifts both players; 0x04 pulses bit 2 alone. Player 1's
        // 0xA5F0 loses its high byte 0xA5 to the data byte after eight shifts, leaving 0xF000.
        // Player 2's 0x5A0F yields its top nibble 0x5 after four.
        rig.cpuWrite(0x0407, i < 4 ? 0x0C : 0x04);
        rig.cpuWrite(0x0407, 0x00);
    }
    EXPECT_EQ(rig.bus.read8(0xE80402), 0xA5);
    EXPECT_EQ(rig.bus.read8(0xE80403), 0x05);
    EXPECT_EQ(rig.cpuRead(0x0402), 0xA5);
    EXPECT_EQ(rig.bus.padShift(0), 0xF000);
    // Bit 4 falling clears player 1's byte; the shift still happens.
    rig.cpuWrite(0x0407, 0x14);
    rig.cpuWrite(0x0407, 0x00);
    EXPECT_EQ(rig.bus.padData(0), 0);
    // 0xF000 shifted once, truncated to 16 bits, is 0xE000.
    EXPECT_EQ(rig.bus.padShift(0), 0xE000);
    rig.cpuWrite(0x0407, 0x20);
    rig.cpuWrite(0x0407, 0x00);
    EXPECT_EQ(rig.bus.padData(1), 0);
}

TEST(SoundCpuBus, HostSideFaults) {
    ScriptedPort port;
    BusRig rig(&port, /*withPads*/ false);
    rig.ram[0x1000] = 0x12;
    rig.ram[0x1001] = 0x34;
    // Word accesses inside the window read and write big-endian, with no fault.
    EXPECT_EQ(rig.bus.read16(0xE81000), 0x1234u);
    EXPECT_EQ(rig.bus.write16(0xE82000, 0xBEEF), 0);
    EXPECT_EQ(rig.ram[0x2000], 0xBE);
    EXPECT_EQ(rig.ram[0x2001], 0xEF);
    rig.ram[0x0423] = 0x77;
    EXPECT_EQ(rig.bus.read16(0xE80422), 0x5A77u);  // register 0 (0 XOR 0x5A), then RAM

    struct Case {
        const char* name;
        std::function<std::uint32_t(SoundCpuBus&)> access;
        std::uint32_t answer;
        std::uint8_t code;       // in the fault record
        std::uint32_t address;   // in the fault record
        std::function<void(ScriptedPort&)> setup = {};
    };
    const Case cases[] = {
        {"byte read outside", [](SoundCpuBus& b) { return b.read8(0xE90000); }, 0x2FF, 5, 0xE90000},
        {"word read odd", [](SoundCpuBus& b) { return b.read16(0xE80001); }, 0x7FFFF, 6, 0xE80001},
        {"word read at the window's last byte", [](SoundCpuBus& b) { return b.read16(0xE8FFFF); }, 0x2FFFF, 5,
         0xE8FFFF},
        {"byte write outside", [](SoundCpuBus& b) { return b.write8(0xE7FFFF, 1); }, 2, 5, 0xE7FFFF},
        {"word write odd", [](SoundCpuBus& b) { return b.write16(0xE80003, 1); }, 7, 6, 0xE80003},
        {"latch without pads", [](SoundCpuBus& b) { b.write8(0xE80407, 0x01); return b.write8(0xE80407, 0); }, 12,
         12, 0xE80407},
        {"word latch without pads",
         [](SoundCpuBus& b) { b.write8(0xE80407, 0x02); return b.write16(0xE80406, 0x0000); }, 12, 12, 0xE80407},
        {"index read invalid", [](SoundCpuBus& b) { return b.read8(0xE80420); }, 0xCFF, 10, 0xE80420,
         [](ScriptedPort& p) { p.valid = false; }},
        {"word read of a register not writable", [](SoundCpuBus& b) { return b.read16(0xE80422); }, 0xCFFFF, 10,
         0xE80422, [](ScriptedPort& p) { p.writable = false; }},
        {"register not writable", [](SoundCpuBus& b) { return b.write8(0xE80422, 1); }, 12, 10, 0xE80422,
         [](ScriptedPort& p) { p.writable = false; }},
        {"register write refused", [](SoundCpuBus& b) { return b.write16(0xE80422, 0x0101); }, 12, 13, 0xE80422,
         [](ScriptedPort& p) { p.allowed = false; }},
    };
    for (const Case& c : cases) {
        // A fresh port and rig per case keep each setup's changes and fault records apart, so each
        // case expects exactly one fault from the 68000 side.
        ScriptedPort casePort;
        if (c.setup) {
            c.setup(casePort);
        }
        BusRig caseRig(&casePort, false);
        EXPECT_EQ(c.access(caseRig.bus), c.answer) << c.name;
        EXPECT_EQ(caseRig.bus.fault().code, c.code) << c.name;
        EXPECT_EQ(caseRig.bus.fault().address, c.address) << c.name;
        EXPECT_EQ(caseRig.bus.fault().from68000, 1) << c.name;
        EXPECT_EQ(caseRig.bus.faultCount(), 1u) << c.name;
        EXPECT_TRUE(casePort.written.empty()) << c.name;
    }

    // Without a register port both ports fail with code 9.
    BusRig bare(nullptr);
    EXPECT_EQ(bare.bus.read8(0xE80422), 0xCFF);
    EXPECT_EQ(bare.bus.write8(0xE80422, 5), 12);
    EXPECT_EQ(bare.bus.fault().code, 9);
    EXPECT_EQ(bare.bus.faultCount(), 2u);
    // The failed write leaves the data port's RAM byte untouched.
    EXPECT_EQ(bare.ram[0x0422], 0);
}

TEST(SoundCpuBus, CpuSideFaultsAreRecordedOnce) {
    hardware::Um6619 chip;
    BusRig rig(&chip);
    rig.cpuWrite(0x0420, 0x17);
    rig.cpuWrite(0x0422, 0x10);  // key-on of a channel with no sample: refused
    EXPECT_EQ(rig.ram[0x0422], 0);
    EXPECT_EQ(rig.bus.faultCount(), 1u);
    // The record keeps the failing write's address, value, direction, side and cycle.
    const hardware::SoundBusFaultRecord first = rig.bus.fault();
    EXPECT_EQ(first.code, 13);
    EXPECT_EQ(first.address, 0x0422u);
    EXPECT_EQ(first.value, 0x10);
    EXPECT_EQ(first.isWrite, 1);
    EXPECT_EQ(first.from68000, 0);
    EXPECT_EQ(first.cycle, rig.cycle);

    BusRig bare(nullptr);
    // Without a register port, 65C02 reads of the index and data port answer 0xFF with code 9. The
    // record still names 0x0420, the first fault, while the count reaches 2.
    EXPECT_EQ(bare.cpuRead(0x0420), 0xFF);
    EXPECT_EQ(bare.cpuRead(0x0422), 0xFF);
    EXPECT_EQ(bare.bus.faultCount(), 2u);
    EXPECT_EQ(bare.bus.fault().code, 9);
    EXPECT_EQ(bare.bus.fault().address, 0x0420u);
    EXPECT_EQ(bare.bus.fault().isWrite, 0);
    EXPECT_TRUE(bare.bus.faulted());
}

// When the high byte of a word write to the data port fails, the low byte
// is not written.
TEST(SoundCpuBus, WordWriteStopsAtAFailedHighByte) {
    ScriptedPort port;
    port.accepts = false;  // passes canWrite, then refuses
    BusRig rig(&port);
    // The high byte fails inside writeRegister; the answer is 12, the record's code is 13, and
    // neither RAM byte is written.
    EXPECT_EQ(rig.bus.write16(0xE80422, 0x1234), 12);
    EXPECT_EQ(rig.bus.fault().code, 13);
    EXPECT_EQ(rig.ram[0x0422], 0);
    EXPECT_EQ(rig.ram[0x0423], 0);
    port.accepts = true;
    // With writes accepted, only the high byte 0x12 reaches the register port and the low byte
    // lands in RAM at 0x0423.
    EXPECT_EQ(rig.bus.write16(0xE80422, 0x1234), 0);
    EXPECT_EQ(port.written, std::vector<std::uint8_t>{0x12});
    EXPECT_EQ(rig.ram[0x0423], 0x34);
}

TEST(SoundCpuBus, ResetRunLineAndReadiness) {
    ScriptedPort port;
    BusRig rig(&port);
    EXPECT_FALSE(rig.bus.reset());
    EXPECT_FALSE(rig.bus.isReady());
    std::vector<std::uint8_t> image(16'384);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13);
    }
    // An 8,192-byte image is refused; the 16,384-byte one is accepted.
    EXPECT_FALSE(rig.bus.loadResetImage(image.data(), 8'192));
    ASSERT_TRUE(rig.bus.loadResetImage(image.data(), image.size()));
    rig.ram[0x4000] = 0xAB;
    // Every field the reset clears holds something else before it.
    ASSERT_TRUE(rig.bus.applyState({.padShift = {0x1234, 0x5678}, .padData = {0x9A, 0xBC}, .runEdgeCount = 3,
                                    .vblankCount = 4, .irqMask = 0xFF, .irqStatus = 0x20, .um6619Index = 0x16,
                                    .controllerPortValue = 0x3F, .resetHeld = false, .irqLine = true,
                                    .vblankHold = true, .resetDone = true, .runLine = true, .hostAttention = true}));
    rig.cpu(W65C02BusOperation::OpcodeFetch, 0x1234);
    rig.bus.raiseHostInterrupt();
    rig.bus.read8(0xE90000);
    EXPECT_TRUE(rig.bus.reset());
    EXPECT_EQ(port.resets, 2);
    // Reset copies the image over RAM 0x0000-0x3FFF; 0x4000 is the first byte past it and keeps
    // 0xAB.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.ram.begin()));
    EXPECT_EQ(rig.ram[0x4000], 0xAB);
    // After reset the state equals a default state with only resetDone set.
    EXPECT_TRUE(rig.bus.captureState() == SoundBusState{.resetDone = true});
    EXPECT_EQ(rig.bus.faultCount(), 0u);
    EXPECT_FALSE(rig.bus.faulted());
    EXPECT_EQ(rig.bus.hostInterruptCount(), 0u);
    EXPECT_EQ(rig.bus.lastCycle(), 0u);
    EXPECT_EQ(rig.bus.lastOpcodeAddress(), 0u);
    EXPECT_TRUE(rig.bus.isReady());
    EXPECT_FALSE(BusRig(nullptr).bus.isReady());

    // A repeated 1 counts one rising edge; 0 holds reset; 2, being non-zero, raises the line and
    // counts a second edge.
    rig.bus.setRunLine(1);
    rig.bus.setRunLine(1);
    EXPECT_FALSE(rig.bus.resetHeld());
    EXPECT_EQ(rig.bus.runEdgeCount(), 1u);
    rig.bus.setRunLine(0);
    EXPECT_TRUE(rig.bus.resetHeld());
    rig.bus.setRunLine(2);
    EXPECT_EQ(rig.bus.runEdgeCount(), 2u);
    EXPECT_TRUE(rig.bus.runLine());
}

TEST(SoundCpuBus, StateChecksAndRoundTrip) {
    ScriptedPort port;
    BusRig rig(&port);
    std::vector<std::uint8_t> image(16'384, 0xEA);
    rig.bus.loadResetImage(image.data(), image.size());
    rig.bus.reset();
    rig.bus.setRunLine(1);
    rig.bus.write8(0xE80407, 0x0F);
    rig.bus.write8(0xE80407, 0x00);
    rig.cpuWrite(0x0410, 0x24);
    rig.cpuWrite(0x0420, 0x33);
    rig.bus.raiseHostInterrupt();
    rig.bus.countVerticalBlank();
    rig.cpuWrite(0x040A, 1);
    // Latching, a mask, an index, a host interrupt, a vertical blank and host attention make a
    // live state that passes every check.
    const SoundBusState live = rig.bus.captureState();
    EXPECT_TRUE(checkSoundBusState(live));
    EXPECT_EQ(live.vblankCount, 1u);
    EXPECT_TRUE(live.irqLine);

    // `other` gathers a fault, a host interrupt and an opcode fetch. applyState must clear these,
    // as reset does, for the round trip to match.
    BusRig other(&port);
    other.bus.loadResetImage(image.data(), image.size());
    other.bus.read8(0xE90000);
    other.bus.raiseHostInterrupt();
    other.cpu(W65C02BusOperation::OpcodeFetch, 0x1234);
    ASSERT_TRUE(other.bus.applyState(live));
    EXPECT_TRUE(other.bus.captureState() == live);
    EXPECT_EQ(other.bus.faultCount(), 0u);
    EXPECT_FALSE(other.bus.faulted());
    EXPECT_EQ(other.bus.hostInterruptCount(), 0u);
    EXPECT_EQ(other.bus.lastCycle(), 0u);
    EXPECT_EQ(other.bus.lastOpcodeAddress(), 0u);

    using Change = std::function<void(SoundBusState&)>;
    // Each change breaks one rule of the live state; checkSoundBusState and applyState must both
    // refuse it.
    const std::pair<const char*, Change> broken[] = {
        {"version", [](SoundBusState& s) { s.version = 2; }},
        {"status bits 0-1", [](SoundBusState& s) { s.irqStatus |= 1; }},
        {"line against status and mask", [](SoundBusState& s) { s.irqLine = false; }},
        {"reset held while running", [](SoundBusState& s) { s.resetHeld = true; }},
        {"running without an edge", [](SoundBusState& s) { s.runEdgeCount = 0; }},
        {"running without a reset", [](SoundBusState& s) { s.resetDone = false; }},
        {"vertical-blank hold without a count",
         [](SoundBusState& s) {
             s.vblankHold = true;
             s.vblankCount = 0;
         }},
    };
    for (const auto& [name, change] : broken) {
        SoundBusState state = live;
        change(state);
        EXPECT_FALSE(checkSoundBusState(state)) << name;
        EXPECT_FALSE(other.bus.applyState(state)) << name;
    }
    // With these arguments the live, running state is refused, while a stopped state holding reset
    // passes even without a port.
    EXPECT_FALSE(checkSoundBusStateForMachine(&port, false, live));
    EXPECT_FALSE(checkSoundBusStateForMachine(nullptr, true, live));
    SoundBusState stopped = live;
    stopped.runLine = false;
    stopped.resetHeld = true;
    EXPECT_TRUE(checkSoundBusStateForMachine(nullptr, true, stopped));
    // A bus with no reset image refuses even a state that passes every check.
    EXPECT_FALSE(BusRig(&port).bus.applyState(live));  // no reset image loaded

    // The vertical-blank hold swallows one count and is cleared by it.
    SoundBusState held = live;
    held.vblankHold = true;
    ASSERT_TRUE(other.bus.applyState(held));
    // The first count after a held state only clears the hold, so the count rises once from its
    // saved value of 1, and the next count raises it again.
    other.bus.countVerticalBlank();
    EXPECT_EQ(other.bus.vblankCount(), 1u);
    EXPECT_FALSE(other.bus.vblankHold());
    other.bus.countVerticalBlank();
    EXPECT_EQ(other.bus.vblankCount(), 2u);
}

}  // namespace
}  // namespace qira::test
