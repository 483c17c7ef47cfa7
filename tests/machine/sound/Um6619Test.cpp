// The UM6619 chip: register map, key-on refusals, the timer, and its saved
// state with the checks that guard it.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <utility>

#include "tests/machine/sound/SoundTestSupport.h"

namespace qira::test {
namespace {

using hardware::Um6619;
using hardware::Um6619State;

// ASSERT in a void helper returns only from the helper, so a refused write here lets the calling
// test go on; the low byte goes to 0x11 and the high byte to 0x12.
void setReload(Um6619& chip, std::uint16_t reload) {
    ASSERT_TRUE(chip.writeRegister(0x11, static_cast<std::uint8_t>(reload), false));
    ASSERT_TRUE(chip.writeRegister(0x12, static_cast<std::uint8_t>(reload >> 8), true));
}

// The expected periods fit (0x10000 - reload) * 150, with reload 0 counting as 0x10000: 0xFFFF
// gives 1 * 150, 0x8000 gives 32,768 * 150, and 0x0000 gives 65,536 * 150 = 9,830,400.
TEST(Um6619, TimerPeriodsAndExpiries) {
    struct Case {
        std::uint16_t reload;
        std::uint64_t period;
    };
    for (const Case c : {Case{0xFFFF, 150}, Case{0x0000, 9'830'400}, Case{0x8000, 32'768 * 150}}) {
        Um6619 chip;
        // The timer clock stands at 1,000 when the start below is written, so every expected
        // expiry is offset by 1,000.
        ASSERT_EQ(chip.stepTimer(1'000).code, 0);  // not running: the clock moves alone
        setReload(chip, c.reload);
        // Setting bit 6 of 0x14 starts the timer and schedules the first expiry one period after
        // the current clock.
        ASSERT_TRUE(chip.writeRegister(0x14, 0x40, false));
        EXPECT_EQ(chip.nextExpiry(), 1'000 + c.period);
        // One tick short of the period: no expiry yet and the fired flag is still clear.
        auto step = chip.stepTimer(c.period - 1);
        EXPECT_EQ(step.expiries, 0u);
        EXPECT_FALSE(chip.timerFired());
        step = chip.stepTimer(1);
        EXPECT_EQ(step.code, 0);
        EXPECT_EQ(step.expiries, 1u);
        EXPECT_EQ(step.fired, 1);
        EXPECT_EQ(chip.timerToggle(), 0x40);
        // Three periods at once: three expiries, the toggle flips once.
        step = chip.stepTimer(3 * c.period);
        // The toggle follows the parity of the total count: it is 0x40 after one expiry and 0x00
        // after four.
        EXPECT_EQ(step.expiries, 3u);
        EXPECT_EQ(chip.timerToggle(), 0x00);
        EXPECT_EQ(chip.expiryCount(), 4u);
        // Four periods have passed, so the clock is at 1,000 + 4 periods and the next expiry is
        // one period later.
        EXPECT_EQ(chip.nextExpiry(), 1'000 + 5 * c.period);
        EXPECT_EQ(chip.timerNow(), 1'000 + 4 * c.period);
    }
}

// The channel-parameter registers of the register map, each written once
// to channel 9: the channel record takes every field, its neighbours none;
// the stored-only registers change no channel. Then every length code.
TEST(Um6619, ChannelRegistersFillTheirChannelFields) {
    Um6619 chip;
    // auto deduces a value type, so this is a copy taken before any write; the neighbour checks
    // compare against it.
    const auto before = chip.synth().state().channels;
    const std::pair<std::uint8_t, std::uint8_t> writes[] = {
        {0x29, 0x34}, {0x39, 0x12}, {0x49, 0x02}, {0x59, 0xD7}, {0x69, 0x01}, {0x79, 0x23}, {0x99, 0x05},
        {0xA9, 0x11}, {0xB9, 0x12}, {0xC9, 0x13}, {0xD9, 0x14}, {0xE9, 0x7C}, {0x89, 0x55}, {0xF9, 0x66},
    };
    // The low nibble selects the channel and the high nibble the field, so each of these writes
    // goes to channel 9.
    for (const auto& [index, value] : writes) ASSERT_TRUE(chip.writeRegister(index, value, false)) << int(index);
    const auto& channels = chip.synth().state().channels;
    const hardware::Um6619Channel& c = channels[9];
    // 0x3x supplies the high byte and 0x2x the low byte of the pitch; step is that pitch shifted
    // left by 6: 0x1234 << 6 = 0x48D00.
    EXPECT_EQ(c.pitch, 0x1234);
    EXPECT_EQ(c.step, 0x48D00u);
    EXPECT_EQ(c.mode, 0x02);
    // 0xD7 splits as bit 0 = 1 (stopAtEnd), bits 1–3 = 3 (length 64 << 3 = 512) and high nibble
    // 0xD0 (sampleFlags).
    EXPECT_EQ(c.length, 512);
    EXPECT_EQ(c.stopAtEnd, 1);
    EXPECT_EQ(c.sampleFlags, 0xD0);
    // 0x6x holds the high byte of start and 0x7x the low byte.
    EXPECT_EQ(c.start, 0x0123);
    EXPECT_EQ(c.endHandling, 0x05);
    EXPECT_EQ(c.envelope, (std::array<std::uint8_t, 4>{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(c.volume, 0x7C);
    EXPECT_EQ(c.leftLevel, 153);
    EXPECT_EQ(c.rightLevel, 221);
    EXPECT_TRUE(channels[8] == before[8]);
    EXPECT_TRUE(channels[10] == before[10]);

    // Length is 64 << code, with the code in bits 1–3; writing code << 1 leaves bit 0 clear, so
    // stopAtEnd stays 0. For example, code 3 is written as 0x06 and gives 512.
    const std::uint16_t lengths[8] = {64, 128, 256, 512, 1'024, 2'048, 4'096, 8'192};
    for (std::uint8_t code = 0; code < 8; ++code) {
        ASSERT_TRUE(chip.writeRegister(0x53, static_cast<std::uint8_t>(code << 1), false));
        EXPECT_EQ(channels[3].length, lengths[code]) << int(code);
        EXPECT_EQ(channels[3].stopAtEnd, 0);
    }
}

TEST(Um6619, TimerStartStopAndStatusRead) {
    Um6619 chip;
    setReload(chip, 0xFFFF);
    // 0x7F sets bit 6 together with low bits; with reload 0xFFFF the first expiry is at 0 + 150.
    ASSERT_TRUE(chip.writeRegister(0x14, 0x7F, false));
    chip.stepTimer(100);
    ASSERT_TRUE(chip.writeRegister(0x14, 0x40, false));  // a second start changes nothing
    EXPECT_EQ(chip.nextExpiry(), 150u);
    // Every read of 0x14 in this test carries 0x100; only bit 6 changes with the timer.
    EXPECT_EQ(chip.readRegister(0x14), 0x100);  // bit 6 from the toggle, not from 0x40
    // The clock reaches 150, the first expiry, which sets the toggle and the fired flag.
    chip.stepTimer(50);
    EXPECT_TRUE(chip.timerFired());
    EXPECT_EQ(chip.readRegister(0x14), 0x140);
    EXPECT_FALSE(chip.timerFired());  // the read cleared it
    // This reaches the second expiry at 300, so by now the toggle has gone back to 0x00.
    chip.stepTimer(150);
    // Clearing bit 6 stops the timer and drops the armed and fired flags together.
    ASSERT_TRUE(chip.writeRegister(0x14, 0x3F, false));
    EXPECT_FALSE(chip.timerRunning());
    EXPECT_FALSE(chip.timerArmed());
    EXPECT_FALSE(chip.timerFired());
    EXPECT_EQ(chip.stepTimer(1'000'000).expiries, 0u);
    EXPECT_EQ(chip.readRegister(0x14), 0x13F);
    chip.setChannelEndFlag();
    // Reading 0x16 returns the end flag and clears it, so the index-port read after it sees no
    // pending flag.
    EXPECT_EQ(chip.readRegister(0x16), 0x100);
    EXPECT_FALSE(chip.channelEndFlag());
    EXPECT_EQ(chip.readIndexPort(), 0x100);
}

TEST(Um6619, RefusedWritesChangeNothing) {
    Um6619 chip;
    // A value of 0x10 | channel keys a channel on; channel 0's length register is still unwritten
    // here.
    EXPECT_FALSE(chip.canWrite(0x17, 0x10));  // length never written
    ASSERT_TRUE(chip.writeRegister(0x60, 0x03, false));
    // Start times 0x40 is 0x3FF * 0x40 = 0xFFC0, and 0xFFC0 + 64 lands exactly on 0x10000; channel
    // 1's 128 bytes from the same start would pass that end, which is why its key-on is refused
    // below.
    ASSERT_TRUE(chip.writeRegister(0x70, 0xFF, false));  // start 0x3FF: 0xFFC0
    ASSERT_TRUE(chip.writeRegister(0x50, 0x00, false));  // 64 bytes fit
    EXPECT_TRUE(chip.writeRegister(0x17, 0x10, false));
    ASSERT_TRUE(chip.writeRegister(0x51, 0x02, false));  // channel 1: 128 bytes
    ASSERT_TRUE(chip.writeRegister(0x61, 0x03, false));
    ASSERT_TRUE(chip.writeRegister(0x71, 0xFF, false));
    // The whole state is captured before the refused write so the test can show nothing changed,
    // not only the key register.
    const Um6619State before = chip.captureState();
    EXPECT_FALSE(chip.canWrite(0x17, 0x11));
    EXPECT_FALSE(chip.writeRegister(0x17, 0x11, false));
    EXPECT_TRUE(chip.captureState() == before);
    EXPECT_TRUE(chip.canWrite(0x17, 0x01));  // key-off is always accepted

    // A timer start whose first expiry would not fit in the clock.
    Um6619State late = Um6619().captureState();
    // The clock is 100 ticks short of the uint64 maximum, so now + 150 for reload 0 would wrap;
    // the start is refused and 0x14 keeps 0.
    late.timerNow = std::numeric_limits<std::uint64_t>::max() - 100;
    ASSERT_TRUE(applyUm6619State(chip, late));
    EXPECT_FALSE(chip.writeRegister(0x14, 0x40, false));
    EXPECT_FALSE(chip.timerRunning());
    EXPECT_EQ(chip.registerByte(0x14), 0);
    // 101 ticks from max - 100 is one past the maximum, and stepTimer reports this as code 1.
    EXPECT_EQ(chip.stepTimer(101).code, 1);
}

TEST(Um6619, ExpiryCountOverflowIsAFault) {
    Um6619 chip;
    setReload(chip, 0xFFFF);
    ASSERT_TRUE(chip.writeRegister(0x14, 0x40, false));
    Um6619State state = chip.captureState();
    state.expiryCount = std::numeric_limits<std::uint64_t>::max();
    // uint64 max is odd, so toggle 0x40 keeps the toggle/count parity consistent and the state is
    // accepted; the next expiry then overflows the count and stepTimer reports code 2.
    state.timerToggle = 0x40;
    ASSERT_TRUE(applyUm6619State(chip, state));
    EXPECT_EQ(chip.stepTimer(150).code, 2);
}

// A game that shortens the period of a running timer: the expiry under way
// keeps its time, the next ones follow the new period, and the state
// captured meanwhile is accepted.
TEST(Um6619, ShortenedPeriodKeepsTheMachineStateValid) {
    Um6619 chip;
    setReload(chip, 0x0000);
    ASSERT_TRUE(chip.writeRegister(0x14, 0x40, false));
    chip.stepTimer(1'000);
    setReload(chip, 0xFFFF);
    // The expiry already scheduled from reload 0 stays at 9,830,400, even though the period is now
    // 150.
    EXPECT_EQ(chip.nextExpiry(), 9'830'400u);
    Um6619 scratch;
    // The pending expiry lies 9,829,400 ticks ahead, well past the new 150-tick period; the state
    // is still accepted because the bound checked is the longest period, 9,830,400.
    EXPECT_TRUE(applyUm6619State(scratch, chip.captureState()));
    chip.stepTimer(9'830'400 - 1'000);
    EXPECT_EQ(chip.expiryCount(), 1u);
    // After the old expiry fires, the next one uses the new period: 9,830,400 + 150.
    EXPECT_EQ(chip.nextExpiry(), 9'830'550u);
    chip.stepTimer(300);
    // Another 300 ticks give expiries at 9,830,550 and 9,830,700, bringing the count to 3.
    EXPECT_EQ(chip.expiryCount(), 3u);
    EXPECT_TRUE(applyUm6619State(scratch, chip.captureState()));
}

// Everything a game can write, a note played, the timer running; after a
// reset the chip is indistinguishable from a new one and its state loads.
TEST(Um6619, ResetReturnsToThePowerOnState) {
    SoundRig rig;
    for (unsigned index = 0x10; index < 0x100; ++index) {
        // 0x14 and 0x17 are left out so that the timer start and the key-ons happen only below,
        // once the samples are set up to fit.
        if (index != 0x14 && index != 0x17) {
            rig.write(static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index * 7 + 1));
        }
    }
    for (unsigned c = 0; c < 16; ++c) {
        // A start of 0 keeps every sample inside sound RAM, so the key-on after it is not refused.
        rig.write(0x60 | c, 0);  // samples that fit
        rig.write(0x17, static_cast<std::uint8_t>(0x10 | c));
    }
    rig.write(0x14, 0x40);
    rig.runTo(50'000'000);
    Um6619 before;
    // The busy state must itself be valid before the reset, otherwise the comparison after the
    // reset would prove little.
    EXPECT_TRUE(applyUm6619State(before, rig.chip.captureState()));
    rig.chip.reset();
    EXPECT_TRUE(rig.chip.captureState() == Um6619().captureState());
    Um6619 scratch;
    EXPECT_TRUE(applyUm6619State(scratch, rig.chip.captureState()));
    // The callback survives the reset.
    rig.setupChannel(0, 1'024, 0x00, 0x40, 0xFF, 1);
    rig.write(0x17, 0x10);
    // Only a working end-of-channel path can set the flag checked below, after channel 0 is keyed
    // on again and played.
    rig.runTo(rig.now + 10'000'000);
    EXPECT_TRUE(rig.chip.channelEndFlag());
}

TEST(Um6619, StateChecks) {
    // A live chip: channels playing with envelopes, the timer running.
    SoundRig rig;
    for (unsigned c = 0; c < 4; ++c) {
        rig.setupChannel(c, static_cast<std::uint16_t>(0x300 + c * 0x100), 0x03, 0x40, 0xF7, 0, 2);
        rig.write(0xA0 | c, 20);
        rig.write(0xB0 | c, 4);
        rig.write(0x17, static_cast<std::uint8_t>(0x10 | c));
    }
    rig.write(0x15, 0x12);
    rig.write(0x14, 0x40);
    // The timer clock and the stream are moved to the same time, 12,345, so the captured state is
    // consistent between the two.
    rig.chip.stepTimer(12'345);  // the stream has not moved the timer clock
    rig.runTo(12'345);
    const Um6619State live = rig.chip.captureState();
    {
        Um6619 copy;
        ASSERT_TRUE(applyUm6619State(copy, live));
        EXPECT_TRUE(copy.captureState() == live);
    }
    using Change = std::function<void(Um6619State&)>;
    // Each entry breaks one rule in an otherwise valid live state.
    const std::pair<const char*, Change> broken[] = {
        {"version", [](Um6619State& s) { s.version = 2; }},
        {"synthesis rate", [](Um6619State& s) { s.synth.rate = 48'000; }},
        {"control register in the synthesis image", [](Um6619State& s) { s.synth.registers[0x10] = 1; }},
        {"chip image differs", [](Um6619State& s) { s.registers[0x21] ^= 1; }},
        {"key register differs", [](Um6619State& s) { s.registers[0x17] ^= 1; }},
        {"copy of 0x15", [](Um6619State& s) { s.copy15 = 0; }},
        {"running with 0x14 below 64", [](Um6619State& s) { s.registers[0x14] = 0x3F; }},
        {"running without an expiry", [](Um6619State& s) { s.nextExpiry.reset(); }},
        {"toggle against the count", [](Um6619State& s) { s.timerToggle = 0x40; }},
        {"fired while stopped",
         [](Um6619State& s) {
             // The register, running flag and expiry are cleared as well, so only the fired flag
             // breaks a rule.
             s.registers[0x14] = 0;
             s.timerRunning = false;
             s.nextExpiry.reset();
             s.timerFired = true;
         }},
        {"expiry at the clock", [](Um6619State& s) { s.nextExpiry = s.timerNow; }},
        {"expiry beyond the longest period", [](Um6619State& s) { s.nextExpiry = s.timerNow + 9'830'401; }},
        {"step against pitch", [](Um6619State& s) { s.synth.channels[1].step += 1; }},
        {"level table", [](Um6619State& s) { s.synth.channels[2].leftLevel = 1; }},
        {"length against its register", [](Um6619State& s) { s.synth.channels[0].length = 64; }},
        {"envelope state 7", [](Um6619State& s) { s.synth.channels[0].envelopeState = 7; }},
        {"phase above 16 bits", [](Um6619State& s) { s.synth.channels[0].phase = 0x10000; }},
        {"level above 1.0", [](Um6619State& s) { s.synth.channels[0].level = 0x1000001; }},
        {"step index at the step count",
         [](Um6619State& s) { s.synth.channels[0].stepIndex = s.synth.channels[0].stepCount; }},
        {"position at the end", [](Um6619State& s) { s.synth.channels[3].position = s.synth.channels[3].end; }},
        {"end beyond sound RAM",
         [](Um6619State& s) {
             // Position goes to 65,536 so it stays below end; only the end bound is broken.
             s.synth.channels[3].end = 65'537;
             s.synth.channels[3].position = 65'536;
         }},
        {"playing without a length",
         [](Um6619State& s) {
             s.synth.channels[5].length = 0;
             // Setting bit 5 of activeMask marks channel 5 as playing while its length is 0.
             s.synth.activeMask |= 1 << 5;
         }},
    };
    // Each broken state goes to a fresh chip; the load must fail and leave that chip exactly as
    // captured, so a rejected load applies nothing.
    for (const auto& [name, change] : broken) {
        Um6619State state = live;
        change(state);
        Um6619 target;
        const Um6619State untouched = target.captureState();
        EXPECT_FALSE(applyUm6619State(target, state)) << name;
        EXPECT_TRUE(target.captureState() == untouched) << name;
    }
}

}  // namespace
}  // namespace qira::test
