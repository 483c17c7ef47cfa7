#pragma once
// The BIOS set loader: the 68000 boot ROM, the two 65C02 sound-processor
// images and the UMC6650 table, from supracan.zip and umc6650.zip in the
// bios folder or from their member files lying loose there, each held to its
// exact hardware size, the 68000 image normalised by its reset vector.

#include "media/BinaryFile.h"
#include "media/MediaFailure.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qira::state {

struct BiosSet : MediaFailure {
    std::vector<std::uint8_t> image68k;  // normalised, 4,096 bytes
    std::uint32_t initialSsp = 0;
    std::uint32_t initialPc = 0;
    std::uint8_t byteOrder = 0;  // 1 stored, 2 word-swapped
    std::array<std::uint8_t, 8192> soundImage1{};
    std::array<std::uint8_t, 8192> soundImage2{};
    std::array<std::uint8_t, 16> umc6650Table{};
    Sha256Digest fileDigest68k{};   // internal_68k.bin as read
    Sha256Digest imageDigest68k{};  // the normalised image
    Sha256Digest soundImage1Digest{};
    Sha256Digest soundImage2Digest{};
    Sha256Digest umc6650Digest{};
    bool ok = false;

    bool loaded() const { return ok && error == 0; }
};

// Whether the archive at `path` is present. Absent (false) only when the path
// does not exist; a directory or a path that cannot be inspected is present
// with `failure` set.
bool probeBiosArchive(MediaFileHost& host, const std::wstring& path, MediaFailure& failure);

BiosSet loadBiosSet(MediaFileHost& host, const std::wstring& biosFolder);

}  // namespace qira::state
