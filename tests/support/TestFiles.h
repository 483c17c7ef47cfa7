#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qira::test {

// Path of a file below the shared folder beside the project (CPU test data).
std::string sharedPath(std::string_view relative);

// Path of an image assembled by the build (tests/images), by its name.
std::string imagePath(std::string_view name);

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// An assembled image by its name.
std::vector<std::uint8_t> loadImage(std::string_view name);

// Big-endian 32-bit value at offset.
std::uint32_t readBigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace qira::test
