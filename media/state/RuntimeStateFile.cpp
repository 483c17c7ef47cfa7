#include "media/state/RuntimeStateFile.h"

#include "media/Bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qira::state {

namespace {

RuntimeStateBytes failure(std::uint8_t status, std::wstring message) {
    RuntimeStateBytes result;
    result.code = status;
    result.message = std::move(message);
    return result;
}

const wchar_t* orText(const std::wstring& message, const wchar_t* fallback) {
    return message.empty() ? fallback : message.c_str();
}

}  // namespace

std::wstring directoryShapeError(const std::wstring& directory) {
    if (directory.empty() || directory.find(L'\0') != std::wstring::npos || !isAbsolutePath(directory)) {
        return L"The executable directory must be a valid absolute path.";
    }
    return {};
}

std::wstring directoryExistenceError(MediaFileHost& host, const std::wstring& directory) {
    if (host.probePath(directory) != PathKind::Directory) {
        return L"The executable directory does not exist or is not a directory.";
    }
    return {};
}

bool isUsablePath(const std::wstring& path) {
    return !path.empty() && path.find(L'\0') == std::wstring::npos && isAbsolutePath(path);
}

SavePathResult savePathIn(const std::wstring& directory, const std::wstring& name, const wchar_t* invalidText) {
    SavePathResult result;
    result.path = joinPath(joinPath(directory, L"save"), name);
    if (!isUsablePath(result.path)) {
        result.path.clear();
        result.status = kStateFileBadPath;
        result.message = invalidText;
    }
    return result;
}

SavePathResult runtimeStatePath(MediaFileHost& host, const std::wstring& directory, const GameId& identity,
                                std::uint8_t slot, bool legacy) {
    SavePathResult result;
    result.message = directoryShapeError(directory);
    if (result.message.empty()) result.message = directoryExistenceError(host, directory);
    if (!result.message.empty()) {
        result.status = kStateFileBadPath;
        return result;
    }
    if (slot >= kRuntimeStateSlots) {
        result.status = kStateFileBadSlot;
        result.message = L"The runtime-state slot must be between 0 and 9.";
        return result;
    }
    std::wstring name = digestToHex(identity);
    if (!legacy) name += L"." + std::to_wstring(slot);
    name += L".rts";
    return savePathIn(directory, name, L"The executable-relative runtime-state path is invalid.");
}

RuntimeStateBytes buildRuntimeStateFile(MediaFileHost& hasher, const GameId& identity,
                                        const std::vector<std::uint8_t>& payload) {
    const std::uint64_t n = payload.size();
    if (n < 1 || n > kMaxRuntimeStatePayloadBytes) {
        return failure(kStateFilePayloadSize, L"The runtime-state payload size is outside the accepted range.");
    }
    RuntimeStateBytes result;
    try {
        result.bytes.assign(kRuntimeStateHeaderBytes + n, 0);
    } catch (const std::bad_alloc&) {
        return failure(kStateFileNoMemory, L"Memory allocation failed while encoding the runtime state.");
    } catch (const std::length_error&) {
        return failure(kStateFileNoMemory, L"The runtime state cannot fit in an owned buffer.");
    }
    std::uint8_t* image = result.bytes.data();
    std::copy(kRuntimeStateMagic.begin(), kRuntimeStateMagic.end(), image);
    storeLittleEndian(image + kHeaderVersionOffset, kRuntimeStateFileVersion, 2);
    storeLittleEndian(image + kHeaderSizeOffset, kRuntimeStateHeaderBytes, 2);
    std::copy(identity.begin(), identity.end(), image + kHeaderGameIdOffset);
    storeLittleEndian(image + kHeaderPayloadLengthOffset, n, 8);
    std::copy(payload.begin(), payload.end(), image + kRuntimeStateHeaderBytes);
    const Sha256Result digest = hasher.sha256(image, result.bytes.size());
    if (!digest.ok) {
        return failure(kStateFileHashFailed, orText(digest.message, L"The runtime-state SHA-256 could not be calculated."));
    }
    std::copy(digest.digest.begin(), digest.digest.end(), image + kHeaderDigestOffset);
    result.hasBytes = true;
    return result;
}

