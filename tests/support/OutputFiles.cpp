#include "support/OutputFiles.h"

#include "media/Bytes.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qira::test {

namespace {

// The folder of the running test program, which is also its working folder
// when CTest runs it; the working folder when it cannot be found.
std::filesystem::path programFolder() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(32'768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length != 0 && length < buffer.size()) {
        return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
    }
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return program.parent_path();
#endif
    return std::filesystem::current_path();
}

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

namespace {

constexpr std::uint64_t kWavHeaderBytes = 44;
constexpr std::uint64_t kMaxWavData = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

std::vector<char> wavHeader(std::uint64_t dataBytes, std::uint32_t rate) {
    std::vector<char> bytes;
    for (const char c : std::string("RIFF")) bytes.push_back(c);
    state::appendLittleEndian(bytes, 36 + dataBytes, 4);
    for (const char c : std::string("WAVEfmt ")) bytes.push_back(c);
    state::appendLittleEndian(bytes, 16, 4);
    state::appendLittleEndian(bytes, 1, 2);  // PCM
    state::appendLittleEndian(bytes, 2, 2);  // stereo
    state::appendLittleEndian(bytes, rate, 4);
    state::appendLittleEndian(bytes, std::uint64_t{rate} * 4, 4);
    state::appendLittleEndian(bytes, 4, 2);
    state::appendLittleEndian(bytes, 16, 2);
    for (const char c : std::string("data")) bytes.push_back(c);
    state::appendLittleEndian(bytes, dataBytes, 4);
    return bytes;
}

std::string systemReason() { return std::strerror(errno); }

}  // namespace

WavFileWriter::~WavFileWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavFileWriter::open(const std::string& path, std::uint32_t rate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = systemReason();
        return false;
    }
    rate_ = rate;
    const std::vector<char> header = wavHeader(0, rate);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        error_ = systemReason();
        failed_ = true;
        return false;
    }
    return true;
}

bool WavFileWriter::append(std::span<const std::int16_t> samples) {
    if (file_ == nullptr || failed_) return false;
    const std::uint64_t bytes = samples.size() * 2;
    if (bytes > kMaxWavData - dataBytes_) {
        error_ = "a WAV file holds at most 4 GiB";
        failed_ = true;
        return false;
    }
    std::vector<char> little;
    little.reserve(bytes);
    for (const std::int16_t sample : samples) state::appendLittleEndian(little, static_cast<std::uint16_t>(sample), 2);
    if (std::fwrite(little.data(), 1, little.size(), file_) != little.size()) {
        error_ = systemReason();
        failed_ = true;
        return false;
    }
    dataBytes_ += bytes;
    return true;
}

bool WavFileWriter::finish() {
    if (file_ == nullptr) return false;
    bool ok = !failed_;
    const std::vector<char> header = wavHeader(dataBytes_, rate_);
    if (ok && (std::fseek(file_, 0, SEEK_SET) != 0 ||
               std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0)) {
        error_ = systemReason();
        ok = false;
    }
    if (std::fclose(file_) != 0 && ok) {
        error_ = systemReason();
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

bool writeWavFile(const std::string& path, std::span<const std::int16_t> samples, std::uint32_t rate) {
    WavFileWriter wav;
    return wav.open(path, rate) && wav.append(samples) && wav.finish();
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
    const std::filesystem::path base =
        folder != nullptr && *folder != '\0' ? std::filesystem::absolute(folder) : programFolder();
    return (base / name).string();
}

}  // namespace qira::test
