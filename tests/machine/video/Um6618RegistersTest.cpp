/*
 * Exercises the Um6618 register file through its free read and write functions: beam status reads,
 * access faults, byte merging into big-endian words, decoding of register words into
 * Um6618DecodedFields, consistency checks, session hooks for mode and line-request writes, sprite
 * DMA starts, and the presentation descriptor built from decoded state. A fixture attaches a fake
 * timing source and a fake DMA host to the chip, so each test can script beam samples and hook
 * faults and inspect the recorded calls. Results carry a fault code above the data: byte reads
 * return fault << 8, word reads fault << 16, and writes return the code itself, 0 meaning
 * accepted.
 */
#include "machine/video/Um6618Registers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "machine/video/PresentationDescriptor.h"
#include "machine/video/Um6618Timing.h"

namespace qira::hardware {
namespace {

// A beam and session hooks that record what the register file asks.
class FakeTimingSource : public Um6618TimingSource {
public:
    // Holds a reference to the chip so the pre-write hook can read the stored word; the chip must
    // outlive this fake.
    explicit FakeTimingSource(const Um6618Registers& chip) : chip_(chip) {}
    // Packed beam sample as built by beamAt, returned unchanged by every beamPosition call.
    std::uint64_t beam = 0;
    // A nonzero modeFault or requestFault makes the register file refuse the write and return that
    // code, as the mode test shows.
    std::uint8_t modeFault = 0;
    std::uint8_t requestFault = 0;
    int statusReads = 0;
    // Every hook appends here in call order, so tests compare whole sequences to prove ordering.
    std::vector<std::string> calls;

    std::uint64_t beamPosition() override {
        calls.push_back("beam");
        return beam;
    }
    // Indexes registers by offset / 2 because the file stores one 16-bit word per even byte
    // offset.
    std::uint8_t beforeRegisterWrite(std::uint16_t offset, std::uint16_t value) override {
        // The register must still hold its old value here.
        calls.push_back("before " + std::to_string(offset) + "=" + std::to_string(value) + " old " +
                        std::to_string(chip_.registers[offset / 2]));
        return 0;
    }
    std::uint8_t setDisplayMode(std::uint16_t word) override {
        calls.push_back("mode " + std::to_string(word));
        return modeFault;
    }
    std::uint8_t postLineRequest(int slot, std::uint16_t value) override {
        calls.push_back("request " + std::to_string(slot) + " " + std::to_string(value));
        return requestFault;
    }
    // Counted separately from calls so tests can assert exactly how many reads fired the hook.
    void onStatusRead() override {
        ++statusReads;
        calls.push_back("status");
    }

private:
    const Um6618Registers& chip_;
};

// Records each descriptor it receives and answers with fault, letting tests inspect transfers and
// force refusals.
class FakeDmaHost : public Um6618SpriteDmaHost {
public:
    std::vector<SpriteDmaDescriptor> transfers;
    std::uint8_t fault = 0;
    std::uint8_t runSpriteDma(const SpriteDmaDescriptor& d) override {
        transfers.push_back(d);
        return fault;
    }
};

// Packs a beam sample the way the register file reads it: line in bits 0-15, dot in bits 16-31,
// blank in bit 32, fault code from bit 48. For example, beamAt(245, 0x123, true) is 0x1012300F5.
std::uint64_t beamAt(std::uint16_t line, std::uint16_t dot, bool blank, std::uint16_t fault = 0) {
    return line | (std::uint64_t{dot} << 16) | (std::uint64_t{blank} << 32) | (std::uint64_t{fault} << 48);
}

class Um6618RegistersTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so owned must come before chip, and chip before
    // timing, which captures it.
    std::unique_ptr<Um6618Registers> owned = std::make_unique<Um6618Registers>();
    Um6618Registers& chip = *owned;
    FakeTimingSource timing{chip};
    FakeDmaHost dma;

