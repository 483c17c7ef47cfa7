#include "media/zip/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "media/Bytes.h"

namespace qira::zip {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;
// zlib takes counts as 32-bit values; larger spans go in pieces.
constexpr std::size_t kZlibPiece = 1u << 30;

using state::loadLe16;
using state::loadLe32;

// Whether a well-formed extra-field block holds a ZIP64 extended-information
// field. A malformed block stops the walk; it is never read past its end.
bool hasZip64Extra(const std::uint8_t* extra, std::size_t size) {
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint16_t id = loadLe16(extra + at);
        const std::uint16_t length = loadLe16(extra + at + 2);
        if (id == kZip64ExtraId) {
            return true;
        }
        at += 4 + static_cast<std::size_t>(length);
    }
    return false;
}

std::uint32_t crcOf(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t piece = std::min(size, kZlibPiece);
        crc = static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(piece)));
        data += piece;
        size -= piece;
    }
    return crc;
}

}  // namespace

bool ZipArchive::open(const std::uint8_t* data, std::size_t size) {
    close();
    if (data == nullptr || size < kEndSize) {
        return false;
    }
    // The end record is the last one whose fixed part fits; a comment or
    // trailing bytes may follow it.
    const std::size_t lowest = size - kEndSize > kMaxCommentSize ? size - kEndSize - kMaxCommentSize : 0;
    std::size_t end = size - kEndSize;
    bool found = false;
    for (;;) {
        if (loadLe32(data + end) == kEndSignature) {
            found = true;
            break;
        }
        if (end == lowest) {
            break;
        }
        --end;
    }
    if (!found) {
        return false;
    }
    const std::uint8_t* record = data + end;
    const std::uint16_t disk = loadLe16(record + 4);
    const std::uint16_t centralDisk = loadLe16(record + 6);
    const std::uint16_t entriesHere = loadLe16(record + 8);
    const std::uint16_t entries = loadLe16(record + 10);
    const std::uint32_t centralSize = loadLe32(record + 12);
    const std::uint32_t centralOffset = loadLe32(record + 16);

    const bool locator = end >= kZip64LocatorSize && loadLe32(data + end - kZip64LocatorSize) == kZip64LocatorSignature;
    if (locator && (entries == 0xFFFF || entriesHere == 0xFFFF || centralSize == 0xFFFFFFFF ||
                    centralOffset == 0xFFFFFFFF)) {
        // Only the ZIP64 records describe this directory; it opens empty so
        // that the caller can recognise and refuse it.
        data_ = data;
        size_ = size;
        centralOffset_ = end;
        open_ = true;
        zip64_ = true;
        return true;
    }
    // One disk only (numbered 0, or 1 by some writers).
    if (disk != centralDisk || disk > 1 || entriesHere != entries) {
        return false;
    }
    const std::size_t directoryEnd = locator ? end - kZip64LocatorSize : end;
    if (static_cast<std::uint64_t>(centralOffset) + centralSize > directoryEnd ||
        static_cast<std::uint64_t>(entries) * kCentralSize > centralSize) {
        return false;
    }
    data_ = data;
    size_ = size;
    centralOffset_ = centralOffset;
    zip64_ = locator;
    if (!parseCentralDirectory(centralOffset, centralSize, entries, disk)) {
        close();
        return false;
    }
    open_ = true;
    return true;
}

