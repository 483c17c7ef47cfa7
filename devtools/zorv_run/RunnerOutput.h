#pragma once
// The runner's pictures as PNG files (its hashes and WAV file come from the
// tests' output support).

#include <cstdint>
#include <span>
#include <string>

namespace qira::tools {

// A picture of 0xAARRGGBB pixels as an 8-bit RGB PNG file. Answers an empty
// text, or what went wrong.
std::string writePng(const std::string& path, std::span<const std::uint32_t> pixels, int width, int height);

}  // namespace qira::tools
