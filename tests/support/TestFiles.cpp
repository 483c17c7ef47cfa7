#include "support/TestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qira::test {

std::string sharedPath(std::string_view relative) {
    std::string path = ZORV_SHARED_DIR;
    path += '/';
    path += relative;
    return path;
}

std::string imagePath(std::string_view name) {
    std::string path = ZORV_IMAGE_DIR;
    path += '/';
    path += name;
    path += ".bin";
    return path;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

std::vector<std::uint8_t> loadImage(std::string_view name) {
    return readFileBytes(imagePath(name));
}

std::uint32_t readBigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("big-endian read past the end");
    }
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

}  // namespace qira::test