bool ZipArchive::parseCentralDirectory(std::size_t offset, std::size_t size, std::uint32_t count,
                                       std::uint16_t disk) {
    const std::size_t limit = offset + size;
    std::size_t at = offset;
    headers_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (limit - at < kCentralSize) {
            return false;
        }
        const std::uint8_t* h = data_ + at;
        if (loadLe32(h) != kCentralSignature) {
            return false;
        }
        const std::uint16_t method = loadLe16(h + 10);
        const std::uint32_t comp = loadLe32(h + 20);
        const std::uint32_t uncomp = loadLe32(h + 24);
        const std::size_t nameLength = loadLe16(h + 28);
        const std::size_t extraLength = loadLe16(h + 30);
        const std::size_t commentLength = loadLe16(h + 32);
        const std::uint16_t diskStart = loadLe16(h + 34);
        const std::uint32_t localOffset = loadLe32(h + 42);
        const std::size_t total = kCentralSize + nameLength + extraLength + commentLength;
        if (limit - at < total) {
            return false;
        }
        // Stored data has one size. An entry without data that claims a
        // size is left to the container policy, which has a rule of its own
        // for it (extracting it can only fail its size check).
        if (method == 0 && comp != uncomp && comp != 0) {
            return false;
        }
        if (diskStart != 0 && diskStart != disk) {
            return false;
        }
        // The local header and the data stand before the central directory.
        if (static_cast<std::uint64_t>(localOffset) + kLocalSize + comp > centralOffset_) {
            return false;
        }
        if (hasZip64Extra(h + kCentralSize + nameLength, extraLength)) {
            zip64_ = true;
        }
        headers_.push_back(static_cast<std::uint32_t>(at));
        at += total;
    }
    return true;
}

void ZipArchive::close() {
    data_ = nullptr;
    size_ = 0;
    centralOffset_ = 0;
    headers_.clear();
    open_ = false;
    zip64_ = false;
}

bool ZipArchive::stat(std::uint32_t index, ZipEntryStat& out) const {
    if (!open_ || index >= headers_.size()) {
        return false;
    }
    const std::uint8_t* h = data_ + headers_[index];
    out = ZipEntryStat{};
    out.index = index;
    out.versionMadeBy = loadLe16(h + 4);
    out.versionNeeded = loadLe16(h + 6);
    out.bitFlag = loadLe16(h + 8);
    out.method = loadLe16(h + 10);
    out.time = loadLe16(h + 12);
    out.date = loadLe16(h + 14);
    out.crc32 = loadLe32(h + 16);
    out.compSize = loadLe32(h + 20);
    out.uncompSize = loadLe32(h + 24);
    out.internalAttr = loadLe16(h + 36);
    out.externalAttr = loadLe32(h + 38);
    out.localHeaderOffset = loadLe32(h + 42);
    const std::size_t nameLength = loadLe16(h + 28);
    const bool slash = nameLength > 0 && h[kCentralSize + nameLength - 1] == '/';
    out.isDirectory = slash || (out.externalAttr & kDosDirectoryAttribute) != 0;
    out.isEncrypted = (out.bitFlag & 0x0041) != 0;
    out.isSupported = (out.method == 0 || out.method == 8) && (out.bitFlag & 0x0061) == 0;
    return true;
}

std::uint32_t ZipArchive::entryName(std::uint32_t index, char* buffer, std::uint32_t capacity) const {
    if (!open_ || index >= headers_.size()) {
        return 0;
    }
    const std::uint8_t* h = data_ + headers_[index];
    const std::uint32_t length = loadLe16(h + 28);
    if (capacity == 0 || buffer == nullptr) {
        return length + 1;
    }
    const std::uint32_t copied = std::min(length, capacity - 1);
    std::memcpy(buffer, h + kCentralSize, copied);
    buffer[copied] = '\0';
    return copied + 1;
}

bool ZipArchive::localDataRange(const ZipEntryStat& entry, std::size_t& dataOffset) const {
    const std::uint64_t at = entry.localHeaderOffset;
    if (at + kLocalSize > centralOffset_) {
        return false;
    }
    const std::uint8_t* l = data_ + at;
    if (loadLe32(l) != kLocalSignature) {
        return false;
    }
    const std::uint64_t start = at + kLocalSize + loadLe16(l + 26) + loadLe16(l + 28);
    if (start + entry.compSize > centralOffset_) {
        return false;
    }
    dataOffset = static_cast<std::size_t>(start);
    return true;
}