RuntimeStateBytes checkRuntimeStateFile(MediaFileHost& hasher, std::vector<std::uint8_t> file,
                                        const GameId& runningGame) {
    const std::uint64_t size = file.size();
    if (size < kMinRuntimeStateFileBytes || size > kMaxRuntimeStateFileBytes) {
        return failure(kStateFileSizeOutOfRange, L"The runtime-state file size is outside the accepted range.");
    }
    std::uint8_t* image = file.data();
    if (!std::equal(kRuntimeStateMagic.begin(), kRuntimeStateMagic.end(), image)) {
        return failure(kStateFileBadMagic, L"The runtime-state magic is not recognized.");
    }
    if (loadLittleEndian(image + kHeaderVersionOffset, 2) != kRuntimeStateFileVersion) {
        return failure(kStateFileBadVersion, L"The runtime-state version is not supported.");
    }
    if (loadLittleEndian(image + kHeaderSizeOffset, 2) != kRuntimeStateHeaderBytes) {
        return failure(kStateFileBadHeaderSize, L"The runtime-state header size is invalid.");
    }
    if (loadLittleEndian(image + kHeaderFlagsOffset, 4) != 0 || loadLittleEndian(image + kHeaderReservedOffset, 8) != 0) {
        return failure(kStateFileBadFlags, L"The runtime state uses unsupported flags or reserved fields.");
    }
    const std::uint64_t n = loadLittleEndian(image + kHeaderPayloadLengthOffset, 8);
    if (n < 1 || n > kMaxRuntimeStatePayloadBytes || n != size - kRuntimeStateHeaderBytes) {
        return failure(kStateFilePayloadSize, L"The runtime-state payload size is inconsistent with the file.");
    }
    if (!std::equal(runningGame.begin(), runningGame.end(), image + kHeaderGameIdOffset)) {
        return failure(kStateFileOtherGame, L"The runtime state belongs to a different normalized ROM.");
    }
    // The digest covers the file with its own field zero: check it on the
    // file itself, which is consumed below anyway.
    Sha256Digest stored;
    std::copy_n(image + kHeaderDigestOffset, stored.size(), stored.begin());
    std::fill_n(image + kHeaderDigestOffset, stored.size(), 0);
    const Sha256Result digest = hasher.sha256(image, size);
    if (!digest.ok) {
        return failure(kStateFileHashFailed, orText(digest.message, L"The runtime-state SHA-256 could not be calculated."));
    }
    if (digest.digest != stored) {
        return failure(kStateFileDigestMismatch, L"The runtime-state integrity check failed.");
    }
    file.erase(file.begin(), file.begin() + kRuntimeStateHeaderBytes);
    RuntimeStateBytes result;
    result.bytes = std::move(file);
    result.hasBytes = true;
    return result;
}

RuntimeStateBytes readRuntimeStateFile(MediaFileHost& host, const std::wstring& path, const GameId& runningGame) {
    BinaryFileResult loaded = loadBinaryFile(host, path, kMinRuntimeStateFileBytes, kMaxRuntimeStateFileBytes);
    if (!loaded.ok || loaded.error != kFileOk) {
        if (loaded.error == kFileSizeOutOfRange) {
            return failure(kStateFileSizeOutOfRange,
                           orText(loaded.message, L"The runtime-state file size is outside the accepted range."));
        }
        return failure(kStateFileReadFailed, orText(loaded.message, L"The runtime-state file could not be read."));
    }
    return checkRuntimeStateFile(host, std::move(loaded.bytes), runningGame);
}

RuntimeStateSaveResult writeRuntimeStateFile(MediaFileHost& host, AtomicWriteHost& writer,
                                             const std::wstring& directory, const GameId& identity,
                                             const std::vector<std::uint8_t>& payload, std::uint8_t slot) {
    RuntimeStateSaveResult result;
    const SavePathResult path = runtimeStatePath(host, directory, identity, slot, false);
    if (path.status != kStateFileOk) {
        result.status = path.status;
        result.message = path.message;
        return result;
    }
    RuntimeStateBytes image = buildRuntimeStateFile(host, identity, payload);
    if (!image.hasBytes) {
        result.status = image.code;
        result.message = std::move(image.message);
        return result;
    }
    const AtomicWriteResult written = writeFileAtomically(writer, path.path, image.bytes.data(), image.bytes.size());
    if (!written.ok) {
        result.status = kStateFileWriteFailed;
        result.message = orText(written.message, L"The runtime-state file could not be written.");
        return result;
    }
    result.path = path.path;
    return result;
}

}  // namespace qira::state
