/*
 * Enforces the archive policy for BIOS and cartridge ZIPs over a ZipArchive opened on bytes
 * already in memory. Each entry passes flag, name, size, ratio and local-header checks before
 * anything is inflated. extractMember then inflates into caller-owned buffers, re-sampling thread
 * processor time against one start sample per archive. readBiosZip runs both phases itself for a
 * fixed table; for cartridges, scanCartridgeZip must run first on an archive that stays open, and
 * the plans the caller picks and orders go to extractCartridgeParts. Every rejection goes through
 * fail, which overwrites the whole MediaFailure.
 */
#include "media/ZipPolicy.h"

#include <set>

namespace qira::state {

using qira::zip::ZipEntryStat;
using qira::zip::ZipMemberStream;

const BiosMember kSupracanMembers[3] = {
    {"internal_68k.bin", 4096, kItemBios68k},
    {"internal_6502_1.bin", 8192, kItemBiosSound1},
    {"internal_6502_2.bin", 8192, kItemBiosSound2},
};

const BiosMember kUmc6650Members[1] = {
    {"umc6650.bin", 16, kItemUmc6650},
};

namespace {

constexpr std::uint64_t kMaxBiosTotal = 0x5011;  // every BIOS member together stays below this
constexpr std::uint64_t kMaxCartridgeEntryCompressed = 0x410000;
constexpr std::uint64_t kMaxCartridgeOutput = 0x400000;
constexpr std::uint32_t kMaxCartridgeEntries = 32;
// Cartridge members are inflated in 64 KiB reads, so a 4 MiB part takes 64 reads and as many
// budget checks.
constexpr std::size_t kCartridgeReadPiece = 65536;

// Every field is reset first, so a fileError or hashError from an earlier failure never survives;
// callers set those fields after calling this.
void fail(MediaFailure& failure, std::uint8_t error, std::uint8_t item, std::uint8_t zipError, std::wstring message) {
    failure = MediaFailure{};
    failure.error = error;
    failure.item = item;
    failure.zipError = zipError;
    failure.message = std::move(message);
}

enum class EntryFlags { Ok, Encrypted, DataDescriptor, Unsupported, SymbolicLink };

// The first failing test decides the result, so an entry that is both encrypted and carries bit 3
// reports Encrypted.
EntryFlags checkEntryFlags(const ZipEntryStat& entry) {
    // Bits 0 and 6 of the general-purpose flag (mask 0x0041) and the reader's own encryption
    // verdict each count as encryption.
    if ((entry.bitFlag & 0x0041) != 0 || entry.isEncrypted) {
        return EntryFlags::Encrypted;
    }
    // Bit 3 (0x0008) moves the sizes and CRC after the data; it is refused whatever the method.
    if ((entry.bitFlag & 0x0008) != 0) {
        return EntryFlags::DataDescriptor;
    }
    // Deflate may carry its option bits 1 and 2 and the UTF-8 bit 11;
    // stored only bit 11.
    const std::uint16_t forbidden = entry.method == 8 ? 0xF7B0 : 0xF7B6;
    if (!entry.isSupported || (entry.method != 0 && entry.method != 8) || (entry.bitFlag & forbidden) != 0) {
        return EntryFlags::Unsupported;
    }
    // A Unix-made entry (versionMadeBy's upper byte is 3) is refused as a link when the file-type
    // nibble of its mode, the top four bits of externalAttr, is 0xA.
    if ((entry.versionMadeBy >> 8) == 3 && (entry.externalAttr >> 28) == 0xA) {
        return EntryFlags::SymbolicLink;
    }
    return EntryFlags::Ok;
}

// Example at ratio 128: a compSize of 100 allows up to 12800 uncompressed bytes, so 12801 is
// refused.
bool ratioExceeded(const ZipEntryStat& entry) {
    // An empty compressed body may only yield an empty member; any output from zero input counts
    // as over the ratio.
    if (entry.compSize == 0) {
        return entry.uncompSize != 0;
    }
    // Both sizes are 32-bit values, so the product cannot overflow.
    return entry.uncompSize > entry.compSize * kMaxZipRatio;
}

// A sample below the start counts as exceeded. The budget of 20,000,000 units of 100 ns is 2
// seconds of thread processor time, measured from start.
bool budgetExceeded(std::uint64_t start, std::uint64_t sample) {
    return sample < start || sample - start > kZipCpuBudget;
}

enum class Extract { Ok, StreamFailed, SampleFailed, BudgetExceeded, EndedShort, Verification };

// Inflates one member into its slot, checking the processor-time budget
// before every read. `piece` bounds one read (0: the whole rest at once).
Extract extractMember(MediaFileHost& host, const ZipArchiveHandle& archive, std::uint32_t index, std::uint8_t* slot,
                      std::uint64_t size, std::size_t piece, std::uint64_t start) {
    std::unique_ptr<ZipMemberStream> stream = archive.openMember(index);
    if (!stream) {
        return Extract::StreamFailed;
    }
    // The stream ends on every path; finish() releases the inflater.
    std::uint64_t filled = 0;
    // The budget is checked before each read, never during one; with piece 0 a member is a single
    // read, checked once before it starts.
    while (filled < size) {
        const CpuTimeSample sample = host.sampleThreadCpuTime();
        if (!sample.ok) {
            stream->finish();
            return Extract::SampleFailed;
        }
        if (budgetExceeded(start, sample.value)) {
            stream->finish();
            return Extract::BudgetExceeded;
        }
        std::uint64_t ask = size - filled;
        if (piece != 0 && ask > piece) {
            ask = piece;
        }
        const std::size_t got = stream->read(slot + filled, static_cast<std::size_t>(ask));
        // A zero-byte read before the declared size, or a count above what was asked, ends the
        // member as short.
        if (got == 0 || got > ask) {
            stream->finish();
            return Extract::EndedShort;
        }
        filled += got;
    }
    // One more byte past the declared size means the stream holds more than the central directory
    // promised; this is reported as a verification failure, not a short read.
    std::uint8_t extra = 0;
    if (stream->read(&extra, 1) != 0) {
        stream->finish();
        return Extract::Verification;
    }
    // A false answer from finish() is reported as Verification, the same as surplus bytes.
    return stream->finish() ? Extract::Ok : Extract::Verification;
}

}  // namespace

CanonicalName canonicalZipEntryName(const ZipArchiveHandle& archive, std::uint32_t index, bool directory) {
    CanonicalName result;
    // Called with no buffer, entryName answers a length that includes the terminating NUL, so the
    // range 2 to 256 admits names of 1 to 255 bytes.
    const std::uint32_t length = archive.entryName(index, nullptr, 0);
    if (length < 2 || length > 256) {
        return result;
    }
    std::string raw(length, '\0');
    // The second call must fill the same length and end in NUL; a name whose answer changes
    // between the two calls is refused.
    if (archive.entryName(index, raw.data(), length) != length || raw.back() != '\0') {
        return result;
    }
    raw.pop_back();
    if (raw.find('\0') != std::string::npos || raw.empty() || raw.front() == '/') {
        return result;
    }
    // The trailing '/' must agree with the caller's directory flag, so a file named "a/" or a
    // directory named "a" is refused.
    if (directory != (raw.back() == '/')) {
        return result;
    }
    std::string name;
    name.reserve(raw.size());
    std::size_t segmentStart = 0;
    for (const char c : raw) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only bytes 0x20 to 0x7E pass, so any non-ASCII byte, UTF-8 included, is refused even
        // when the entry's UTF-8 flag is set.
        if (byte < 0x20 || byte > 0x7E || c == '\\' || c == ':') {
            return result;
        }
        // Each '/' closes a segment, which is checked on the already folded text: "a//b" fails on
        // an empty segment, and "a/../b" fails on "..".
        if (c == '/') {
            const std::string segment = name.substr(segmentStart);
            if (segment.empty() || segment == "." || segment == "..") {
                return result;
            }
            name.push_back('/');
            segmentStart = name.size();
            continue;
        }
        // Example: "Roms/Game.BIN" becomes "roms/game.bin"; only A to Z are folded.
        name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // For a directory, the final '/' has already closed and checked the last segment, so it is
    // only dropped. A file's last segment, never empty here, still needs the "." and ".." test.
    if (directory) {
        name.pop_back();
    } else {
        const std::string last = name.substr(segmentStart);
        if (last == "." || last == "..") {
            return result;
        }
    }
    result.name = std::move(name);
    result.ok = true;
    return result;
}

bool readBiosZip(MediaFileHost& host, const std::wstring& path, const BiosMember* table, std::size_t rows,
                 std::vector<BinaryFileResult>& members, MediaFailure& failure) {
    members.clear();
    // Every message, including the loader's and the hash's, is prefixed with the archive's file
    // name.
    const std::wstring prefix = fileNameOf(path) + L": ";
    // Failures that occur before a member is identified are charged to the table's first item.
    const std::uint8_t firstItem = table[0].item;
    auto reject = [&](std::uint8_t error, std::uint8_t item, std::uint8_t code, const wchar_t* text) {
        fail(failure, error, item, code, prefix + text);
        return false;
    };

    // The whole archive is read into memory, bounded to 22 bytes through 8 MiB; fileError keeps
    // the loader's own code because it is set after fail resets the record.
    BinaryFileResult file = loadBinaryFile(host, path, kMinZipArchiveSize, kMaxZipArchiveSize);
    if (!file.ok) {
        fail(failure, kMediaFileUnreadable, firstItem, kZipOk, prefix + file.message);
        failure.fileError = file.error;
        return false;
    }
    ZipArchiveHandle archive;
    if (!archive.open(file.bytes.data(), file.bytes.size())) {
        return reject(kMediaZipPolicy, firstItem, kZipUnreadable, L"The file is not a valid bounded ZIP archive.");
    }
    if (archive.isZip64()) {
        return reject(kMediaZipPolicy, firstItem, kZipZip64, L"ZIP64 is not accepted for the small fixed BIOS set.");
    }
    // Exactly one entry per table row is allowed, so no extra member or directory can sit beside
    // the BIOS files.
    if (archive.entryCount() != rows) {
        return reject(kMediaZipPolicy, firstItem, kZipEntryCount,
                      L"The archive must contain exactly the expected Super A'Can BIOS members.");
    }

    std::set<std::string> seen;
    std::vector<ZipEntryPlan> plans(rows);
    std::vector<bool> matched(rows, false);
    std::uint64_t total = 0;
    for (std::uint32_t index = 0; index < rows; ++index) {
        ZipEntryStat entry;
        if (!archive.stat(index, entry)) {
            return reject(kMediaZipPolicy, firstItem, kZipUnreadable, L"A central-directory entry could not be read.");
        }
        if (entry.isDirectory) {
            return reject(kMediaZipPolicy, firstItem, kZipUnsupported,
                          L"Directory entries are not part of the fixed Super A'Can BIOS set.");
        }
        switch (checkEntryFlags(entry)) {
        case EntryFlags::Encrypted:
            return reject(kMediaZipPolicy, firstItem, kZipEncrypted, L"Encrypted entries are not accepted.");
        case EntryFlags::DataDescriptor:
            return reject(kMediaZipPolicy, firstItem, kZipDataDescriptor, L"ZIP data descriptors are not accepted.");
        case EntryFlags::Unsupported:
            return reject(kMediaZipPolicy, firstItem, kZipUnsupported, L"An entry uses an unsupported method or flag.");
        case EntryFlags::SymbolicLink:
            return reject(kMediaZipPolicy, firstItem, kZipUnsupported, L"Symbolic-link entries are not accepted.");
        case EntryFlags::Ok:
            break;
        }
        // Names are folded before the lookup, so "INTERNAL_68K.BIN" matches the table's
        // "internal_68k.bin".
        CanonicalName name = canonicalZipEntryName(archive, index, false);
        if (!name.ok) {
            return reject(kMediaZipPolicy, firstItem, kZipUnsafeName, L"An entry name is non-canonical or unsafe.");
        }
        if (!seen.insert(name.name).second) {
            return reject(kMediaZipPolicy, firstItem, kZipCollision, L"Entry names collide after case folding.");
        }
        // This is a linear search, and the row found, not the archive index, decides where the
        // plan is stored.
        std::size_t row = 0;
        while (row < rows && name.name != table[row].name) {
            ++row;
        }
        if (row == rows) {
            return reject(kMediaZipPolicy, firstItem, kZipMembership,
                          L"The archive contains a member outside the expected Super A'Can BIOS set.");
        }
        const std::uint8_t item = table[row].item;
        if (matched[row]) {
            return reject(kMediaZipPolicy, item, kZipCollision, L"A required BIOS member appears more than once.");
        }
        // The exact size comes from the table, for example 4096 for internal_68k.bin and 8192 for
        // each sound member; the compressed size must also stay within the 8 MiB archive ceiling.
        if (entry.uncompSize != table[row].size || entry.compSize > kMaxZipArchiveSize) {
            return reject(kMediaZipPolicy, item, kZipEntrySize, L"A BIOS member does not have its exact hardware size.");
        }
        if (ratioExceeded(entry)) {
            return reject(kMediaZipPolicy, item, kZipRatio, L"A BIOS member exceeds the compression-ratio ceiling.");
        }
        if (!archive.validateHeaders(index)) {
            return reject(kMediaZipPolicy, item, kZipLocalHeader,
                          L"A local header does not match its central-directory entry.");
        }
        if (total + entry.uncompSize < total) {
            return reject(kMediaZipPolicy, item, kZipTotalSize, L"The total BIOS output size overflowed.");
        }
        total += entry.uncompSize;
        matched[row] = true;
        // Plans are kept by table row, so extraction follows table order: with archive order
        // 6502_2, 68k, 6502_1, plans[0] holds archive index 1.
        plans[row] = ZipEntryPlan{index, entry, std::move(name.name)};
    }
    for (std::size_t row = 0; row < rows; ++row) {
        // Rejects when any row is still unmatched or the summed sizes reach kMaxBiosTotal; both
        // cases report kZipMembership.
        if (!matched[row] || total >= kMaxBiosTotal) {
            return reject(kMediaZipPolicy, firstItem, kZipMembership, L"One or more required BIOS members are missing.");
        }
    }

    // One start sample covers every member, so all members of the archive share the single
    // 2-second budget.
    const CpuTimeSample start = host.sampleThreadCpuTime();
    if (!start.ok) {
        return reject(kMediaZipPolicy, firstItem, kZipBudgetUnavailable,
                      L"The ZIP CPU-time budget could not be initialized.");
    }
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint8_t item = table[row].item;
        BinaryFileResult member;
        member.path = path;
        // The buffer is sized from the table, which the central size already matched, and is
        // filled with one unbounded read (piece 0).
        member.bytes.assign(table[row].size, 0);
        switch (extractMember(host, archive, plans[row].index, member.bytes.data(), member.bytes.size(), 0,
                              start.value)) {
        case Extract::StreamFailed:
            return reject(kMediaZipStream, item, kZipStream, L"A BIOS member stream could not be initialized.");
        case Extract::SampleFailed:
            return reject(kMediaZipPolicy, item, kZipBudgetUnavailable,
                          L"The ZIP CPU-time budget could not be sampled.");
        case Extract::BudgetExceeded:
            return reject(kMediaZipPolicy, item, kZipBudgetExceeded,
                          L"BIOS ZIP extraction exceeded the CPU-time ceiling.");
        case Extract::EndedShort:
            return reject(kMediaZipStream, item, kZipStream, L"A BIOS member ended before its declared size.");
        case Extract::Verification:
            return reject(kMediaZipStream, item, kZipStream, L"A BIOS member failed its size or CRC check.");
        case Extract::Ok:
            break;
        }
        // Each member's SHA-256 is taken right after its own extraction, so a hash failure stops
        // before later members are inflated.
        const Sha256Result hash = host.sha256(member.bytes.data(), member.bytes.size());
        if (!hash.ok || hash.error != 0) {
            fail(failure, kMediaHashFailed, item, kZipOk, prefix + widen(table[row].name) + L": " + hash.message);
            failure.hashError = hash.error;
            return false;
        }
        member.digest = hash.digest;
        member.ok = true;
        // Members are appended in table order, so on success members[i] corresponds to table[i].
        members.push_back(std::move(member));
    }
    return true;
}

