#pragma once
// What whole-machine tests and the measuring tools keep of a run: a running
// hash of pictures and sound that tells two runs apart, and the files a
// person looks at or listens to when a hash changes.

#include <cstdint>
#include <span>
#include <string>

namespace qira::test {

// FNV-1a over 64 bits, fed with little-endian bytes.
class RunHash {
public:
    void add(std::span<const std::uint32_t> words);
    void add(std::span<const std::int16_t> samples);
    std::uint64_t value() const { return hash_; }
    std::string hex() const;  // 16 lower-case digits

private:
    void addByte(std::uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001B3ull; }
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Interleaved stereo 16-bit samples (left first) as a PCM WAV file.
bool writeWavFile(const std::string& path, std::span<const std::int16_t> samples, std::uint32_t rate);

// 0xAARRGGBB pixels as a binary PPM picture.
bool writePpmFile(const std::string& path, std::span<const std::uint32_t> pixels, int width, int height);

// The absolute path of a file named `name` in the test output folder: the
// folder named by TEST_UNDECLARED_OUTPUTS_DIR, else the working directory.
std::string testOutputPath(const std::string& name);

}  // namespace qira::test