bool ZipArchive::validateHeaders(std::uint32_t index) const {
    ZipEntryStat entry;
    std::size_t dataOffset = 0;
    if (!stat(index, entry) || !entry.isSupported || !localDataRange(entry, dataOffset)) {
        return false;
    }
    const std::uint8_t* central = data_ + headers_[index];
    const std::uint8_t* local = data_ + entry.localHeaderOffset;
    const std::size_t nameLength = loadLe16(central + 28);
    if (loadLe16(local + 8) != entry.method || loadLe16(local + 26) != nameLength ||
        std::memcmp(local + kLocalSize, central + kCentralSize, nameLength) != 0) {
        return false;
    }
    if ((entry.bitFlag & 0x0008) == 0 &&
        (loadLe32(local + 14) != entry.crc32 || loadLe32(local + 18) != entry.compSize || loadLe32(local + 22) != entry.uncompSize)) {
        return false;
    }
    return true;
}

std::unique_ptr<ZipMemberStream> ZipArchive::openMember(std::uint32_t index) const {
    ZipEntryStat entry;
    std::size_t dataOffset = 0;
    if (!stat(index, entry) || !entry.isSupported || !localDataRange(entry, dataOffset)) {
        return nullptr;
    }
    auto stream = std::make_unique<ZipMemberStream>(data_ + dataOffset, entry.compSize, entry);
    if (!stream->valid()) {
        return nullptr;
    }
    return stream;
}

struct ZipMemberStream::Inflater {
    z_stream z{};
    bool live = false;
    ~Inflater() {
        if (live) {
            inflateEnd(&z);
        }
    }
};

ZipMemberStream::ZipMemberStream(const std::uint8_t* compressed, std::uint64_t compressedSize,
                                 const ZipEntryStat& entry)
    : compressed_(compressed),
      compressedSize_(compressedSize),
      expectedSize_(entry.uncompSize),
      expectedCrc_(entry.crc32),
      crc_(static_cast<std::uint32_t>(::crc32(0, nullptr, 0))),
      deflated_(entry.method == 8) {
    if (deflated_) {
        inflater_ = std::make_unique<Inflater>();
        // Negative window bits: a raw deflate stream without a zlib header.
        if (inflateInit2(&inflater_->z, -MAX_WBITS) != Z_OK) {
            valid_ = false;
            return;
        }
        inflater_->live = true;
    }
}

ZipMemberStream::~ZipMemberStream() = default;

std::size_t ZipMemberStream::read(std::uint8_t* out, std::size_t count) {
    if (!valid_ || failed_ || ended_ || count == 0) {
        return 0;
    }
    std::size_t done = 0;
    if (!deflated_) {
        const std::uint64_t left = compressedSize_ - consumed_;
        done = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
        std::memcpy(out, compressed_ + consumed_, done);
        consumed_ += done;
        ended_ = consumed_ == compressedSize_;
    } else {
        z_stream& z = inflater_->z;
        while (done < count) {
            const std::uint64_t inLeft = compressedSize_ - consumed_;
            const std::size_t inPiece = static_cast<std::size_t>(std::min<std::uint64_t>(inLeft, kZlibPiece));
            const std::size_t outPiece = std::min(count - done, kZlibPiece);
            z.next_in = const_cast<Bytef*>(compressed_ + consumed_);
            z.avail_in = static_cast<uInt>(inPiece);
            z.next_out = out + done;
            z.avail_out = static_cast<uInt>(outPiece);
            const int status = inflate(&z, Z_NO_FLUSH);
            const std::size_t used = inPiece - z.avail_in;
            const std::size_t made = outPiece - z.avail_out;
            consumed_ += used;
            done += made;
            if (status == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (status == Z_BUF_ERROR || (used == 0 && made == 0)) {
                // Cut short: no more input can make progress. End the read
                // short instead of waiting for bytes that will never come.
                break;
            }
            if (status != Z_OK) {
                failed_ = true;
                break;
            }
        }
    }
    crc_ = crcOf(crc_, out, done);
    produced_ += done;
    return done;
}

bool ZipMemberStream::finish() {
    const bool whole = ended_ && consumed_ == compressedSize_;
    const bool ok = valid_ && !failed_ && whole && produced_ == expectedSize_ && crc_ == expectedCrc_;
    inflater_.reset();
    valid_ = false;
    return ok;
}

}  // namespace qira::zip
