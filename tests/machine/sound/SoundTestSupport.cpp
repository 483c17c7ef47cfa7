#include "tests/machine/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qira::test {

SoundRig::SoundRig() : ram(hardware::kUm6619SoundRamBytes, 0x80) {}

void SoundRig::write(std::uint8_t index, std::uint8_t value) {
    EXPECT_TRUE(chip.writeRegister(index, value, false)) << "register " << int(index) << " value " << int(value);
}

void SoundRig::setupChannel(unsigned channel, std::uint16_t pitch, std::uint8_t lengthRegister, std::uint16_t start,
                            std::uint8_t volume, std::uint8_t endHandling, std::uint8_t mode) {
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
    constexpr std::uint64_t kMaxStep = 1'000'000;  // about 417 native samples
    std::vector<std::int16_t> block(2 * 4'096);
    while (now < tick) {
        const std::uint64_t step = std::min(kMaxStep, tick - now);
        const hardware::AudioStreamRunResult result = stream.run(step, chip.synth(), ram.data(), ram.size());
        ASSERT_EQ(result.code, 0) << "synthesis code " << int(result.synthesisCode);
        now += step;
        while (const std::uint64_t frames = stream.take(block.data(), 4'096)) {
            audio.insert(audio.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * frames));
        }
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
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        for (const std::uint8_t byte : {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)}) {
            hash = (hash ^ byte) * 0x100000001b3ull;
        }
    }
    return hash;
}

namespace {

void putLittle(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>(value >> (8 * i)));
    }
}

}  // namespace

std::string writeWav(const std::string& name, const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    const char* folder = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path(folder && *folder ? folder : ".") / (name + ".wav"));
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    putLittle(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);  // PCM
    putLittle(out, 2, 2);  // stereo
    putLittle(out, rate, 4);
    putLittle(out, rate * 4, 4);
    putLittle(out, 4, 2);
    putLittle(out, 16, 2);
    out.write("data", 4);
    putLittle(out, dataBytes, 4);
    for (const std::int16_t sample : samples) {
        putLittle(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out ? path.string() : std::string("(could not write ") + path.string() + ")";
}

std::string compareAudioHash(const std::string& name, const std::vector<std::int16_t>& samples,
                             std::uint64_t expected) {
    const std::uint64_t actual = hashAudio(samples);
    if (actual == expected) {
        return {};
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(actual));
    return name + ": audio hash " + hex + " differs; listen to " + writeWav(name, samples, 48'000);
}

}  // namespace qira::test
