#pragma once
// The cartridge loader: a raw ".bin" image, or a ".zip" archive holding one
// ".bin" image or a two-part image (".0" and ".1"), read under the bounded
// file and ZIP policies, normalised by its reset vector and identified by the
// SHA-256 of the normalised image.

#include "media/BinaryFile.h"
#include "media/MediaFailure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qira::state {

struct CartridgeImage : MediaFailure {
    std::wstring path;                   // the chosen file (the archive for a ZIP)
    std::vector<std::string> partNames;  // canonical archive names, assembly order
    std::vector<std::uint8_t> image;     // normalised, at most 4 MiB
    std::uint32_t initialSsp = 0;
    std::uint32_t initialPc = 0;
    std::uint8_t byteOrder = 0;  // 1 stored, 2 word-swapped
    Sha256Digest sourceDigest{};  // the bytes as read, before normalisation
    GameId gameId{};              // SHA-256 of the normalised image
    bool ok = false;

    bool loaded() const { return ok && error == 0; }
};

// The split cartridge recognised by the size and CRC-32 of its two parts.
struct SplitCartridgePart {
    const char* name;
    std::uint32_t size;
    std::uint32_t crc32;
};
extern const SplitCartridgePart kSuperLightSagaParts[2];

// The file name's part from its last "." on, through towlower; empty when
// the name is empty, ".", "..", has no "." or only a leading one.
std::wstring lowerCaseExtension(const std::wstring& path);

// 0 or 1 when the name ends in ".0" or ".1".
std::optional<int> numericPartSuffix(const std::string& name);

CartridgeImage loadRawCartridge(MediaFileHost& host, const std::wstring& path);
CartridgeImage loadZipCartridge(MediaFileHost& host, const std::wstring& path);

CartridgeImage normalizeCartridge(MediaFileHost& host, const std::wstring& path, const std::uint8_t* bytes,
                                  std::uint64_t size, const Sha256Digest& sourceDigest,
                                  std::vector<std::string> partNames);

}  // namespace qira::state
