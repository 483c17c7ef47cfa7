// The 16-channel synthesis: sample values, pitch, looping, one-shot, end
// marks and restarts, envelopes, panning, bounded reads, and whole scripted
// pieces of audio pinned by their hash.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/machine/sound/SoundTestSupport.h"

namespace qira::test {
namespace {

using hardware::Um6619Channel;
using hardware::Um6619MixResult;

constexpr std::uint64_t kTicksPerSecond = 107'386'350;

// Mixes n frames straight from the synthesis; fails on a non-zero code.
std::vector<std::int16_t> mixFrames(SoundRig& rig, std::uint64_t frames, Um6619MixResult* result = nullptr) {
    std::vector<std::int16_t> out(2 * frames);
    const Um6619MixResult r = rig.chip.synth().mix(rig.ram.data(), 65'536, out.data(), 2 * frames);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.frames, frames);
    if (result) {
        *result = r;
    }
    return out;
}

const Um6619Channel& channel(SoundRig& rig, unsigned c) {
    return rig.chip.synth().state().channels[c];
}

bool active(SoundRig& rig, unsigned c) {
    return (rig.chip.synth().state().activeMask >> c & 1) != 0;
}

void keyOn(SoundRig& rig, unsigned c) {
    rig.write(0x17, static_cast<std::uint8_t>(16 | c));
}

TEST(Um6619Synth, FullScaleBytesNeverReachTheClamp) {
    for (const std::uint8_t byte : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        SoundRig rig;
        rig.ram[0x1000] = byte;
        for (unsigned c = 0; c < 16; ++c) {
            rig.setupChannel(c, 0, 0x00, 0x40, 0xFF);
            keyOn(rig, c);
        }
        const auto frame = mixFrames(rig, 1);
        // 255 x 32,512 >> 8 = 32,385 per channel; 16 of them >> 4 = 32,385.
        const int expected = byte == 0xFF ? 32'385 : -32'640;
        EXPECT_EQ(frame[0], expected);
        EXPECT_EQ(frame[1], expected);
    }
}

TEST(Um6619Synth, VolumeNibblesFollowTheLevelTable) {
    const int levels[16] = {0, 51, 68, 102, 119, 136, 153, 153, 170, 187, 204, 204, 221, 238, 238, 255};
    for (unsigned v = 0; v < 16; ++v) {
        SoundRig rig;
        rig.ram[0x1000] = 0xFF;  // sample value 32,512
        rig.setupChannel(0, 0, 0x00, 0x40, static_cast<std::uint8_t>(v << 4 | (15 - v)));
        keyOn(rig, 0);
        const auto frame = mixFrames(rig, 1);
        EXPECT_EQ(frame[0], (levels[v] * 127) >> 4) << "left nibble " << v;
        EXPECT_EQ(frame[1], (levels[15 - v] * 127) >> 4) << "right nibble " << 15 - v;
    }
}

TEST(Um6619Synth, PitchSetsTheAdvancePerSample) {
    struct Case {
        std::uint16_t pitch;
        std::uint64_t frames;
        std::uint32_t position;  // offset from the start
        std::uint32_t phase;
    };
    const Case cases[] = {
        {1'024, 10, 10, 0},            // one byte per sample
        {512, 5, 2, 0x8000},           // half a byte
        {0, 100, 0, 0},                // stands still
        {1, 1'000, 0, 64'000},         // 64/65,536 of a byte per sample
        {0xFFFF, 1, 63, 65'472},       // just under 64 bytes per sample
        {0xFFFF, 2, 127, 65'408},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        rig.setupChannel(0, c.pitch, 0x0E, 0x40, 0xFF);  // 8,192 bytes from 0x1000
        keyOn(rig, 0);
        mixFrames(rig, c.frames);
        EXPECT_EQ(channel(rig, 0).step, c.pitch * 64u);
        EXPECT_EQ(channel(rig, 0).position, 0x1000 + c.position) << "pitch " << c.pitch;
        EXPECT_EQ(channel(rig, 0).phase, c.phase) << "pitch " << c.pitch;
    }
}

TEST(Um6619Synth, LoopWrapsOncePerLengthAndOneShotStops) {
    for (const bool oneShot : {false, true}) {
        SoundRig rig;
        for (int i = 0; i < 64; ++i) {
            rig.ram[0x1000 + i] = static_cast<std::uint8_t>(0x80 + i);
        }
        rig.setupChannel(0, 1'024, oneShot ? 0x01 : 0x00, 0x40, 0xF0);
        keyOn(rig, 0);
        const auto out = mixFrames(rig, 64 * 3 + 5);
        for (int f = 0; f < 64 * 3 + 5; ++f) {
            const int offset = f % 64;
            const int expected = oneShot && f >= 64 ? 0 : ((255 * (offset * 256)) >> 8) >> 4;
            ASSERT_EQ(out[2 * f], expected) << "frame " << f << (oneShot ? " one-shot" : " loop");
        }
        EXPECT_EQ(active(rig, 0), !oneShot);
        if (!oneShot) {
            EXPECT_EQ(channel(rig, 0).position, 0x1005u);
        }
    }
}

TEST(Um6619Synth, EndMarksStopAndEndHandlingRestarts) {
    struct Case {
        const char* name;
        std::uint16_t pitch;
        std::uint8_t lengthRegister;
        int zeroAt;               // offset of a zero byte, or -1
        std::uint64_t frames;
        std::uint64_t ends;       // end marks and restarts reported
        bool activeAfter;
        std::uint32_t position;   // offset from the start, when active
    };
    const Case cases[] = {
        {"zero byte at the position", 1'024, 0x01, 10, 20, 1, false, 0},
        // Two bytes per sample step over offset 11; the zero just before
        // offset 12 still ends the note.
        {"zero byte just before the position", 2'048, 0x01, 11, 20, 1, false, 0},
        {"no mark plays to the end and restarts", 1'024, 0x00, -1, 64 * 2 + 3, 2, true, 3},
        {"a mark without stop-at-end restarts", 1'024, 0x00, 10, 64 + 1, 1, true, 1},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        if (c.zeroAt >= 0) {
            rig.ram[0x1000 + c.zeroAt] = 0;
        }
        rig.setupChannel(0, c.pitch, c.lengthRegister, 0x40, 0xFF, /*endHandling*/ 1, /*mode*/ 2);
        keyOn(rig, 0);
        Um6619MixResult result;
        mixFrames(rig, c.frames, &result);
        EXPECT_EQ(result.channelEnds, c.ends) << c.name;
        EXPECT_EQ(active(rig, 0), c.activeAfter) << c.name;
        EXPECT_TRUE(rig.chip.channelEndFlag()) << c.name;
        if (c.activeAfter) {
            EXPECT_EQ(channel(rig, 0).position, 0x1000 + c.position) << c.name;
            EXPECT_EQ(channel(rig, 0).envelopeState, 0) << c.name;
        }
    }
}

TEST(Um6619Synth, RestartThatNoLongerFitsStopsTheMix) {
    SoundRig rig;
    rig.setupChannel(3, 1'024, 0x00, 0x000, 0xFF, /*endHandling*/ 1);
    keyOn(rig, 3);
    rig.write(0x63, 0x03);  // start 0x3FF: 0xFFC0 + 128 bytes leaves the RAM
    rig.write(0x73, 0xFF);
    rig.write(0x53, 0x02);
    std::vector<std::int16_t> out(2 * 100);
    const Um6619MixResult r = rig.chip.synth().mix(rig.ram.data(), 65'536, out.data(), out.size());
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.channel, 3);
    EXPECT_EQ(r.position, 64u);
    EXPECT_EQ(r.frames, 63u);

    // The restart is bounded by the RAM the mix was given, too.
    SoundRig shortRam;
    shortRam.setupChannel(0, 1'024, 0x00, 0x040, 0xFF, /*endHandling*/ 1);
    keyOn(shortRam, 0);
    shortRam.write(0x70, 0x80);  // restarts at 0x2000, beyond a RAM of 0x1040 bytes
    const Um6619MixResult bounded = shortRam.chip.synth().mix(shortRam.ram.data(), 0x1040, out.data(), out.size());
    EXPECT_EQ(bounded.code, 3);
    EXPECT_EQ(bounded.frames, 63u);
}

TEST(Um6619Synth, MixRefusesBadArgumentsAndChannels) {
    SoundRig rig;
    rig.setupChannel(5, 1'024, 0x0E, 0x380, 0xFF);  // the last 8,192 bytes, from 0xE000
    keyOn(rig, 5);
    std::int16_t out[4];
    auto& synth = rig.chip.synth();
    EXPECT_EQ(synth.mix(rig.ram.data(), 65'537, out, 2).code, 4);
    EXPECT_EQ(synth.mix(rig.ram.data(), 65'536, out, 3).code, 6);
    const Um6619MixResult none = synth.mix(rig.ram.data(), 65'536, out, 0);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.channel, 255);
    // A RAM shorter than the channel's end: code 5 with the channel.
    const Um6619MixResult shortRam = synth.mix(rig.ram.data(), 0xF000, out, 2);
    EXPECT_EQ(shortRam.code, 5);
    EXPECT_EQ(shortRam.channel, 5);
    EXPECT_EQ(shortRam.position, 0xE000u);
    hardware::Um6619Synth stopped;
    stopped.init(0);
    EXPECT_EQ(stopped.mix(rig.ram.data(), 65'536, out, 2).code, 1);
}

// A length register raised on a playing channel: the loop start would lie
// below address 0. Every read stays in sound RAM and the loop restarts at 0.
TEST(Um6619Synth, LengthChangesOnAPlayingChannelKeepReadsInsideSoundRam) {
    SoundRig rig;
    for (int i = 0; i < 128; ++i) {
        rig.ram[i] = static_cast<std::uint8_t>(1 + i);
    }
    rig.setupChannel(0, 0xFFFF, 0x00, 0x001, 0xFF, /*endHandling*/ 0);  // 64 bytes at 0x40, end 0x80
    keyOn(rig, 0);
    mixFrames(rig, 1);
    rig.write(0x50, 0x0E);  // 8,192 bytes: end - length < 0
    for (int i = 0; i < 200; ++i) {
        mixFrames(rig, 1);
        ASSERT_LT(channel(rig, 0).position, 0x80u);
    }
    EXPECT_TRUE(active(rig, 0));
    // With an end mark check as well, the byte before position 0 is never read.
    rig.write(0x50, 0x0F);
    rig.write(0x90, 1);
    mixFrames(rig, 50);

    // A shorter length loops the tail of the sample below the keyed end.
    SoundRig tail;
    tail.setupChannel(0, 1'024, 0x04, 0x040, 0xFF);  // 256 bytes at 0x1000
    keyOn(tail, 0);
    tail.write(0x50, 0x00);  // 64 bytes
    mixFrames(tail, 256 + 64 + 7);
    EXPECT_EQ(channel(tail, 0).position, 0x1100u - 64 + 7);
}

TEST(Um6619Synth, EnvelopePhases) {
    constexpr std::uint64_t rate = 44'744;
    {  // attack rate 31 skips the attack; decay rate 0 holds
        SoundRig rig;
        rig.setupChannel(0, 0, 0x00, 0x40, 0xFF, 0, 2);
        rig.write(0xA0, 31);
        keyOn(rig, 0);
        EXPECT_EQ(channel(rig, 0).envelopeState, 3);
        EXPECT_EQ(channel(rig, 0).level, 0x1000000u);
    }
    // Attack rate 0 lasts rate x 32 / 500 samples, then decay to level
    // index 7 (0xD0 = 0x80: fast, level 8, 8 XOR 15), then sustain decay,
    // then release on key-off, until the level falls to 1/256.
    SoundRig rig;
    rig.setupChannel(0, 0, 0x00, 0x40, 0xFF, 0, 2);
    rig.write(0xB0, 6);
    rig.write(0xC0, 0x0C);
    rig.write(0xD0, 0x84);
    keyOn(rig, 0);
    const Um6619Channel& ch = channel(rig, 0);
    EXPECT_EQ(ch.envelopeState, 1);
    EXPECT_EQ(ch.stepCount, 2'863u);
    mixFrames(rig, 2'862);
    EXPECT_EQ(ch.envelopeState, 1);
    EXPECT_EQ(ch.level, static_cast<std::uint32_t>(2'862ull * 0x1000000 / 2'863));
    mixFrames(rig, 1);
    EXPECT_EQ(ch.envelopeState, 2);
    EXPECT_EQ(ch.startLevel, 0x1000000u);
    EXPECT_EQ(ch.targetLevel, 7u << 20);
    EXPECT_EQ(ch.stepCount, static_cast<std::uint32_t>(2'500 * rate / 6'000));
    mixFrames(rig, ch.stepCount / 2);
    // Halfway the square of g = 1/2 leaves a quarter of the span.
    EXPECT_NEAR(ch.level, (7u << 20) + (0x1000000u - (7u << 20)) / 4, 2'000);
    mixFrames(rig, ch.stepCount - ch.stepIndex);
    EXPECT_EQ(ch.envelopeState, 4);
    EXPECT_EQ(ch.level, 7u << 20);
    EXPECT_EQ(ch.stepCount, static_cast<std::uint32_t>(rate * 8 / 4));
    EXPECT_EQ(ch.factor, static_cast<std::uint32_t>(std::llround(std::exp2(24.0 - 8.0 / (rate * 8 / 4)))));
    mixFrames(rig, 1'000);
    rig.write(0x17, 0x00);  // key-off: release
    EXPECT_EQ(ch.envelopeState, 5);
    EXPECT_EQ(ch.stepCount, static_cast<std::uint32_t>((rate * 256) >> 4));
    // 2^(-8/n) per sample: the level halves every n / 8 samples (less the
    // truncation of each step), and the note ends once it is 1/256 or below.
    const double releaseFrom = ch.level;
    mixFrames(rig, ch.stepCount / 8);
    EXPECT_NEAR(ch.level, releaseFrom / 2, releaseFrom * 0.02);
    std::uint64_t released = ch.stepIndex;
    while (active(rig, 0) && released < ch.stepCount) {
        mixFrames(rig, 1'000);
        released += 1'000;
    }
    EXPECT_EQ(ch.envelopeState, 6);
    EXPECT_FALSE(active(rig, 0));
    EXPECT_EQ(ch.level, 0u);

    // Release shift 0 holds the note at its level until the next key-on.
    SoundRig hold;
    hold.setupChannel(1, 0, 0x00, 0x40, 0xFF, 0, 2);
    hold.write(0xA1, 31);
    hold.write(0xB1, 1);
    hold.write(0xD1, 0x30);  // level index 3 XOR 15 = 12, release shift 0
    keyOn(hold, 1);
    mixFrames(hold, 100'000);
    hold.write(0x17, 0x01);
    EXPECT_EQ(channel(hold, 1).envelopeState, 3);
    const std::uint32_t held = channel(hold, 1).level;
    mixFrames(hold, 100'000);
    EXPECT_EQ(channel(hold, 1).level, held);
    EXPECT_TRUE(active(hold, 1));
}

// The decay phase entered at once (attack rate 31): its length is 2,500
// (fast, register 0xDn bit 7) or 6,000 x rate / (decay rate x 1,000)
// samples; its target index is the decay level XOR 15 when 0xCn bits 3-4
// are clear or the decay is fast, else the decay level + 1.
TEST(Um6619Synth, DecayLengthsAndTargets) {
    struct Case {
        std::uint8_t decay, sustain, decayLevel;
        std::uint32_t stepCount, target;
    };
    const Case cases[] = {
        {6, 0x0C, 0x84, 18'643, 7u << 20},
        {31, 0x10, 0xA0, 3'608, 5u << 20},
        {7, 0x08, 0xF0, 15'980, 0},
        {3, 0x00, 0x40, 89'488, 11u << 20},
        {7, 0x08, 0x50, 38'352, 6u << 20},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        rig.setupChannel(0, 0, 0x00, 0x40, 0xFF, 0, 2);
        rig.write(0xA0, 31);
        rig.write(0xB0, c.decay);
        rig.write(0xC0, c.sustain);
        rig.write(0xD0, c.decayLevel);
        keyOn(rig, 0);
        const Um6619Channel& ch = channel(rig, 0);
        EXPECT_EQ(ch.envelopeState, 2) << int(c.decayLevel);
        EXPECT_EQ(ch.stepCount, c.stepCount) << int(c.decayLevel);
        EXPECT_EQ(ch.targetLevel, c.target) << int(c.decayLevel);
    }
}

TEST(Um6619Synth, KeyOffWithoutEnvelopeSilencesAtOnce) {
    SoundRig rig;
    rig.setupChannel(2, 1'024, 0x00, 0x40, 0xFF);
    keyOn(rig, 2);
    mixFrames(rig, 3);
    rig.write(0x17, 0x02);
    EXPECT_FALSE(active(rig, 2));
    EXPECT_EQ(channel(rig, 2).phase, 0u);
    rig.write(0x17, 0x02);  // an inactive channel ignores key-off
    EXPECT_EQ(rig.chip.registerByte(0x17), 0x02);
}

// A short piece through the stream whose 48 kHz frames are worked out by
// hand from the synthesis and resampler rules. Channel 0 loops 64 bytes at
// one byte per native sample (pitch 1,024) with volume 0xF8 (left level 255,
// right level 170); the bytes are 0xFF, 0x00, 0xC0, 0x40, then silence
// (0x80). Native frames, s = byte x 256 - 32,768, (level x s >> 8) >> 4:
//   0xFF: s 32,512: left 32,385 >> 4 = 2,024, right 21,590 >> 4 = 1,349
//   0x00: s -32,768: left -32,640 >> 4 = -2,040, right -21,760 >> 4 = -1,360
//   0xC0: s 16,384: left 16,320 >> 4 = 1,020, right 10,880 >> 4 = 680
//   0x40: s -16,384: left -1,020, right -680
// The resampler primes with native frame 0 and then writes last + p x (f -
// last) / 48,000 (truncated toward zero) at p = 0, 44,744, then 41,488,
// 38,232, 34,976 (p steps by 44,744 and loses 48,000 at every input frame):
//   left  2,024; 2,024 - 3,788 = -1,764; -2,040 + 2,644 = 604;
//         1,020 - 1,624 = -604; -1,020 + 743 = -277; then 0
//   right 1,349; 1,349 - 2,525 = -1,176; -1,360 + 1,763 = 403;
//         680 - 1,083 = -403; -680 + 495 = -185; then 0
TEST(Um6619Synth, APieceWorkedOutByHand) {
    SoundRig rig;
    rig.setupChannel(0, 0x0400, 0x00, 0x40, 0xF8);
    rig.ram[0x1000] = 0xFF;
    rig.ram[0x1001] = 0x00;
    rig.ram[0x1002] = 0xC0;
    rig.ram[0x1003] = 0x40;
    rig.play({{0, 0x17, 0x10}}, kTicksPerSecond / 1'000);  // one millisecond: 44 native samples
    ASSERT_EQ(rig.audio.size(), 2u * 47);  // positions 0 to 46 x 44,744 lie before native frame 43
    const std::int16_t expected[][2] = {{2024, 1349}, {-1764, -1176}, {604, 403}, {-604, -403}, {-277, -185}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rig.audio[2 * i], expected[i][0]) << "left " << i;
        EXPECT_EQ(rig.audio[2 * i + 1], expected[i][1]) << "right " << i;
    }
    // Native frames 4 to 63 are silent: so are the frames between them.
    for (std::size_t i = 5; i < 47; ++i) {
        EXPECT_EQ(rig.audio[2 * i], 0) << "left " << i;
        EXPECT_EQ(rig.audio[2 * i + 1], 0) << "right " << i;
    }
}

// Whole pieces of audio through the stream, with register writes at given
// ticks. A differing hash leaves a WAV file to listen to.
TEST(Um6619Synth, ScriptedPiecesMatchTheirRecordings) {
    const std::uint64_t ms = kTicksPerSecond / 1'000;
    auto waves = [](SoundRig& rig) {
        for (int i = 0; i < 256; ++i) {
            const int t = i % 64;
            rig.ram[0x1000 + i] = static_cast<std::uint8_t>(t < 32 ? 32 + 6 * t : 224 - 6 * (t - 32));  // triangle
            rig.ram[0x2000 + i] = static_cast<std::uint8_t>(1 + i % 255);                              // saw
        }
        rig.ram[0x2000 + 200] = 0;  // an end mark
    };
    struct Piece {
        const char* name;
        std::function<void(SoundRig&)> setup;
        std::vector<ScriptedWrite> script;
        std::uint64_t length;
        std::uint64_t hash;
    };
    const std::vector<Piece> pieces = {
        {"one_shot", [](SoundRig& r) { r.setupChannel(0, 0x0200, 0x05, 0x40, 0xFF); },
         {{0, 0x17, 0x10}, {20 * ms, 0x17, 0x10}}, 40 * ms, 0x3330268f331a8669ull},
        {"loop", [](SoundRig& r) { r.setupChannel(0, 0x0400, 0x00, 0x40, 0x8F); },
         {{0, 0x17, 0x10}, {15 * ms, 0x20, 0x00}, {15 * ms, 0x30, 0x08}}, 30 * ms, 0x9f175b1cd0282165ull},
        {"end_mark_and_restart",
         [](SoundRig& r) {
             r.setupChannel(1, 0x0800, 0x05, 0x80, 0xFF, 1);  // stops at the mark
             r.setupChannel(2, 0x0C00, 0x00, 0x40, 0xFF, 1);  // restarts at the end
         },
         {{0, 0x17, 0x11}, {0, 0x17, 0x12}, {10 * ms, 0x17, 0x11}}, 25 * ms, 0x712c0bb0a2f0a9ddull},
        {"envelope",
         [](SoundRig& r) {
             r.setupChannel(0, 0x0400, 0x00, 0x40, 0xFF, 0, 2);
             r.write(0xA0, 24);
             r.write(0xB0, 20);
             r.write(0xC0, 0x0E);
             r.write(0xD0, 0x58);
         },
         {{0, 0x17, 0x10}, {60 * ms, 0x17, 0x00}}, 120 * ms, 0x57cdb7fc1aca8b99ull},
        {"panning",
         [](SoundRig& r) {
             r.setupChannel(0, 0x0400, 0x00, 0x40, 0xF0);
             r.setupChannel(1, 0x0600, 0x00, 0x40, 0x0F);
             r.setupChannel(2, 0x0300, 0x00, 0x40, 0x88);
         },
         {{0, 0x17, 0x10}, {5 * ms, 0x17, 0x11}, {10 * ms, 0x17, 0x12}, {15 * ms, 0xE0, 0x0F}}, 20 * ms, 0xc1b9ed295d42f989ull},
        {"extreme_pitches",
         [](SoundRig& r) {
             r.setupChannel(0, 0x0001, 0x04, 0x40, 0xFF);
             r.setupChannel(1, 0xFFFF, 0x04, 0x40, 0xFF);
             r.setupChannel(2, 0x0000, 0x04, 0x80, 0xFF);
         },
         {{0, 0x17, 0x10}, {0, 0x17, 0x11}, {0, 0x17, 0x12}}, 10 * ms, 0x41ffc38178b2f6c5ull},
    };
    for (const Piece& piece : pieces) {
        SoundRig rig;
        waves(rig);
        piece.setup(rig);
        rig.play(piece.script, piece.length);
        EXPECT_NEAR(static_cast<double>(rig.audio.size()) / 2, piece.length * 48'000.0 / kTicksPerSecond, 2)
            << piece.name;
        const std::string mismatch = compareAudioHash(piece.name, rig.audio, piece.hash);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

}  // namespace
}  // namespace qira::test
