#pragma once
// Our own reader of ZIP archives held in memory: the end-of-central-directory
// search and checks, ZIP64 detection, the central-header checks, per-entry
// statistics and raw names, headers-only validation against the local header,
// and streamed extraction of stored and deflated members (zlib's raw inflate
// and CRC-32) that reports the end of the stream, the size and the CRC.
//
// The reader never writes outside the caller's buffers and never reads
// outside the archive bytes, whatever the archive holds. The archive bytes
// must outlive the reader and every member stream opened from it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qira::zip {

// The central-directory statistics of one entry.
struct ZipEntryStat {
    std::uint32_t index = 0;
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t bitFlag = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compSize = 0;
    std::uint64_t uncompSize = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::uint64_t localHeaderOffset = 0;
    // A name ending in "/" or the DOS directory attribute 0x10.
    bool isDirectory = false;
    // General-purpose bit 0 (encrypted) or bit 6 (strong encryption).
    bool isEncrypted = false;
    // Method 0 or 8 without bits 0, 5 (patch data) and 6.
    bool isSupported = false;
};

class ZipMemberStream;

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive over `size` bytes at `data`. Fails (false, closed)
    // when there is no end-of-central-directory record, the archive spans
    // several disks, the counts disagree, or a central header is malformed
    // or points outside the archive. A ZIP64 archive opens so that
    // isZip64() can tell it; its entries are available only as far as the
    // classic fields describe them.
    bool open(const std::uint8_t* data, std::size_t size);
    void close();
    bool isOpen() const { return open_; }

    // A ZIP64 end locator stands before the end record, or a central header
    // carries a ZIP64 extended-information field.
    bool isZip64() const { return zip64_; }
    std::uint32_t entryCount() const { return static_cast<std::uint32_t>(headers_.size()); }

    bool stat(std::uint32_t index, ZipEntryStat& out) const;

    // The raw name bytes of an entry. With a capacity of 0 answers the name
    // length plus one (room for a terminating zero); otherwise copies at most
    // capacity - 1 bytes, appends a zero and answers the count copied plus
    // one. Answers 0 for an index out of range or a closed archive.
    std::uint32_t entryName(std::uint32_t index, char* buffer, std::uint32_t capacity) const;

    // Checks the entry's local header against its central header: signature,
    // method, name, and (without a data descriptor) CRC-32 and sizes; and
    // that the header and data lie before the central directory.
    bool validateHeaders(std::uint32_t index) const;

    // A stream over the member's uncompressed bytes; null when the entry is
    // out of range, unsupported, or its local header cannot be read.
    std::unique_ptr<ZipMemberStream> openMember(std::uint32_t index) const;

private:
    bool parseCentralDirectory(std::size_t offset, std::size_t size, std::uint32_t count, std::uint16_t disk);
    bool localDataRange(const ZipEntryStat& entry, std::size_t& dataOffset) const;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t centralOffset_ = 0;
    std::vector<std::uint32_t> headers_;  // offset of every central header
    bool open_ = false;
    bool zip64_ = false;
};

// Streamed extraction of one member.
class ZipMemberStream {
public:
    ZipMemberStream(const std::uint8_t* compressed, std::uint64_t compressedSize, const ZipEntryStat& entry);
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream&) = delete;
    ZipMemberStream& operator=(const ZipMemberStream&) = delete;

    bool valid() const { return valid_; }

    // Produces up to `count` uncompressed bytes and answers how many. A short
    // count means the member ended, its data is damaged or cut short, or
    // inflate made no progress; the read never waits for more input.
    std::size_t read(std::uint8_t* out, std::size_t count);

    // Ends the stream: true only when the whole member was produced (the
    // deflate stream ended exactly at the end of the compressed data), its
    // size equals the central size and its CRC-32 the central CRC-32.
    bool finish();

    std::uint64_t produced() const { return produced_; }

private:
    struct Inflater;

    const std::uint8_t* compressed_;
    std::uint64_t compressedSize_;
    std::uint64_t consumed_ = 0;
    std::uint64_t produced_ = 0;
    std::uint64_t expectedSize_;
    std::uint32_t expectedCrc_;
    std::uint32_t crc_;
    bool deflated_;
    bool valid_ = true;
    bool ended_ = false;
    bool failed_ = false;
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace qira::zip