bool scanCartridgeZip(const std::uint8_t* bytes, std::size_t size, ZipArchiveHandle& archive, CartridgeZipScan& scan,
                      MediaFailure& failure) {
    // The scan record is cleared first, so no plans from an earlier call remain.
    scan = CartridgeZipScan{};
    auto reject = [&](std::uint8_t code, const wchar_t* text) {
        fail(failure, kMediaZipPolicy, kItemCartridge, code, text);
        return false;
    };
    // The archive is opened here and left open on success, because extractCartridgeParts reads the
    // members through it.
    if (!archive.open(bytes, size)) {
        return reject(kZipUnreadable, L"The ZIP central directory is invalid or uses multiple disks.");
    }
    if (archive.isZip64()) {
        return reject(kZipZip64, L"ZIP64 is not accepted for bounded cartridge containers.");
    }
    const std::uint32_t count = archive.entryCount();
    // Between 1 and 32 entries are allowed, directories included.
    if (count < 1 || count > kMaxCartridgeEntries) {
        return reject(kZipEntryCount, L"The ZIP entry count is outside the bounded policy.");
    }
    std::set<std::string> seen;
    for (std::uint32_t index = 0; index < count; ++index) {
        ZipEntryStat entry;
        if (!archive.stat(index, entry)) {
            return reject(kZipUnreadable, L"A ZIP central-directory entry could not be read.");
        }
        switch (checkEntryFlags(entry)) {
        case EntryFlags::Encrypted:
            return reject(kZipEncrypted, L"Encrypted ZIP entries are not accepted.");
        case EntryFlags::DataDescriptor:
            return reject(kZipDataDescriptor, L"ZIP data descriptors are rejected to avoid ambiguous size headers.");
        case EntryFlags::Unsupported:
            return reject(kZipUnsupported, L"A ZIP entry uses an unsupported method or general-purpose flag.");
        case EntryFlags::SymbolicLink:
            return reject(kZipUnsupported, L"ZIP symbolic-link entries are not accepted.");
        case EntryFlags::Ok:
            break;
        }
        // Directories are allowed here, unlike in a BIOS archive, and their names are folded and
        // checked for collisions like files, so a directory "game/" and a file "GAME" collide.
        CanonicalName name = canonicalZipEntryName(archive, index, entry.isDirectory);
        if (!name.ok) {
            return reject(kZipUnsafeName, L"A ZIP entry name is non-canonical or unsafe.");
        }
        if (!seen.insert(name.name).second) {
            return reject(kZipCollision, L"ZIP entry names collide after ASCII case folding and normalization.");
        }
        if (entry.compSize > kMaxCartridgeEntryCompressed || entry.uncompSize > kMaxCartridgeOutput) {
            return reject(kZipEntrySize, L"A ZIP entry exceeds the compressed or uncompressed size ceiling.");
        }
        // The running total counts every entry, directories included; with two 3 MiB parts the
        // total reaches 6 MiB and is refused at the next test.
        if (scan.total + entry.uncompSize < scan.total) {
            return reject(kZipTotalSize, L"The ZIP total-output size overflows the bounded counter.");
        }
        scan.total += entry.uncompSize;
        if (scan.total > kMaxCartridgeOutput) {
            return reject(kZipTotalSize, L"The ZIP total uncompressed output exceeds the cartridge ceiling.");
        }
        if (ratioExceeded(entry)) {
            return reject(kZipRatio, L"A ZIP entry exceeds the compression-ratio ceiling.");
        }
        if (!archive.validateHeaders(index)) {
            return reject(kZipLocalHeader, L"A ZIP local header does not match its central-directory entry.");
        }
        // The directory payload test comes after the size, ratio and header tests, so a directory
        // carrying bytes may fail one of those first.
        if (entry.isDirectory) {
            if (entry.compSize != 0 || entry.uncompSize != 0) {
                return reject(kZipUnsupported, L"ZIP directory entries must not carry payload bytes.");
            }
            continue;
        }
        // A file needs at least eight bytes, the minimum the normalizer accepts for a reset
        // vector, so a 7-byte entry is refused here before any extraction.
        if (entry.uncompSize <= 7) {
            return reject(kZipEntrySize, L"The ZIP cartridge payload is too small.");
        }
        // Only files become plans, kept in central-directory order; choosing and ordering the
        // parts is left to the caller.
        scan.files.push_back(ZipEntryPlan{index, entry, std::move(name.name)});
    }
    if (scan.files.empty()) {
        return reject(kZipMembership, L"The ZIP does not contain a cartridge payload.");
    }
    return true;
}

