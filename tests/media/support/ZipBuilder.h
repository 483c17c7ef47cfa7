#pragma once
// A small ZIP archive builder over zlib for the tests: every central and
// local field can be set, CRCs forged, extra fields, a ZIP64 locator and
// data descriptors added, and the member bytes altered after compression.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qira::test {

using Bytes = std::vector<std::uint8_t>;

// The fields of one header; the central header uses them all, the local
// header all but the attributes, the disk, the offset and the comment.
struct ZipFields {
    std::uint16_t versionMadeBy = 20;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 8;
    std::uint16_t time = 0;
    std::uint16_t date = 0x21;
    std::uint32_t crc = 0;
    std::uint32_t compSize = 0;
    std::uint32_t uncompSize = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::string name;
    Bytes extra;
    std::string comment;
};

struct ZipMember {
    std::string name;
    Bytes data;
    bool deflate = true;
    // Applied after the fields are filled from the data: the central fields,
    // the local fields and the bytes written as the member's data.
    std::function<void(ZipFields& central, ZipFields& local, Bytes& payload)> edit;
    // Writes a signed data descriptor after the data (and sets flag bit 3
    // before `edit` runs).
    bool dataDescriptor = false;
    std::optional<std::uint32_t> localOffset;  // the central header's offset
};

struct ZipEnd {
    std::optional<std::uint16_t> disk;
    std::optional<std::uint16_t> centralDisk;
    std::optional<std::uint16_t> entriesHere;
    std::optional<std::uint16_t> entries;
    std::optional<std::uint32_t> centralSize;
    std::optional<std::uint32_t> centralOffset;
    std::string comment;
    bool zip64Locator = false;
    Bytes trailing;  // after the end record
};

ZipMember stored(std::string name, Bytes data);
ZipMember withEdit(ZipMember member, std::function<void(ZipFields&, ZipFields&, Bytes&)> edit);
ZipMember deflated(std::string name, Bytes data);
ZipMember directory(std::string name);

Bytes buildZip(const std::vector<ZipMember>& members, const ZipEnd& end = {});

Bytes deflateRaw(const Bytes& data, int level = 9);
std::uint32_t crc32Of(const Bytes& data);

// Rewrites the last four bytes so that the CRC-32 of the whole is `target`.
void forceCrc32(Bytes& data, std::uint32_t target);

// A 68000 image of `size` bytes: the reset vector (SSP, PC) big-endian, then
// bytes of a pattern drawn from `seed`.
Bytes romImage(std::size_t size, std::uint32_t ssp, std::uint32_t pc, std::uint32_t seed);

// romImage() with SSP 0xFF0000 and PC 0x100 whose bytes after the vector
// keep only `mask`, so that deflate has something to do.
Bytes compressibleRom(std::size_t size, std::uint32_t seed, std::uint8_t mask);

// The two bytes of every 16-bit word exchanged.
Bytes wordSwapped(Bytes data);

}  // namespace qira::test