    // Hooks are attached for every test; individual tests set them to null to cover the paths with
    // no session or no host.
    void SetUp() override {
        chip.timingSource = &timing;
        chip.spriteDmaHost = &dma;
    }
};

TEST_F(Um6618RegistersTest, BeamRegistersAnswerLineDotAndBlankAndCallStatusHook) {
    timing.beam = beamAt(245, 0x123, true);
    struct Case {
        bool word;
        std::uint32_t offset;
        std::uint32_t expected;
        int statusReads;
    };
    const Case cases[] = {
        {false, 0, 0x80, 1}, {false, 1, 0x00, 1}, {false, 2, 0x00, 0}, {false, 3, 245, 0},
        {false, 4, 0x01, 0}, {false, 5, 0x23, 0}, {true, 0, 0x8000, 1}, {true, 2, 245, 0},
        {true, 4, 0x123, 0},
    };
    for (const Case& c : cases) {
        // Reset for each row so the count covers only that row's read.
        timing.statusReads = 0;
        const std::uint32_t got = c.word ? readUm6618Word(chip, c.offset) : readUm6618Byte(chip, c.offset);
        EXPECT_EQ(got, c.expected) << c.word << " " << c.offset;
        EXPECT_EQ(timing.statusReads, c.statusReads) << c.word << " " << c.offset;
    }
    // Outside vertical blank the status is 0; the hook runs after the query.
    timing.beam = beamAt(100, 0, false);
    // Cleared so the log shows the beam is queried before the status hook runs.
    timing.calls.clear();
    EXPECT_EQ(readUm6618Word(chip, 0), 0u);
    EXPECT_EQ(timing.calls, (std::vector<std::string>{"beam", "status"}));

    // A beam fault passes through with data 0 and no status hook.
    timing.beam = beamAt(100, 5, true, 12);
    // Fault 12 comes back above zeroed data: 12 << 8 for a byte read and 12 << 16 for a word read.
    timing.statusReads = 0;
    EXPECT_EQ(readUm6618Byte(chip, 0), 12u << 8);
    EXPECT_EQ(readUm6618Word(chip, 2), 12u << 16);
    EXPECT_EQ(timing.statusReads, 0);
    chip.timingSource = nullptr;
    EXPECT_EQ(readUm6618Byte(chip, 5), 12u << 8);
    EXPECT_EQ(readUm6618Word(chip, 0), 12u << 16);
}

TEST_F(Um6618RegistersTest, AccessFaultsComeInTheirOrder) {
    // Byte offsets from 0x200 up fail with 2, and odd word offsets fail with 7. Word 0x1FF yields
    // 7, not 2, even though its second byte would fall at 0x200.
    EXPECT_EQ(readUm6618Byte(chip, 0x200), 2u << 8);
    EXPECT_EQ(readUm6618Word(chip, 0x001), 7u << 16);
    EXPECT_EQ(readUm6618Word(chip, 0x1FF), 7u << 16);
    EXPECT_EQ(readUm6618Word(chip, 0x200), 2u << 16);
    EXPECT_EQ(writeUm6618Word(chip, 0x001, 1), 7);
    EXPECT_EQ(writeUm6618Word(chip, 0x1FF, 1), 7);
    EXPECT_EQ(writeUm6618Word(chip, 0x200, 1), 2);
    EXPECT_EQ(writeUm6618Register(chip, 0x200, 1), 2);
    // A byte write at odd offset 0x1FF fills the low byte of word 0x1FE, so the word reads 0x00AB;
    // bytes are big-endian within each word.
    EXPECT_EQ(writeUm6618Register(chip, 0x1FF, 0xAB), 0);
    EXPECT_EQ(readUm6618Word(chip, 0x1FE), 0x00ABu);
}

TEST_F(Um6618RegistersTest, StoredRegistersReadBackWithTheDepthRegisterMasked) {
    EXPECT_EQ(writeUm6618Word(chip, 0x1F0, 0xFFFF), 0);
    // The depth register keeps only its low five bits: 0xFFFF reads back as 0x001F, whose bytes
    // are 0x00 and 0x1F. It decodes into rozBitmapSelect = 0x1F & 0x18 = 0x18 and layerDepthMode =
    // 0x1F & 7 = 7.
    EXPECT_EQ(readUm6618Word(chip, 0x1F0), 0x001Fu);
    EXPECT_EQ(readUm6618Byte(chip, 0x1F0), 0x00u);
    EXPECT_EQ(readUm6618Byte(chip, 0x1F1), 0x1Fu);
    EXPECT_EQ(chip.decoded.rozBitmapSelect, 0x18);
    EXPECT_EQ(chip.decoded.layerDepthMode, 7);

    // Byte writes merge into their word.
    EXPECT_EQ(writeUm6618Register(chip, 0x100, 0x12), 0);
    EXPECT_EQ(writeUm6618Register(chip, 0x101, 0x34), 0);
    EXPECT_EQ(readUm6618Word(chip, 0x100), 0x1234u);
    EXPECT_EQ(chip.decoded.layers[0].control, 0x1234);
    EXPECT_EQ(readUm6618Byte(chip, 0x101), 0x34u);
}

TEST_F(Um6618RegistersTest, DecodedFieldsFollowTheirRegisters) {
    const auto& d = chip.decoded;
    struct Case {
        std::uint32_t offset;
        std::uint16_t value;
        // Each row names its field through a captureless lambda converted to a function pointer,
        // widened to 64 bits so one comparison fits every field width.
        std::uint64_t (*field)(const Um6618DecodedFields&);
        std::uint64_t expected;
    };
    // Rows run in order and build on each other. 0x12 and 0x14 are the high and low words of
    // dmaWriteAddress (0x12 << 16 | 0x3456). 0x184 supplies the high byte of rozStartX above
    // 0x186's 0x5678, giving 0xFF5678. rozStartWritten reads 3 once both an X-start and a Y-start
    // word have been written.
    const Case cases[] = {
        {0x08, 0x02AC, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.displayControl; }, 0x02AC},
        {0x12, 0x0012, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.dmaWriteAddress; }, 0x120000},
        {0x14, 0x3456, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.dmaWriteAddress; }, 0x123456},
        {0x20, 0x1234, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.spriteTableBase; }, 0x48D0},
        {0x22, 0xFFFF, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.spriteCount; }, 0},
        {0x22, 0x0FFF, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.spriteCount; }, 0x1000},
        {0x24, 0xABCD, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.spriteReserved; }, 0xCD},
        {0x186, 0x5678, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.rozStartX; }, 0x5678},
        {0x184, 0x00FF, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.rozStartX; }, 0xFF5678},
        {0x188, 0x0001, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.rozStartWritten; }, 3},
        {0x194, 0x8001, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.rozMapBase; }, 0x10002},
        {0x19E, 0x0101, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.rozLineStartYTable; }, 0x404},
        {0x148, 0x4000, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.layers[2].mapBase; }, 0x8000},
        {0x12E, 0x0777, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.layers[1].lineScrollYTable; }, 0x777},
        {0x1D6, 0x0042, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.window[3]; }, 0x42},
        {0x1D8, 0x0043, [](const Um6618DecodedFields& f) -> std::uint64_t { return f.secondWindow[0]; }, 0x43},
    };
    // Scalings in the rows: the sprite table base is the word times 4 (0x1234 to 0x48D0), map
    // bases are times 2 (0x8001 to 0x10002), and the line-start table is times 4 (0x0101 to
    // 0x404). The sprite count is the word plus one in 16 bits, so 0x0FFF gives 0x1000 and 0xFFFF
    // wraps to 0. spriteReserved keeps only the low byte.
    for (const Case& c : cases) {
        ASSERT_EQ(writeUm6618Word(chip, c.offset, c.value), 0);
        EXPECT_EQ(c.field(d), c.expected) << std::hex << c.offset;
    }
    // Registers without a decoded field change nothing decoded.
    const Um6618DecodedFields before = d;
    ASSERT_EQ(writeUm6618Word(chip, 0x19C, 0x1111), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x110, 0x2222), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x1E2, 0x3333), 0);
    EXPECT_EQ(d, before);
}

