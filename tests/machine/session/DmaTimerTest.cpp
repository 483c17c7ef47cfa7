// The two DMA channels, the sprite DMA host and the I/O timer.
#include <gtest/gtest.h>

#include <memory>

#include "machine/SystemBus.h"

namespace {

using namespace qira::hardware;

// Each test builds its own bus: an 8 KiB zero-filled cartridge marked present and both overlay
// flags set, so reads through cartridge space succeed unless a test clears cartridgePresent, as
// the fault-11 case does.
std::unique_ptr<SystemBus> makeBus() {
    auto bus = std::make_unique<SystemBus>();
    bus->cartridge.assign(0x2000, 0);
    bus->cartridgePresent = true;
    bus->lowOverlayOff = bus->highOverlayOff = true;
    return bus;
}

// Writes a channel's five 16-bit registers in order: source high and low halves, destination high
// and low halves, then the count at base + 8. The control word at base + 10 is left to the caller,
// so nothing starts here. These ASSERTs return only from this helper, so a failed register write
// is reported but the calling test carries on.
void programChannel(SystemBus& bus, std::uint32_t base, std::uint32_t source, std::uint32_t destination,
                    std::uint16_t count) {
    ASSERT_EQ(bus.write16(base + 0, static_cast<std::uint16_t>(source >> 16)), 0);
    ASSERT_EQ(bus.write16(base + 2, static_cast<std::uint16_t>(source)), 0);
    ASSERT_EQ(bus.write16(base + 4, static_cast<std::uint16_t>(destination >> 16)), 0);
    ASSERT_EQ(bus.write16(base + 6, static_cast<std::uint16_t>(destination)), 0);
    ASSERT_EQ(bus.write16(base + 8, count), 0);
}

// read16 answers 32 bits, and the tests compare only the low 16.
std::uint16_t wordAt(SystemBus& bus, std::uint32_t address) { return static_cast<std::uint16_t>(bus.read16(address)); }

// The count holds one less than the units moved, so count 1 at word size moves two words. With
// control 0x9100 the destination stays inside its 16-byte block: the second word goes from
// 0xFC000E round to 0xFC0000, and the register ends at 0xFC0002. The source runs on to 0xFC1004.
// Count and control read back as written.
TEST(Dma, WordCopyWrapsDestinationOnSixteenByteBoundary) {
    auto bus = makeBus();
    bus->write16(0xFC1000, 0x1111);
    bus->write16(0xFC1002, 0x2222);
    programChannel(*bus, 0xE90020, 0xFC1000, 0xFC000E, 1);
    EXPECT_EQ(bus->write16(0xE9002A, 0x9100), 0);
    EXPECT_EQ(wordAt(*bus, 0xFC000E), 0x1111);
    EXPECT_EQ(wordAt(*bus, 0xFC0000), 0x2222);
    EXPECT_EQ(bus->dma[0].source, 0xFC1004u);
    EXPECT_EQ(bus->dma[0].destination, 0xFC0002u);
    EXPECT_EQ(bus->dma[0].count, 1);
    EXPECT_EQ(bus->dma[0].control, 0x9100);
}

// Work RAM index 0 is address 0xFC0000 and video RAM index 0 is 0xF40000, as the checks below
// show. With both direction bits of 0x8600 set, four bytes go from 0x103 down to 0x100 into 0x203
// down to 0x200. The destination ends one step below the last byte written.
TEST(Dma, ByteCopyDownwardsAndFills) {
    auto bus = makeBus();
    for (int i = 0; i < 4; ++i) bus->workRam[0x100 + i] = static_cast<std::uint8_t>(0xA0 + i);
    programChannel(*bus, 0xE90030, 0xFC0103, 0xFC0203, 3);
    EXPECT_EQ(bus->write8(0xE9003A, 0x86), 0);  // high byte 0x86, low byte 0: control 0x8600
    EXPECT_EQ(bus->workRam[0x200], 0xA0);
    EXPECT_EQ(bus->workRam[0x203], 0xA3);
    EXPECT_EQ(bus->dma[1].destination, 0xFC01FFu);

    // Fill outside video RAM: the byte at source + (destination & 1) each time.
    bus->workRam[0x300] = 0x5E;
    bus->workRam[0x301] = 0x0D;
    // Count 2 fills three bytes from 0x401. The odd addresses take source + 1 (0x0D) and the even
    // one takes source + 0 (0x5E). The source register does not move.
    programChannel(*bus, 0xE90020, 0xFC0300, 0xFC0401, 2);
    EXPECT_EQ(bus->write16(0xE9002A, 0xA800), 0);
    EXPECT_EQ(bus->workRam[0x401], 0x0D);
    EXPECT_EQ(bus->workRam[0x402], 0x5E);
    EXPECT_EQ(bus->workRam[0x403], 0x0D);
    EXPECT_EQ(bus->dma[0].source, 0xFC0300u);

    // Fill inside video RAM: zero words.
    for (int i = 0; i < 8; ++i) bus->video.videoRam[0x10 + i] = 0xFF;
    // Count 1 clears the two words at 0x12-0x15, and bytes 0x11 and 0x16 on either side keep their
    // 0xFF.
    programChannel(*bus, 0xE90020, 0xFC0300, 0xF40012, 1);
    EXPECT_EQ(bus->write16(0xE9002A, 0xA800), 0);
    EXPECT_EQ(bus->video.videoRam[0x11], 0xFF);
    for (int i = 0x12; i < 0x16; ++i) EXPECT_EQ(bus->video.videoRam[i], 0) << i;
    EXPECT_EQ(bus->video.videoRam[0x16], 0xFF);
}

// Bit 9 turns the source downwards and bit 10 the destination, each on its
// own. Work RAM 0x100-0x107 holds A0-A7; the eight bytes from 0x200 start
// zero.
TEST(Dma, SourceAndDestinationCountDownIndependently) {
    // Each case checks the bytes copied and the address registers, which end one step beyond the
    // last unit moved in their own direction. It also checks that count and control are unchanged.
    struct Case {
        const char* name;
        std::uint16_t control;
        std::uint32_t source, destination;
        std::uint16_t count;
        std::uint8_t copied[8];  // work RAM 0x200-0x207 afterwards
        std::uint32_t sourceAfter, destinationAfter;
    };
    // The word cases move two words with count 1. With the source going down from 0x106, the words
    // A6A7 then A4A5 land at 0x200 and 0x202, and the source ends at 0x102. The last case sets bit
    // 11 without bit 15 and still starts.
    const Case cases[] = {
        {"byte, source down", 0x8200, 0xFC0103, 0xFC0200, 3,
         {0xA3, 0xA2, 0xA1, 0xA0, 0, 0, 0, 0}, 0xFC00FF, 0xFC0204},
        {"byte, destination down", 0x8400, 0xFC0100, 0xFC0203, 3,
         {0xA3, 0xA2, 0xA1, 0xA0, 0, 0, 0, 0}, 0xFC0104, 0xFC01FF},
        {"word, source down", 0x9200, 0xFC0106, 0xFC0200, 1,
         {0xA6, 0xA7, 0xA4, 0xA5, 0, 0, 0, 0}, 0xFC0102, 0xFC0204},
        {"word, destination down, started by bit 11", 0x1C00, 0xFC0100, 0xFC0206, 1,
         {0, 0, 0, 0, 0xA2, 0xA3, 0xA0, 0xA1}, 0xFC0104, 0xFC0202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bus = makeBus();
        for (int i = 0; i < 8; ++i) bus->workRam[0x100 + i] = static_cast<std::uint8_t>(0xA0 + i);
        programChannel(*bus, 0xE90020, c.source, c.destination, c.count);
        // ASSERT here ends the whole test at the first case whose start write faults, and
        // SCOPED_TRACE labels every failure with the case name.
        ASSERT_EQ(bus->write16(0xE9002A, c.control), 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(bus->workRam[0x200 + i], c.copied[i]) << "byte " << i;
        EXPECT_EQ(bus->dma[0].source, c.sourceAfter);
        EXPECT_EQ(bus->dma[0].destination, c.destinationAfter);
        EXPECT_EQ(bus->dma[0].count, c.count);
        EXPECT_EQ(bus->dma[0].control, c.control);
    }
}

TEST(Dma, RefusedAndFailingTransfersLeaveTheChannel) {
    auto bus = makeBus();
    programChannel(*bus, 0xE90020, 0xFC0000, 0xFC0100, 4);
    // Kept only to confirm, at the end, that reprogramming really changed the source register.
    const DmaChannel before = bus->dma[0];
    // A control write of 0x0001 is answered with fault 12 and leaves the control register reading
    // 0.
    EXPECT_EQ(bus->write16(0xE9002A, 0x0001), 12);
    EXPECT_EQ(bus->dma[0].control, 0);
    // The source lies in the cartridge space with no cartridge: fault 11.
    bus->cartridgePresent = false;
    programChannel(*bus, 0xE90020, 0x001000, 0xFC0100, 4);
    const DmaChannel programmed = bus->dma[0];
    EXPECT_EQ(bus->write16(0xE9002A, 0x8000), 11);
    // A failed transfer keeps the programmed addresses, clears control and unwinds the nesting
    // depth to 0. A later control write of 0 starts nothing and returns 0.
    EXPECT_EQ(bus->dma[0].source, programmed.source);
    EXPECT_EQ(bus->dma[0].destination, programmed.destination);
    EXPECT_EQ(bus->dma[0].control, 0);
    EXPECT_EQ(bus->dmaDepth, 0);
    EXPECT_NE(before.source, programmed.source);
    EXPECT_EQ(bus->write16(0xE9002A, 0), 0);
}

// The word 0x9000 at 0xFC0000 is copied into channel 0's own control register at 0xE9002A, so each
// transfer starts itself again. The nesting ends with fault 12, and dmaDepth is back to 0
// afterwards.
TEST(Dma, SelfRestartingTransferStopsAtTheNinthLevel) {
    auto bus = makeBus();
    bus->write16(0xFC0000, 0x9000);
    programChannel(*bus, 0xE90020, 0xFC0000, 0xE9002A, 0);
    EXPECT_EQ(bus->write16(0xE9002A, 0x9000), 12);
    EXPECT_EQ(bus->dmaDepth, 0);
}

// Channel 0 walks the eight words of channel 1's block over and over,
// reprogramming it and starting it every eighth word; each start moves
// 65,536 bytes. Without a bound this single write would run for minutes.
TEST(Dma, TransfersThatKeepRestartingEachOtherAreBounded) {
    auto bus = makeBus();
    // Read by register offset, each pass gives channel 1 source 0xFC8000, destination 0xFC9000,
    // count 0xFFFF and control 0x8000 at offset 10, with zeros in the last two words.
    const std::uint16_t block[8] = {0x00FC, 0x8000, 0x00FC, 0x9000, 0xFFFF, 0x8000, 0, 0};
    for (std::uint32_t i = 0; i < 0x8000; ++i) bus->write16(0xFC0000 + 2 * i, block[i % 8]);
    programChannel(*bus, 0xE90020, 0xFC0000, 0xE90030, 0xFFFF);
    // Control 0x9100 wraps channel 0's destination inside channel 1's 16-byte block, so the same
    // eight registers are rewritten on every pass until the bound answers fault 12.
    EXPECT_EQ(bus->write16(0xE9002A, 0x9100), 12);
    EXPECT_EQ(bus->dmaDepth, 0);
    // A long legitimate transfer still runs, and the budget starts afresh.
    programChannel(*bus, 0xE90030, 0xFC0000, 0xF40000, 0xFFFF);
    // Count 0xFFFF at word size moves 65,536 words, 0x20000 bytes, so the destination ends at
    // 0xF60000.
    EXPECT_EQ(bus->write16(0xE9003A, 0x9000), 0);
    EXPECT_EQ(bus->dma[1].destination, 0xF60000u);
}

// Channel 0 walks the eight sprite DMA registers over and over, so that
// every eighth word starts a sprite DMA filling 65,536 words. The channel
// itself moves few words: the sprite DMA's own spending is what reaches the
// bound, after 256 starts.
TEST(Dma, SpriteTransfersStartedOverAndOverAreBounded) {
    auto bus = makeBus();
    // Count 65,535, write address 0 (the video RAM window), stride 1, no
    // read address, start: fill the video RAM window.
    const std::uint16_t registers[8] = {0xFFFF, 0, 0, 1, 0, 0, 0, 0xA100};
    // 300 passes leave room beyond the 256 starts at which the bound is reached.
    constexpr std::uint32_t kStarts = 300;
    for (std::uint32_t i = 0; i < 8 * kStarts; ++i) bus->write16(0xFC0000 + 2 * i, registers[i % 8]);
    // The count is one less than the 2,400 words to move. Control 0x9100 wraps the destination
    // inside the 16 bytes of sprite registers from 0xF00010, so each eight words start one sprite
    // transfer.
    programChannel(*bus, 0xE90020, 0xFC0000, 0xF00010, 8 * kStarts - 1);
    EXPECT_EQ(bus->write16(0xE9002A, 0x9100), 12);
    EXPECT_EQ(bus->dmaDepth, 0);
}

TEST(Dma, SpriteTransfers) {
    auto bus = makeBus();
    for (std::uint32_t i = 0; i < 4; ++i) bus->write16(0xFC0000 + 4 * i, static_cast<std::uint16_t>(0x100 + i));
    // The copy reads four words spaced four bytes apart (0x100 to 0x103) and writes them to
    // consecutive words from 0xF40000. Unlike the channels, count 4 moves four words here.
    SpriteDmaDescriptor copy{0xFC0000, 0xF40000, 4, 2, 1, 0x8000, 0, 0};
    EXPECT_EQ(bus->runSpriteDma(copy), 0);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(wordAt(*bus, 0xF40000 + 2 * i), 0x100 + i);
    // This descriptor writes zero to two words from 0xF40002 and stops: 0xF40006 keeps the 0x103
    // from the copy.
    SpriteDmaDescriptor fill{0x1, 0xF40002, 2, 7, 1, 0x8100, 2, 1};
    EXPECT_EQ(bus->runSpriteDma(fill), 0);
    EXPECT_EQ(wordAt(*bus, 0xF40002), 0);
    EXPECT_EQ(wordAt(*bus, 0xF40004), 0);
    EXPECT_EQ(wordAt(*bus, 0xF40006), 0x103);
    // A descriptor with an odd source address is refused with fault 7.
    SpriteDmaDescriptor odd{0xFC0001, 0xF40000, 1, 1, 1, 0x8000, 0, 0};
    EXPECT_EQ(bus->runSpriteDma(odd), 7);
    // With dmaDepth already at 8, even the valid copy is refused with fault 12, the same nesting
    // limit the self-restarting channel reaches.
    bus->dmaDepth = 8;
    EXPECT_EQ(bus->runSpriteDma(copy), 12);
}

// ---- I/O timer -----------------------------------------------------------

using u128 = unsigned __int128;

// Gives the tick of the k-th expiry, ceil(k × numerator / divisor). The product is taken in 128
// bits because it overflows 64 bits for the larger periods. For k = 1 in the 1024-unit mode,
// 109,963,622,400 / 8,948,862 is 12,288 with 6,144 left over, so the answer is 12,289.
u128 expiryTick(std::uint64_t k, std::uint64_t numerator, std::uint64_t divisor) {
    return (static_cast<u128>(k) * numerator + divisor - 1) / divisor;
}

// Holds a period of numerator / divisor ticks, kept as a fraction so that each expiry can be
// checked exactly.
struct PeriodCase {
    const char* name;
    std::uint16_t control, reload;
    std::uint64_t numerator, divisor;
};

class TimerPeriods : public ::testing::TestWithParam<PeriodCase> {};

// Stepping by timer.remaining must land exactly on the next expiry every time, so remaining has to
// be the ceiling distance to it. Clearing pending acknowledges each expiry before the next one.
TEST_P(TimerPeriods, ExpiriesFallOnExactRationalTicks) {
    const PeriodCase& c = GetParam();
    auto bus = makeBus();
    bus->writeTimerReload(c.reload);
    bus->writeTimerControl(c.control);
    EXPECT_EQ(bus->timer.numerator, c.numerator);
    // Period by period: each expiry lands exactly on ceil(k x N / D).
    for (std::uint64_t k = 1; k <= 2000; ++k) {
        const IoTimerStepResult r = bus->stepTimer(bus->timer.remaining);
        ASSERT_EQ(r.fault, 0);
        ASSERT_EQ(r.expiries, 1u);
        ASSERT_EQ(bus->timer.clock, static_cast<std::uint64_t>(expiryTick(k, c.numerator, c.divisor))) << k;
        bus->timer.pending = false;
    }
    // Far away, in two steps: one tick short, then the last tick.
    for (std::uint64_t k : {2'001ull, 1'000'003ull, 987'654'321ull, 2'000'000'017ull}) {
        const u128 wide = expiryTick(k, c.numerator, c.divisor);
        if (wide > ~0ull) continue;  // beyond the 64-bit clock for this period
        const std::uint64_t target = static_cast<std::uint64_t>(wide);
        auto fresh = makeBus();
        fresh->writeTimerReload(c.reload);
        fresh->writeTimerControl(c.control);
        IoTimerStepResult r = fresh->stepTimer(target - 1);
        ASSERT_EQ(r.fault, 0);
        EXPECT_EQ(fresh->timer.expiries, k - 1) << k;
        EXPECT_EQ(r.expired, k > 1 ? 1 : 0);
        r = fresh->stepTimer(1);
        EXPECT_EQ(fresh->timer.expiries, k) << k;
        EXPECT_EQ(r.expired, k > 1 ? 0 : 1);  // still pending from before
        EXPECT_EQ(fresh->timer.clock, target);
    }
}

// The reload scales the unit modes by reload + 1: Units1024Reload1234 has 1,235 × 109,963,622,400
// and the maximum reload 65,536 ×. OneSecond ignores its reload of 77.
INSTANTIATE_TEST_SUITE_P(
    Modes, TimerPeriods,
    ::testing::Values(PeriodCase{"OneSecond", 0xA200, 77, 107'386'350, 1},
                      PeriodCase{"OneSecondUpperNibbleIgnored", 0xA2F0, 0, 107'386'350, 1},
                      PeriodCase{"Units1024Reload0", 0xA201, 0, 109'963'622'400, 8'948'862},
                      PeriodCase{"Units1024Reload1234", 0xA201, 1234, 1235ull * 109'963'622'400, 8'948'862},
                      PeriodCase{"Units9040Reload3", 0xA20F, 3, 4ull * 970'772'604'000, 8'948'862},
                      PeriodCase{"Units9040MaxReload", 0xA2FF, 0xFFFF, 65536ull * 970'772'604'000, 8'948'862}),
    [](const auto& info) { return std::string(info.param.name); });

// The mode table: the control word's high byte, then its low nibble,
// select the mode, numerator and divisor (the reload scales modes 3 and 4).
TEST(IoTimer, ControlWordsSelectTheirModes) {
    struct Case {
        std::uint16_t control, reload;
        std::uint8_t mode;
        std::uint64_t numerator, divisor;
    };
    // High byte 0xA2 with low nibble 0, 1 or F selects modes 2, 3 and 4, and any other nibble (2,
    // E) selects mode 5 with no period. High byte 0xA3 selects mode 1 whatever the low byte, and
    // every other high byte mode 0. Reload 9 scales the unit modes by 10, e.g. 1,099,636,224,000 =
    // 10 × 109,963,622,400. Low bytes 0x70, 0xC1 and 0x1F show that the low byte's upper nibble is
    // ignored.
    const Case cases[] = {
        {0xA200, 9, 2, 107'386'350, 1},
        {0xA270, 9, 2, 107'386'350, 1},
        {0xA201, 9, 3, 1'099'636'224'000, 8'948'862},
        {0xA2C1, 0, 3, 109'963'622'400, 8'948'862},
        {0xA20F, 9, 4, 9'707'726'040'000, 8'948'862},
        {0xA21F, 0, 4, 970'772'604'000, 8'948'862},
        {0xA202, 9, 5, 0, 1},
        {0xA20E, 9, 5, 0, 1},
        {0xA300, 9, 1, 0, 1},
        {0xA3FF, 9, 1, 0, 1},
        {0xA100, 9, 0, 0, 1},
        {0x0000, 9, 0, 0, 1},
        {0x00A2, 9, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto bus = makeBus();
        bus->writeTimerReload(c.reload);
        bus->writeTimerControl(c.control);
        EXPECT_EQ(bus->timer.mode, c.mode) << std::hex << c.control;
        EXPECT_EQ(bus->timer.numerator, c.numerator) << std::hex << c.control;
        EXPECT_EQ(bus->timer.divisor, c.divisor) << std::hex << c.control;
    }
}

TEST(IoTimer, FirstExpiryOfTheFastestReloadPeriod) {
    auto bus = makeBus();
    bus->writeTimerControl(0xA201);
    // With reload 0 the first expiry is one unit away: 12,289 ticks by the ceiling traced at
    // expiryTick.
    EXPECT_EQ(bus->timer.remaining, 12'289u);
    EXPECT_EQ(bus->stepTimer(12'288).expiries, 0u);
    EXPECT_EQ(bus->stepTimer(1).expired, 1);
}

TEST(IoTimer, ModesWithoutPeriodNeverExpire) {
    // 0x0000 and 0xA400 are mode 0, 0xA205 and 0xA2F7 are mode 5, and 0xA300 counts display starts
    // rather than ticks, so 2^62 ticks pass in each with no expiry.
    for (std::uint16_t control : {0x0000, 0xA205, 0xA2F7, 0xA400, 0xA300}) {
        auto bus = makeBus();
        bus->writeTimerControl(control);
        const IoTimerStepResult r = bus->stepTimer(1ull << 62);
        EXPECT_EQ(r.fault, 0);
        EXPECT_EQ(r.expiries, 0u) << control;
        EXPECT_EQ(bus->timer.clock, 1ull << 62);
        // From a clock of 2^62, a further 2^64 − 1 ticks would run past the end of the 64-bit
        // clock, so the step is refused with fault 3.
        EXPECT_EQ(bus->stepTimer(~0ull).fault, 3);
    }
}

TEST(IoTimer, DisplayStartCounting) {
    auto bus = makeBus();
    bus->setInterruptEnable(0x08);
    bus->writeTimerReload(5);
    bus->writeTimerControl(0xA3FF);  // the low byte plays no part
    std::vector<int> expired;
    // Reload 5 expires on every sixth call. The count register at 0xE90018 reads the starts
    // counted since the last expiry: 0 right after the 18th call and 1 after the 19th.
    for (int call = 1; call <= 18; ++call) {
        const DisplayStartTimerResult r = bus->stepDisplayStartTimer();
        if (r.expiries != 0) expired.push_back(call);
        if (r.expired) bus->timer.pending = false;
    }
    EXPECT_EQ(expired, (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(bus->read16(0xE90018), 0u);
    bus->stepDisplayStartTimer();
    EXPECT_EQ(bus->read16(0xE90018), 1u);

    // With reload 0, every display start expires and the count never leaves 0.
    bus->writeTimerReload(0);
    for (int call = 0; call < 3; ++call) {
        const DisplayStartTimerResult r = bus->stepDisplayStartTimer();
        EXPECT_EQ(r.expiries, 1u);
        EXPECT_EQ(r.expired, call == 0 ? 1 : 0);  // pending until acknowledged
        EXPECT_EQ(bus->timer.displayStartCount, 0u);
    }
    bus->timer.pending = false;
    bus->setInterruptEnable(0);
    EXPECT_EQ(bus->stepDisplayStartTimer().expired, 0);  // counted, but no interrupt
    // Seven expiries in all: three at reload 5, three at reload 0, and the one with enable bit
    // 0x08 clear, which gates only the interrupt and not the count.
    EXPECT_EQ(bus->timer.expiries, 7u);
}

// A rewrite of the timer, and the restart at the end of the instruction
// that wrote it, begin the display-start count again: the count register
// reads 0 and the next expiry is a whole reload + 1 display starts away.
TEST(IoTimer, RewritingRestartsTheDisplayStartCount) {
    struct Row {
        const char* name;
        void (*restart)(SystemBus&);
    };
    const Row rows[] = {
        {"reload written", [](SystemBus& bus) { bus.writeTimerReload(5); }},
        {"control written", [](SystemBus& bus) { bus.writeTimerControl(0xA300); }},
        {"instruction end", [](SystemBus& bus) { restartIoTimerPeriod(bus.timer); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bus = makeBus();
        bus->setInterruptEnable(0x08);
        bus->writeTimerReload(5);
        bus->writeTimerControl(0xA300);
        for (int call = 0; call < 3; ++call) bus->stepDisplayStartTimer();
        ASSERT_EQ(bus->read16(0xE90018), 3u);
        row.restart(*bus);
        EXPECT_EQ(bus->read16(0xE90018), 0u);
        int first = 0;
        // The loop stops at the first expiry, and first stays 0 if none comes within six calls.
        for (int call = 1; call <= 6 && first == 0; ++call) {
            if (bus->stepDisplayStartTimer().expiries != 0) first = call;
        }
        EXPECT_EQ(first, 6);
    }
}

TEST(IoTimer, CountRegister) {
    auto bus = makeBus();
    bus->soundCpuCycles = 65'535;
    // With no timer mode set, the count register reads soundCpuCycles modulo 65,535: 65,535 reads
    // 0 and 131,069 reads 65,534.
    EXPECT_EQ(bus->read16(0xE90018), 0u);
    bus->soundCpuCycles = 65'534 + 65'535;
    EXPECT_EQ(bus->read16(0xE90018), 65'534u);
    bus->writeTimerReload(10);
    bus->writeTimerControl(0xA20F);
    // 3.5 units of 9,040 clocks in: the count shows 3 whole units.
    bus->stepTimer(static_cast<std::uint64_t>(3.5 * 970'772'604'000.0 / 8'948'862));
    EXPECT_EQ(bus->read8(0xE90019), 3u);
}

struct StateCase {
    const char* name;
    IoTimerState state;
    bool valid;
    std::uint64_t remaining;
};

class TimerStates : public ::testing::TestWithParam<StateCase> {};

// An invalid state must leave the timer untouched, so clock keeps its 99. A valid one is captured
// again and applied to a fresh timer, which must reach the same remaining.
TEST_P(TimerStates, Apply) {
    const StateCase& c = GetParam();
    IoTimer timer;
    timer.clock = 99;
    ASSERT_EQ(applyIoTimerState(timer, c.state), c.valid);
    if (!c.valid) {
        EXPECT_EQ(timer.clock, 99u);
        return;
    }
    EXPECT_EQ(timer.remaining, c.remaining);
    EXPECT_EQ(timer.clock, c.state.clock);
    const IoTimerState again = captureIoTimerState(timer);
    IoTimer copy;
    ASSERT_TRUE(applyIoTimerState(copy, again));
    EXPECT_EQ(copy.remaining, timer.remaining);
}

// Bit 63 of a position marks it as counted in numerator units: kUnits | (109,963,622,400 − 1) is
// one unit short of the period, and ceil(1 / 8,948,862) leaves remaining 1.
constexpr std::uint64_t kUnits = 1ull << 63;

// The third value is the position within the period and must stay below it: 1000 of 107,386,350
// leaves 107,385,350, while a position equal to the period is refused. The fourth is the
// display-start count, allowed up to the reload of 5 in mode 1 and required to be 0 elsewhere.
// Mode 1 and the modes without a period also refuse a nonzero position.
INSTANTIATE_TEST_SUITE_P(
    Table, TimerStates,
    ::testing::Values(StateCase{"SecondInTicks", {5, 1, 1000, 0, 0xA200, 0, 0, 0}, true, 107'386'350 - 1000},
                      StateCase{"SecondTicksAtPeriod", {5, 1, 107'386'350, 0, 0xA200, 0, 0, 0}, false, 0},
                      StateCase{"UnitsJustBelow", {5, 1, kUnits | (109'963'622'400 - 1), 0, 0xA201, 0, 0, 0}, true, 1},
                      StateCase{"UnitsAtNumerator", {5, 1, kUnits | 109'963'622'400, 0, 0xA201, 0, 0, 0}, false, 0},
                      StateCase{"PeriodWithCount", {5, 1, 0, 1, 0xA200, 0, 0, 0}, false, 0},
                      StateCase{"DisplayCountAtReload", {5, 1, 0, 5, 0xA300, 5, 8, 1}, true, 0},
                      StateCase{"DisplayCountAboveReload", {5, 1, 0, 6, 0xA300, 5, 8, 1}, false, 0},
                      StateCase{"DisplayWithPosition", {5, 1, 1, 0, 0xA300, 5, 8, 1}, false, 0},
                      StateCase{"OffClean", {5, 1, 0, 0, 0, 0, 0, 0}, true, 0},
                      StateCase{"OffWithCount", {5, 1, 0, 1, 0, 0, 0, 0}, false, 0},
                      StateCase{"UnsupportedWithPosition", {5, 1, kUnits, 0, 0xA207, 0, 0, 0}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
