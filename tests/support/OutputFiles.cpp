#include "support/OutputFiles.h"

#include "media/Bytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qira::test {

namespace {

bool writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

void RunHash::add(std::span<const std::uint32_t> words) {
    for (const std::uint32_t word : words) {
        for (int i = 0; i < 4; ++i) addByte(static_cast<std::uint8_t>(word >> (8 * i)));
    }
}

void RunHash::add(std::span<const std::int16_t> samples) {
    for (const std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        addByte(static_cast<std::uint8_t>(bits));
        addByte(static_cast<std::uint8_t>(bits >> 8));
    }
}

std::string RunHash::hex() const { return state::hex64(hash_); }

bool writeWavFile(const std::string& path, std::span<const std::int16_t> samples, std::uint32_t rate) {
    const std::uint64_t dataBytes = samples.size() * 2;
    if (dataBytes > 0xFFFFFFFFull - 36) return false;
    std::vector<char> bytes;
    bytes.reserve(44 + dataBytes);
    for (const char c : std::string("RIFF")) bytes.push_back(c);
    state::appendLittleEndian(bytes, static_cast<std::uint32_t>(36 + dataBytes), 4);
    for (const char c : std::string("WAVEfmt ")) bytes.push_back(c);
    state::appendLittleEndian(bytes, 16, 4);
    state::appendLittleEndian(bytes, 1, 2);  // PCM
    state::appendLittleEndian(bytes, 2, 2);  // stereo
    state::appendLittleEndian(bytes, rate, 4);
    state::appendLittleEndian(bytes, rate * 4, 4);
    state::appendLittleEndian(bytes, 4, 2);
    state::appendLittleEndian(bytes, 16, 2);
    for (const char c : std::string("data")) bytes.push_back(c);
    state::appendLittleEndian(bytes, static_cast<std::uint32_t>(dataBytes), 4);
    for (const std::int16_t sample : samples) state::appendLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    return writeBytes(path, bytes);
}

bool writePpmFile(const std::string& path, std::span<const std::uint32_t> pixels, int width, int height) {
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<char> bytes(header.begin(), header.end());
    for (const std::uint32_t pixel : pixels) {
        bytes.push_back(static_cast<char>(pixel >> 16));
        bytes.push_back(static_cast<char>(pixel >> 8));
        bytes.push_back(static_cast<char>(pixel));
    }
    return writeBytes(path, bytes);
}

std::string testOutputPath(const std::string& name) {
    const char* folder = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
    return std::filesystem::absolute(std::filesystem::path(folder != nullptr && *folder != '\0' ? folder : ".") / name)
        .string();
}

}  // namespace qira::test