TEST_F(Um6618RegistersTest, CheckAcceptsAnyWrittenStateAndRefusesEachMismatch) {
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Random even offsets reach all 256 words of the file; the fixed seed makes the sequence
        // repeatable.
        const std::uint32_t offset = (random() % 256) * 2;
        auto value = static_cast<std::uint16_t>(random());
        // Bit 15 of the DMA control word starts a sprite transfer, so it is cleared to keep random
        // writes from running DMA.
        if (offset == 0x1E) {
            value &= 0x7FFF;
        }
        ASSERT_EQ(writeUm6618Word(chip, offset, value), 0);
    }
    chip.decoded.dmaWriteAddress ^= 0x1234;  // advances with transfers: not checked
    // The same state passes with a first argument of 1 and fails with 2.
    EXPECT_TRUE(checkUm6618Registers(1, chip));
    EXPECT_FALSE(checkUm6618Registers(2, chip));

    using Mutation = void (*)(Um6618DecodedFields&);
    // Each mutation breaks one decoded field's agreement with its register, and every one must be
    // caught. The saved copy restores the good state before the next mutation.
    const Mutation mutations[] = {
        [](Um6618DecodedFields& f) { f.rozStartWritten = 4; },
        [](Um6618DecodedFields& f) { f.spriteTableBase += 4; },
        [](Um6618DecodedFields& f) { f.spriteCount += 1; },
        [](Um6618DecodedFields& f) { f.rozStartY ^= 1; },
        [](Um6618DecodedFields& f) { f.layers[2].bank ^= 1; },
        [](Um6618DecodedFields& f) { f.secondWindow[3] ^= 1; },
        [](Um6618DecodedFields& f) { f.layerDepthMode ^= 1; },
        [](Um6618DecodedFields& f) { f.dmaControl ^= 1; },
    };
    for (const Mutation mutate : mutations) {
        const Um6618DecodedFields good = chip.decoded;
        mutate(chip.decoded);
        EXPECT_FALSE(checkUm6618Registers(1, chip));
        chip.decoded = good;
    }

    // The reset state: register 0x22 and the sprite count both 0.
    clearUm6618Registers(chip);
    EXPECT_TRUE(checkUm6618Registers(1, chip));
    EXPECT_EQ(chip.timingSource, &timing);
    chip.registers[0x22 / 2] = 5;
    EXPECT_FALSE(checkUm6618Registers(1, chip));
}

