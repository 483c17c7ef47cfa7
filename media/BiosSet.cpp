#include "media/BiosSet.h"

#include "media/RomNormalizer.h"
#include "media/ZipPolicy.h"

#include <algorithm>

namespace qira::state {

namespace {

BiosSet biosFailure(const MediaFailure& failure) {
    BiosSet set;
    static_cast<MediaFailure&>(set) = failure;
    return set;
}

// Reads the members of one archive, or its member files lying loose when
// the archive is absent. On success `members` holds one record per row.
bool readBiosSource(MediaFileHost& host, const std::wstring& folder, const wchar_t* archiveName,
                    const BiosMember* table, std::size_t rows, std::vector<BinaryFileResult>& members,
                    MediaFailure& failure) {
    const std::wstring archive = joinPath(folder, archiveName);
    if (probeBiosArchive(host, archive, failure)) {
        if (failure.error != 0) {
            return false;
        }
        return readBiosZip(host, archive, table, rows, members, failure);
    }
    members.clear();
    for (std::size_t row = 0; row < rows; ++row) {
        const std::wstring name = widen(table[row].name);
        BinaryFileResult file = loadBinaryFile(host, joinPath(folder, name), table[row].size, table[row].size);
        if (!file.ok) {
            failure = MediaFailure{};
            failure.error = kMediaFileUnreadable;
            failure.item = table[row].item;
            failure.fileError = file.error;
            failure.message = std::wstring(archiveName) + L" or " + name + L": " + file.message;
            return false;
        }
        members.push_back(std::move(file));
    }
    return true;
}

}  // namespace

bool probeBiosArchive(MediaFileHost& host, const std::wstring& path, MediaFailure& failure) {
    failure = MediaFailure{};
    switch (host.probePath(path)) {
    case PathKind::Absent:
        return false;
    case PathKind::Unreadable:
        failure.error = kMediaFileUnreadable;
        failure.message = fileNameOf(path) + L" could not be inspected safely.";
        return true;
    case PathKind::Directory:
        failure.error = kMediaFileUnreadable;
        failure.message = fileNameOf(path) + L" must be a regular ZIP file.";
        return true;
    case PathKind::File:
        break;
    }
    return true;
}

BiosSet loadBiosSet(MediaFileHost& host, const std::wstring& biosFolder) {
    MediaFailure failure;
    if (biosFolder.empty() || !isAbsolutePath(biosFolder)) {
        failure.error = kMediaPathNotAbsolute;
        failure.message = L"The executable-relative BIOS directory must be an absolute path.";
        return biosFailure(failure);
    }
    std::vector<BinaryFileResult> cpu;
    if (!readBiosSource(host, biosFolder, L"supracan.zip", kSupracanMembers, 3, cpu, failure)) {
        return biosFailure(failure);
    }
    std::vector<BinaryFileResult> table;
    if (!readBiosSource(host, biosFolder, L"umc6650.zip", kUmc6650Members, 1, table, failure)) {
        return biosFailure(failure);
    }
    const std::vector<std::uint8_t>& raw68k = cpu[0].bytes;
    NormalizedRomImage normalized = normalizeRomImage(raw68k.data(), raw68k.size(), RomImageKind::Bios);
    if (!normalized.ok) {
        failure.error = kMediaNormalizeFailed;
        failure.item = kItemBios68k;
        failure.romError = normalized.error;
        failure.message = L"internal_68k.bin has no unique valid Super A'Can reset-vector interpretation.";
        return biosFailure(failure);
    }
    const Sha256Result hash = host.sha256(normalized.image.data(), normalized.image.size());
    if (!hash.ok || hash.error != 0) {
        failure.error = kMediaHashFailed;
        failure.item = kItemBios68k;
        failure.hashError = hash.error;
        failure.message = L"internal_68k.bin normalized image: " + hash.message;
        return biosFailure(failure);
    }
    BiosSet set;
    set.image68k = std::move(normalized.image);
    set.initialSsp = normalized.initialSsp;
    set.initialPc = normalized.initialPc;
    set.byteOrder = normalized.byteOrder;
    std::copy(cpu[1].bytes.begin(), cpu[1].bytes.end(), set.soundImage1.begin());
    std::copy(cpu[2].bytes.begin(), cpu[2].bytes.end(), set.soundImage2.begin());
    std::copy(table[0].bytes.begin(), table[0].bytes.end(), set.umc6650Table.begin());
    set.fileDigest68k = cpu[0].digest;
    set.imageDigest68k = hash.digest;
    set.soundImage1Digest = cpu[1].digest;
    set.soundImage2Digest = cpu[2].digest;
    set.umc6650Digest = table[0].digest;
    set.ok = true;
    return set;
}

}  // namespace qira::state
