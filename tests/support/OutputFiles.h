#pragma once
// What whole-machine tests and the measuring tools keep of a run: a running
// hash of pictures and sound that tells two runs apart, and the files a
// person looks at or listens to when a hash changes.

#include <cstdint>
#include <cstdio>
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

// The same file written as the samples come: the header first, the samples
// appended, the sizes filled in at the end. Memory use does not grow with
// the length.
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or replaces) the file; false when it cannot be written, with
    // the system's reason in error().
    bool open(const std::string& path, std::uint32_t rate);
    // False once the file cannot take more (a write failed, or it would pass
    // the 4 GiB a WAV file can hold).
    bool append(std::span<const std::int16_t> samples);
    // Fills in the sizes and closes the file; false when that fails.
    bool finish();
    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t samples() const { return dataBytes_ / 2; }
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    std::string error_;
};

// 0xAARRGGBB pixels as a binary PPM picture.
bool writePpmFile(const std::string& path, std::span<const std::uint32_t> pixels, int width, int height);

// The absolute path of a file named `name` in the test output folder: the
// folder named by TEST_UNDECLARED_OUTPUTS_DIR, else the test program's own
// folder under the build (its working folder under CTest), wherever the
// program was started from.
std::string testOutputPath(const std::string& name);

}  // namespace qira::test