TEST_F(Um6618RegistersTest, ModeAndLineRequestWritesAskTheSessionFirst) {
    // Each hooked write first calls beforeRegisterWrite with the old word still stored, then its
    // own hook: 0x08 goes to setDisplayMode and 0x0C to postLineRequest slot 1. The log shows
    // 0x0280 as 640 and 0x8105 as 33029.
    ASSERT_EQ(writeUm6618Word(chip, 0x08, 0x0280), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x0C, 0x8105), 0);
    EXPECT_EQ(timing.calls, (std::vector<std::string>{"before 8=640 old 0", "mode 640", "before 12=33029 old 0",
                                                      "request 1 33029"}));
    EXPECT_EQ(chip.decoded.lineRequest1, 0x8105);

    timing.modeFault = 12;
    // The hook's nonzero answer becomes the write's result, and both the stored word and
    // displayControl keep their old 0x0280.
    EXPECT_EQ(writeUm6618Word(chip, 0x08, 0x0100), 12);
    EXPECT_EQ(readUm6618Word(chip, 0x08), 0x0280u);
    EXPECT_EQ(chip.decoded.displayControl, 0x0280);

    timing.requestFault = 9;
    // A byte write to 0x0B posts the merged word 0x0001 to slot 0, which is register 0x0A; the
    // refused request leaves the register at 0.
    EXPECT_EQ(writeUm6618Register(chip, 0x0B, 0x01), 9);
    EXPECT_EQ(timing.calls.back(), "request 0 1");
    EXPECT_EQ(readUm6618Word(chip, 0x0A), 0u);

    // Without a session the words are simply stored.
    chip.timingSource = nullptr;
    EXPECT_EQ(writeUm6618Word(chip, 0x08, 0x0300), 0);
    EXPECT_EQ(chip.decoded.displayControl, 0x0300);
}

