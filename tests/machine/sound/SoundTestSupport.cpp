/*
 * Drives a UM6619 and its audio stream through register writes scripted at master ticks, and
 * checks the result by hash. play runs the stream up to each write's tick, applies the write, and
 * finally runs to the end tick. runTo moves in bounded steps and drains the stream's ring after
 * each step, so `audio` grows in time order. A hash mismatch writes a 48,000 Hz WAV of the samples
 * and returns a message that names its path.
 */
#include "tests/machine/sound/SoundTestSupport.h"

#include "media/Bytes.h"
#include "tests/machine/sound/QueuedAudio.h"
#include "support/OutputFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qira::test {

// Byte 0x80 is silent: s = 0x80 x 256 - 32,768 = 0, so RAM that no test fills adds nothing to the
// mix.
SoundRig::SoundRig() : ram(hardware::kUm6619SoundRamBytes, 0x80) {}

void SoundRig::write(std::uint8_t index, std::uint8_t value) {
    EXPECT_TRUE(chip.writeRegister(index, value, false)) << "register " << int(index) << " value " << int(value);
}

void SoundRig::setupChannel(unsigned channel, std::uint16_t pitch, std::uint8_t lengthRegister, std::uint16_t start,
                            std::uint8_t volume, std::uint8_t endHandling, std::uint8_t mode) {
    // Only the low nibble picks the register, so channel 17 sets up channel 1.
    const auto c = static_cast<std::uint8_t>(channel & 15);
    write(0x20 | c, static_cast<std::uint8_t>(pitch));
    write(0x30 | c, static_cast<std::uint8_t>(pitch >> 8));
    write(0x50 | c, lengthRegister);
    write(0x60 | c, static_cast<std::uint8_t>(start >> 8));
    write(0x70 | c, static_cast<std::uint8_t>(start));
    write(0xE0 | c, volume);
    write(0x90 | c, endHandling);
    write(0x40 | c, mode);
}

void SoundRig::runTo(std::uint64_t tick) {
    // A failed ASSERT_EQ returns from runTo only, so play goes on with its remaining writes.
    constexpr std::uint64_t kMaxStep = 1'000'000;  // about 417 native samples
    while (now < tick) {
        // The last step is shortened so `now` lands exactly on `tick`; when `tick` is not past
        // `now` nothing runs, and writes sharing one tick apply back to back.
        const std::uint64_t step = std::min(kMaxStep, tick - now);
        const hardware::AudioStreamRunResult result = stream.run(step, chip.synth(), ram.data(), ram.size());
        ASSERT_EQ(result.code, 0) << "synthesis code " << int(result.synthesisCode);
        now += step;
        appendQueuedAudio(stream, audio);
    }
}

void SoundRig::play(const std::vector<ScriptedWrite>& script, std::uint64_t endTick) {
    for (const ScriptedWrite& w : script) {
        runTo(w.tick);
        write(w.index, w.value);
    }
    runTo(endTick);
}

std::uint64_t hashAudio(const std::vector<std::int16_t>& samples) {
    RunHash hash;
    hash.add(std::span<const std::int16_t>(samples));
    return hash.value();
}

std::string writeWav(const std::string& name, const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    const std::string path = testOutputPath(name + ".wav");
    // When the file can't be written, this returns a note instead of a path, so the mismatch
    // message still reads.
    return writeWavFile(path, samples, rate) ? path : "(could not write " + path + ")";
}

std::string compareAudioHash(const std::string& name, const std::vector<std::int16_t>& samples,
                             std::uint64_t expected) {
    const std::uint64_t actual = hashAudio(samples);
    if (actual == expected) {
        return {};
    }
    return name + ": audio hash 0x" + state::hex64(actual) + " differs; listen to " + writeWav(name, samples, 48'000);
}

}  // namespace qira::test