bool extractCartridgeParts(MediaFileHost& host, const ZipArchiveHandle& archive, const std::vector<ZipEntryPlan>& parts,
                           std::uint64_t total, std::vector<std::uint8_t>& output, MediaFailure& failure) {
    // Output is emptied on entry and again on every rejection, so a failed call never leaves a
    // partial image.
    output.clear();
    auto reject = [&](std::uint8_t error, std::uint8_t code, const wchar_t* text) {
        output.clear();
        fail(failure, error, kItemCartridge, code, text);
        return false;
    };
    // The budget start is sampled before allocation, so the time spent zero-filling the buffer
    // counts against the ceiling too.
    const CpuTimeSample start = host.sampleThreadCpuTime();
    if (!start.ok) {
        return reject(kMediaZipPolicy, kZipBudgetUnavailable, L"The ZIP CPU-time budget could not be initialized.");
    }
    // The total is checked before output.assign, so no more than 4 MiB is ever allocated.
    if (total > kMaxCartridgeOutput) {
        return reject(kMediaZipStream, kZipStream,
                      L"ZIP extraction did not produce the bounded combined cartridge size.");
    }
    output.assign(static_cast<std::size_t>(total), 0);
    std::uint64_t produced = 0;
    for (const ZipEntryPlan& part : parts) {
        const std::uint64_t size = part.stat.uncompSize;
        // Because produced never exceeds total, total - produced cannot wrap. Example: with total
        // 0x300000 and produced 0x200000, a 0x180000 part exceeds the 0x100000 left and is refused
        // before any byte is written.
        if (size > total - produced) {
            return reject(kMediaZipStream, kZipStream,
                          L"ZIP extraction did not produce the bounded combined cartridge size.");
        }
        // Each part is written at its offset in output, in the order of parts, in reads of at most
        // 64 KiB measured against the same start sample.
        switch (extractMember(host, archive, part.index, output.data() + produced, size, kCartridgeReadPiece,
                              start.value)) {
        case Extract::StreamFailed:
            return reject(kMediaZipStream, kZipStream, L"A ZIP cartridge stream could not be initialized.");
        case Extract::SampleFailed:
            return reject(kMediaZipPolicy, kZipBudgetUnavailable, L"The ZIP CPU-time budget could not be sampled.");
        case Extract::BudgetExceeded:
            return reject(kMediaZipPolicy, kZipBudgetExceeded,
                          L"ZIP extraction exceeded the per-archive CPU-time ceiling.");
        case Extract::EndedShort:
            return reject(kMediaZipStream, kZipStream, L"ZIP extraction ended before a declared cartridge part size.");
        case Extract::Verification:
            return reject(kMediaZipStream, kZipStream,
                          L"ZIP extraction failed cartridge-part size or CRC verification.");
        case Extract::Ok:
            break;
        }
        produced += size;
    }
    // If the parts sum to less than total, zero bytes would remain at the end, so the result is
    // refused here.
    if (produced != output.size()) {
        return reject(kMediaZipStream, kZipStream,
                      L"ZIP extraction did not produce the bounded combined cartridge size.");
    }
    // A final sample catches time spent in the last read and in finish(), which the per-read
    // checks never see.
    const CpuTimeSample end = host.sampleThreadCpuTime();
    if (!end.ok) {
        return reject(kMediaZipPolicy, kZipBudgetUnavailable, L"The ZIP CPU-time budget could not be finalized.");
    }
    if (budgetExceeded(start.value, end.value)) {
        return reject(kMediaZipPolicy, kZipBudgetExceeded, L"ZIP extraction exceeded the per-archive CPU-time ceiling.");
    }
    return true;
}

}  // namespace qira::state
