#pragma once
// The runtime-state file: a 96-byte header that names the game and seals
// the file with a SHA-256 digest, then the runtime-state payload. Slot files
// live in the "save" folder beside the executable, named by the game
// identity and the slot; the legacy name without a slot is only ever read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/AtomicWriter.h"
#include "media/BinaryFile.h"
#include "media/state/RuntimeStatePayload.h"

namespace qira::state {

inline constexpr std::size_t kRuntimeStateHeaderBytes = 96;
inline constexpr std::uint64_t kMaxRuntimeStatePayloadBytes = 16'777'216;
inline constexpr std::uint64_t kMinRuntimeStateFileBytes = kRuntimeStateHeaderBytes + 1;
inline constexpr std::uint64_t kMaxRuntimeStateFileBytes = kRuntimeStateHeaderBytes + kMaxRuntimeStatePayloadBytes;
inline constexpr std::uint8_t kRuntimeStateSlots = 10;

// Header layout (little-endian).
inline constexpr std::array<std::uint8_t, 8> kRuntimeStateMagic{'Q', 'I', 'R', 'A', 'R', 'T', 'S', 0};
inline constexpr std::size_t kHeaderVersionOffset = 8;
inline constexpr std::size_t kHeaderSizeOffset = 10;
inline constexpr std::size_t kHeaderFlagsOffset = 12;
inline constexpr std::size_t kHeaderGameIdOffset = 16;
inline constexpr std::size_t kHeaderDigestOffset = 48;
inline constexpr std::size_t kHeaderPayloadLengthOffset = 80;
inline constexpr std::size_t kHeaderReservedOffset = 88;
inline constexpr std::uint16_t kRuntimeStateFileVersion = 1;

// The status of a path, a write or a file check.
enum RuntimeStateStatus : std::uint8_t {
    kStateFileOk = 0,
    kStateFileBadPath = 1,
    kStateFilePayloadSize = 2,
    kStateFileNoMemory = 3,
    kStateFileHashFailed = 4,
    kStateFileSizeOutOfRange = 5,
    kStateFileBadMagic = 6,
    kStateFileBadVersion = 7,
    kStateFileBadHeaderSize = 8,
    kStateFileBadFlags = 9,
    kStateFileOtherGame = 10,
    kStateFileDigestMismatch = 11,
    kStateFileReadFailed = 12,
    kStateFileWriteFailed = 13,
    kStateFileBadSlot = 14,
};

// A path or a failure (also the result of cartridgeSavePath).
struct SavePathResult {
    std::wstring path;
    std::uint8_t status = 0;
    std::wstring message;
};

// The outcome of one background write of a runtime-state file.
struct RuntimeStateSaveResult {
    std::wstring path;  // the file written; empty on failure
    std::uint8_t status = 0;
    std::wstring message;
};

// The checks shared by the save paths, each answering an empty text when it
// passes: the executable directory is not empty, has no zero character and
// is absolute; it exists as a directory (asked of the host); and a path
// built under it is not empty, has no zero character and is absolute.
std::wstring directoryShapeError(const std::wstring& directory);
std::wstring directoryExistenceError(MediaFileHost& host, const std::wstring& directory);
bool isUsablePath(const std::wstring& path);
// directory\save\name, or status 1 with `invalidText` when that path is not
// usable.
SavePathResult savePathIn(const std::wstring& directory, const std::wstring& name, const wchar_t* invalidText);

SavePathResult runtimeStatePath(MediaFileHost& host, const std::wstring& directory, const GameId& identity,
                                std::uint8_t slot, bool legacy);

// The file image of a payload: header, digest and payload (status 2, 3 or 4
// with the writer's messages on failure).
RuntimeStateBytes buildRuntimeStateFile(MediaFileHost& hasher, const GameId& identity,
                                        const std::vector<std::uint8_t>& payload);

// Checks a file image read from disk against the running game and answers
// its payload (the file's bytes, moved in, with the header removed).
RuntimeStateBytes checkRuntimeStateFile(MediaFileHost& hasher, std::vector<std::uint8_t> file,
                                        const GameId& runningGame);

// Reads a runtime-state file and checks it (checkRuntimeStateFile).
RuntimeStateBytes readRuntimeStateFile(MediaFileHost& host, const std::wstring& path, const GameId& runningGame);

// One request of the save-state writer: path, image, digest, atomic write.
RuntimeStateSaveResult writeRuntimeStateFile(MediaFileHost& host, AtomicWriteHost& writer,
                                             const std::wstring& directory, const GameId& identity,
                                             const std::vector<std::uint8_t>& payload, std::uint8_t slot);

}  // namespace qira::state