TEST_F(Um6618RegistersTest, SpriteDmaStartsHandsTheTransferOverAndAdvancesTheAddresses) {
    ASSERT_EQ(writeUm6618Word(chip, 0x10, 3), 0);        // 4 words
    ASSERT_EQ(writeUm6618Word(chip, 0x12, 0x0001), 0);   // write 0x012000
    ASSERT_EQ(writeUm6618Word(chip, 0x14, 0x2000), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x16, 1), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x18, 0x00FF), 0);   // read 0xFF0100
    ASSERT_EQ(writeUm6618Word(chip, 0x1A, 0x0100), 0);
    ASSERT_EQ(writeUm6618Word(chip, 0x1C, 2), 0);

    // Bit 15 clear only stores the control word.
    ASSERT_EQ(writeUm6618Word(chip, 0x1E, 0x2000), 0);
    EXPECT_TRUE(dma.transfers.empty());
    EXPECT_EQ(chip.decoded.dmaControl, 0x2000);

    // A start through the low byte: lane 2, video RAM window ORed in.
    chip.registers[0x1E / 2] = 0xA000;
    ASSERT_EQ(writeUm6618Register(chip, 0x1F, 0x00), 0);
    ASSERT_EQ(dma.transfers.size(), 1u);
    const SpriteDmaDescriptor& t = dma.transfers[0];
    // The read address is 0x00FF << 16 | 0x0100. The write address 0x012000, with the video window
    // ORed in, becomes 0xF52000. The word count is the 0x10 register plus one, and the strides
    // come from 0x1C and 0x16.
    EXPECT_EQ(t.readAddress, 0xFF0100u);
    EXPECT_EQ(t.writeAddress, 0xF52000u);
    EXPECT_EQ(t.wordCount, 4u);
    EXPECT_EQ(t.readStride, 2);
    EXPECT_EQ(t.writeStride, 1);
    EXPECT_EQ(t.control, 0xA000);
    EXPECT_EQ(t.lane, 2);
    EXPECT_EQ(t.fill, 0);
    // After the transfer, the decoded addresses advance by words × stride × 2 bytes: the write
    // address by 4 × 1 × 2 = 8 and the read address by 4 × 2 × 2 = 16. The raw address registers
    // keep what was written.
    EXPECT_EQ(chip.decoded.dmaWriteAddress, 0xF52000u + 8);
    EXPECT_EQ(chip.decoded.dmaReadAddress, 0xFF0100u + 16);
    EXPECT_EQ(readUm6618Word(chip, 0x14), 0x2000u);
    EXPECT_EQ(chip.decoded.dmaControl, 0xA000);
    // The check still passes because the advanced DMA addresses are not compared with their
    // registers.
    EXPECT_TRUE(checkUm6618Registers(1, chip));

    // Fill with an odd read address: accepted through the high byte, the read address stays.
    chip.decoded.dmaReadAddress = 0x101;
    // Writing 0x81 to the even byte makes the word 0x8100 with the start bit set. With fill
    // requested, the odd read address 0x101 is accepted and not advanced, and the transfer starts
    // at the previously advanced 0xF52008.
    ASSERT_EQ(writeUm6618Register(chip, 0x1E, 0x81), 0);
    EXPECT_EQ(dma.transfers.back().lane, 1);
    EXPECT_EQ(dma.transfers.back().fill, 1);
    EXPECT_EQ(dma.transfers.back().writeAddress, 0xF52008u);
    EXPECT_EQ(chip.decoded.dmaReadAddress, 0x101u);
    EXPECT_EQ(readUm6618Word(chip, 0x1E), 0x8100u);

    // Refusals leave everything as it was.
    const Um6618DecodedFields before = chip.decoded;
    // Each refusal returns its code and leaves the addresses where they were: 7 for an odd read
    // address without fill or an odd write address, and the host's own 12 when the host fails.
    EXPECT_EQ(writeUm6618Word(chip, 0x1E, 0x8000), 7);  // odd read address without fill
    chip.decoded.dmaReadAddress = 0x100;
    chip.decoded.dmaWriteAddress = 0x3;
    EXPECT_EQ(writeUm6618Word(chip, 0x1E, 0x8100), 7);  // odd write address
    EXPECT_EQ(chip.decoded.dmaWriteAddress, 0x3u);
    chip.decoded.dmaWriteAddress = 0x4;
    dma.fault = 12;
    EXPECT_EQ(writeUm6618Word(chip, 0x1E, 0x8000), 12);
    EXPECT_EQ(chip.decoded.dmaWriteAddress, 0x4u);
    EXPECT_EQ(chip.decoded.dmaReadAddress, 0x100u);
    chip.spriteDmaHost = nullptr;
    // With the host removed the start is still refused with 12. Register 0x1E and dmaControl keep
    // their values from the last accepted start.
    EXPECT_EQ(writeUm6618Word(chip, 0x1E, 0x8000), 12);
    EXPECT_EQ(readUm6618Word(chip, 0x1E), 0x8100u);
    EXPECT_EQ(chip.decoded.dmaControl, before.dmaControl);
}

