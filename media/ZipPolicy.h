#pragma once
// Bounded ZIP reading. Every archive is hostile input: it is read whole under
// a size ceiling, its central directory and every entry are checked against
// a fixed policy before a byte is inflated, and extraction runs under a
// per-archive ceiling of processor time with the size and CRC-32 of every
// member verified. readBiosZip reads the fixed members of a BIOS archive;
// scanCartridgeZip and extractCartridgeParts are the two phases of the
// cartridge archive reader.

#include "media/BinaryFile.h"
#include "media/MediaFailure.h"
#include "media/zip/ZipArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qira::state {

// The reader over one archive; closed when it is destroyed.
using ZipArchiveHandle = qira::zip::ZipArchive;

// One accepted entry: its index, its central statistics and its canonical name.
struct ZipEntryPlan {
    std::uint32_t index = 0;
    qira::zip::ZipEntryStat stat;
    std::string canonicalName;
};

// One row of a fixed BIOS member table.
struct BiosMember {
    const char* name;
    std::uint32_t size;
    std::uint8_t item;
};

extern const BiosMember kSupracanMembers[3];
extern const BiosMember kUmc6650Members[1];

struct CanonicalName {
    std::string name;
    bool ok = false;
};

// The archive's name of an entry, checked and folded: 1 to 255 printable
// ASCII bytes without "\" or ":", no leading "/", no empty, "." or ".."
// segment; "A" to "Z" folded to lower case; a directory loses its final "/".
CanonicalName canonicalZipEntryName(const ZipArchiveHandle& archive, std::uint32_t index, bool directory);

// Processor time allowed for all extraction from one archive, in 100 ns.
constexpr std::uint64_t kZipCpuBudget = 20'000'000;

constexpr std::uint64_t kMaxZipArchiveSize = 0x800000;
constexpr std::uint64_t kMinZipArchiveSize = 22;
constexpr std::uint32_t kMaxZipRatio = 128;

// Reads the members of a fixed table from the archive at `path`, in table
// order: each record's path is the archive's path, its bytes the member's and
// its digest their SHA-256.
bool readBiosZip(MediaFileHost& host, const std::wstring& path, const BiosMember* table, std::size_t rows,
                 std::vector<BinaryFileResult>& members, MediaFailure& failure);

struct CartridgeZipScan {
    std::vector<ZipEntryPlan> files;  // accepted file entries, central-directory order
    std::uint64_t total = 0;          // sum of every entry's uncompressed size
};

// Opens `archive` over the bytes and checks every entry; the archive stays
// open for extraction.
bool scanCartridgeZip(const std::uint8_t* bytes, std::size_t size, ZipArchiveHandle& archive, CartridgeZipScan& scan,
                      MediaFailure& failure);

// The parts' uncompressed bytes concatenated in the given order.
bool extractCartridgeParts(MediaFileHost& host, const ZipArchiveHandle& archive, const std::vector<ZipEntryPlan>& parts,
                           std::uint64_t total, std::vector<std::uint8_t>& output, MediaFailure& failure);

}  // namespace qira::state
