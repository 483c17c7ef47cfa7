#pragma once
// Shared pieces of the sound tests: a UM6619 with its audio stream driven by
// register writes scripted at master ticks, a hash of the produced audio,
// and a WAV file of it for a person to listen to when a hash differs.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/sound/AudioSampleStream.h"
#include "machine/sound/Um6619.h"

namespace qira::test {

struct ScriptedWrite {
    std::uint64_t tick;
    std::uint8_t index;
    std::uint8_t value;
};

// A chip, a stream and 64 KiB of sound RAM; runs scripts and collects the
// 48,000 Hz frames the stream appends.
struct SoundRig {
    SoundRig();

    // Writes a register at once; fails the test when the chip refuses it.
    void write(std::uint8_t index, std::uint8_t value);
    // Writes the registers of one channel: pitch, length register, start,
    // volume, end handling and mode.
    void setupChannel(unsigned channel, std::uint16_t pitch, std::uint8_t lengthRegister, std::uint16_t start,
                      std::uint8_t volume, std::uint8_t endHandling = 0, std::uint8_t mode = 0);
    // Runs the stream to the tick, draining the ring into `audio`.
    void runTo(std::uint64_t tick);
    // Each write at its tick, then on to endTick.
    void play(const std::vector<ScriptedWrite>& script, std::uint64_t endTick);

    hardware::Um6619 chip;
    hardware::AudioSampleStream stream;
    std::vector<std::uint8_t> ram;
    std::vector<std::int16_t> audio;  // interleaved stereo at 48,000 Hz
    std::uint64_t now = 0;
};

// FNV-1a over the samples' little-endian bytes.
std::uint64_t hashAudio(const std::vector<std::int16_t>& samples);

// Writes a 16-bit stereo WAV into the test output folder (testOutputPath);
// answers its path.
std::string writeWav(const std::string& name, const std::vector<std::int16_t>& samples, std::uint32_t rate);

// Empty when the hash matches; otherwise a message naming the hash and the
// WAV file written for listening.
std::string compareAudioHash(const std::string& name, const std::vector<std::int16_t>& samples,
                             std::uint64_t expected);

}  // namespace qira::test