// Every decoded register, written once with a value of its own, lands in
// its decoded field and from there in the presentation descriptor, with the
// scalings and enable bits of the register map written out by hand.
TEST_F(Um6618RegistersTest, EveryDecodedRegisterReachesItsFieldAndTheDescriptor) {
    // Each register gets a value of its own so a field fed by the wrong register shows up. 0x1E
    // gets 0x2100 with bit 15 clear, so no DMA runs.
    const std::pair<std::uint32_t, std::uint16_t> writes[] = {
        {0x08, 0x00AD}, {0x0A, 0x0011}, {0x0C, 0x0022}, {0x10, 0x0123}, {0x12, 0x0045}, {0x14, 0x6789},
        {0x16, 0x0002}, {0x18, 0x00AB}, {0x1A, 0xCDEF}, {0x1C, 0x0003}, {0x1E, 0x2100}, {0x20, 0x1234},
        {0x22, 0x0064}, {0x24, 0xABCD}, {0x26, 0x0001},
        {0x100, 0x1011}, {0x102, 0x1022}, {0x104, 0x1033}, {0x106, 0x1044},
        {0x108, 0x1055}, {0x10A, 0x1066}, {0x10C, 0x1077}, {0x10E, 0x1088},
        {0x120, 0x2011}, {0x122, 0x2022}, {0x124, 0x2033}, {0x126, 0x2044},
        {0x128, 0x2055}, {0x12A, 0x2066}, {0x12C, 0x2077}, {0x12E, 0x2088},
        {0x140, 0x3011}, {0x142, 0x3022}, {0x144, 0x3033}, {0x146, 0x3044},
        {0x148, 0x3055}, {0x14A, 0x3066}, {0x14C, 0x3077}, {0x14E, 0x3088},
        {0x180, 0x4001}, {0x182, 0x4002}, {0x184, 0x0012}, {0x186, 0x3456}, {0x188, 0x00FE}, {0x18A, 0xDCBA},
        {0x18C, 0x0100}, {0x18E, 0xFF80}, {0x190, 0x0040}, {0x192, 0x8000}, {0x194, 0x4321}, {0x196, 0x5000},
        {0x198, 0x0101}, {0x19A, 0x0202}, {0x19C, 0x7777}, {0x19E, 0x0303},
        {0x1D0, 0x0901}, {0x1D2, 0x0902}, {0x1D4, 0x0903}, {0x1D6, 0x0904},
        {0x1D8, 0x0A01}, {0x1DA, 0x0A02}, {0x1DC, 0x0A03}, {0x1DE, 0x0A04}, {0x1F0, 0x00FD},
    };
    for (const auto& [offset, value] : writes) ASSERT_EQ(writeUm6618Word(chip, offset, value), 0) << std::hex << offset;

    const Um6618DecodedFields& f = chip.decoded;
    EXPECT_EQ(f.displayControl, 0x00AD);
    EXPECT_EQ(f.lineRequest0, 0x0011);
    EXPECT_EQ(f.lineRequest1, 0x0022);
    EXPECT_EQ(f.dmaCount, 0x0123);
    EXPECT_EQ(f.dmaWriteAddress, 0x456789u);
    EXPECT_EQ(f.dmaWriteStride, 0x0002);
    EXPECT_EQ(f.dmaReadAddress, 0xABCDEFu);
    EXPECT_EQ(f.dmaReadStride, 0x0003);
    EXPECT_EQ(f.dmaControl, 0x2100);
    // The decoded sprite base is 0x1234 × 4 = 0x48D0 and the count 0x64 + 1 = 0x65. The descriptor
    // later halves the base to 0x2468 and reports the count as 101.
    EXPECT_EQ(f.spriteTableBase, 0x48D0u);
    EXPECT_EQ(f.spriteCount, 0x65u);
    EXPECT_EQ(f.spriteReserved, 0xCD);
    EXPECT_EQ(f.spriteFormat, 0x0001);
    // Expected layer records in field order. mapBase is each word doubled, for example 0x1055 to
    // 0x20AA.
    const Um6618TilemapLayerFields layers[3] = {
        {0x1011, 0x1022, 0x1033, 0x1044, 0x20AA, 0x1066, 0x1077, 0x1088},
        {0x2011, 0x2022, 0x2033, 0x2044, 0x40AA, 0x2066, 0x2077, 0x2088},
        {0x3011, 0x3022, 0x3033, 0x3044, 0x60AA, 0x3066, 0x3077, 0x3088},
    };
    // The decoded layer records and the descriptor's have the same fields.
    const auto expectLayers = [&](const auto& actual) {
        for (int n = 0; n < 3; ++n) {
            const auto& l = actual[n];
            EXPECT_EQ(l.control, layers[n].control) << n;
            EXPECT_EQ(l.flags, layers[n].flags) << n;
            EXPECT_EQ(l.scrollX, layers[n].scrollX) << n;
            EXPECT_EQ(l.scrollY, layers[n].scrollY) << n;
            EXPECT_EQ(l.mapBase, layers[n].mapBase) << n;
            EXPECT_EQ(l.bank, layers[n].bank) << n;
            EXPECT_EQ(l.lineScrollXTable, layers[n].lineScrollXTable) << n;
            EXPECT_EQ(l.lineScrollYTable, layers[n].lineScrollYTable) << n;
        }
    };
    expectLayers(f.layers);
    EXPECT_EQ(f.rozControl, 0x4001);
    EXPECT_EQ(f.rozFlags, 0x4002);
    EXPECT_EQ(f.rozStartX, 0x123456u);
    EXPECT_EQ(f.rozStartY, 0xFEDCBAu);
    EXPECT_EQ(f.rozStepXX, 0x0100);
    EXPECT_EQ(f.rozStepXY, 0xFF80);
    EXPECT_EQ(f.rozStepYX, 0x0040);
    EXPECT_EQ(f.rozStepYY, 0x8000);
    // The rotation map base doubles (0x4321 to 0x8642), and the three line tables quadruple
    // (0x0101 to 0x404, 0x0202 to 0x808, 0x0303 to 0xC0C). The descriptor halves the tables again,
    // giving 0x202, 0x404 and 0x606.
    EXPECT_EQ(f.rozMapBase, 0x8642u);
    EXPECT_EQ(f.rozBank, 0x5000);
    EXPECT_EQ(f.rozLineStepTable, 0x404u);
    EXPECT_EQ(f.rozLineStartXTable, 0x808u);
    EXPECT_EQ(f.rozLineStartYTable, 0xC0Cu);
    EXPECT_EQ(f.rozStartWritten, 3);
    EXPECT_EQ(f.window, (std::array<std::uint16_t, 4>{0x0901, 0x0902, 0x0903, 0x0904}));
    EXPECT_EQ(f.secondWindow, (std::array<std::uint16_t, 4>{0x0A01, 0x0A02, 0x0A03, 0x0A04}));
    // 0x00FD splits into bitmap select 0xFD & 0x18 = 0x18 and depth mode 0xFD & 7 = 5.
    EXPECT_EQ(f.rozBitmapSelect, 0x18);
    EXPECT_EQ(f.layerDepthMode, 5);

    // Display control 0x00AD: layers 0 and 2, sprites, rotation/zoom and
    // the second window block on; layer 1 and the window block off.
    Um6618Timing stopped;
    // With 0x00AD = 1010 1101, bits 7, 5, 3, 2 and 0 are set, which matches the element mapping
    // checked at the end.
    const PresentationDescriptor d = buildPresentationDescriptor(chip, stopped);
    EXPECT_EQ(d.displayControl, 0x00AD);
    EXPECT_TRUE(d.layer[0].enabled);
    EXPECT_FALSE(d.layer[1].enabled);
    EXPECT_TRUE(d.layer[2].enabled);
    expectLayers(d.layer);
    EXPECT_EQ(d.sprites, (PresentationSprites{true, true, 0x2468, 101}));
    EXPECT_TRUE(d.roz.enabled);
    EXPECT_EQ(d.roz.control, 0x4001);
    EXPECT_EQ(d.roz.flags, 0x4002);
    EXPECT_EQ(d.roz.startX, 0x123456u);
    EXPECT_EQ(d.roz.startY, 0xFEDCBAu);
    // The descriptor reads the rotation steps as signed 16-bit values: 0xFF80 is -128 and 0x8000
    // is -32768.
    EXPECT_EQ(d.roz.stepXX, 256);
    EXPECT_EQ(d.roz.stepXY, -128);
    EXPECT_EQ(d.roz.stepYX, 64);
    EXPECT_EQ(d.roz.stepYY, -32'768);
    EXPECT_EQ(d.roz.mapBase, 0x8642u);
    EXPECT_EQ(d.roz.bank, 0x5000);
    EXPECT_EQ(d.roz.lineStepTable, 0x202u);
    EXPECT_EQ(d.roz.lineStartXTable, 0x404u);
    EXPECT_EQ(d.roz.lineStartYTable, 0x606u);
    EXPECT_EQ(d.roz.startWritten, 3);
    EXPECT_EQ(d.window, (PresentationWindow{false, {0x0901, 0x0902, 0x0903, 0x0904}}));
    EXPECT_EQ(d.secondWindow, (PresentationWindow{true, {0x0A01, 0x0A02, 0x0A03, 0x0A04}}));
    EXPECT_EQ(d.rozBitmapSelect, 0x18);
    EXPECT_EQ(d.layerDepthMode, 5);
    // The display window: the whole picture while the beam is stopped, the
    // active width and the display lines of the beam's set once it runs.
    EXPECT_EQ(d.displayWindow, (std::array<std::uint16_t, 4>{0, 320, 0, 240}));
    Um6618Timing running;
    running.reset();
    EXPECT_EQ(buildPresentationDescriptor(chip, running).displayWindow, (std::array<std::uint16_t, 4>{0, 256, 8, 232}));

    // Each display control bit alone enables one element (bit 4 none):
    // layers 0, 1, 2, -, sprites, rotation/zoom, window, second window.
    const char* const shown[8] = {"second window", "window", "rotation/zoom", "sprites", "", "layer 2", "layer 1",
                                  "layer 0"};
    // Setting one bit at a time and concatenating the names of all enabled elements must give
    // exactly the expected name, or an empty string for bit 4, so no bit turns on two elements.
    for (int bit = 0; bit < 8; ++bit) {
        ASSERT_EQ(writeUm6618Word(chip, 0x08, static_cast<std::uint16_t>(1 << bit)), 0);
        const PresentationDescriptor one = buildPresentationDescriptor(chip, stopped);
        std::string enabled;
        const std::pair<bool, const char*> elements[] = {
            {one.layer[0].enabled, "layer 0"}, {one.layer[1].enabled, "layer 1"}, {one.layer[2].enabled, "layer 2"},
            {one.sprites.enabled, "sprites"},  {one.roz.enabled, "rotation/zoom"},  {one.window.enabled, "window"},
            {one.secondWindow.enabled, "second window"}};
        for (const auto& [on, name] : elements) enabled += on ? name : "";
        EXPECT_EQ(enabled, shown[bit]) << "bit " << bit;
    }
}

}  // namespace
}  // namespace qira::hardware
