#pragma once
// The bounded file reader and the SHA-256 game identity. Every file the
// program reads goes through loadBinaryFile: an absolute path, an inclusive
// minimum and maximum size, one exact-size buffer, and the SHA-256 of the
// bytes. The reading itself goes through a MediaFileHost, so that the rules
// here run unchanged on Windows and against the test hosts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qira::state {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of a normalised cartridge image; names the save files.
using GameId = Sha256Digest;

struct Sha256Result {
    Sha256Digest digest{};
    bool ok = false;
    // 1 provider, property or hash-object set-up; 2 memory; 3 hashing;
    // 4 finalisation.
    std::uint8_t error = 0;
    std::wstring message;
};

struct BinaryFileResult {
    std::wstring path;
    std::vector<std::uint8_t> bytes;
    Sha256Digest digest{};
    bool ok = false;
    std::uint8_t error = 0;
    std::wstring message;
};

// loadBinaryFile codes.
enum BinaryFileError : std::uint8_t {
    kFileOk = 0,
    kFilePolicyInvalid = 1,
    kFilePathEmpty = 2,
    kFilePathNotAbsolute = 3,
    kFileOpenFailed = 4,
    kFileSizeUnreadable = 5,
    kFileSizeOutOfRange = 6,
    kFileNoMemory = 7,
    kFileReadFailed = 8,
    kFileChanged = 9,
    kFileHashFailed = 10,
};

// What a path names, as far as the BIOS loader needs to know.
enum class PathKind : std::uint8_t { Absent, File, Directory, Unreadable };

// A processor-time sample of the calling thread, in units of 100 ns.
struct CpuTimeSample {
    std::uint64_t value = 0;
    bool ok = false;
};

// The platform services used to read and inspect media files. Windows
// supplies CreateFileW, ReadFile, GetFileAttributesW, BCrypt and
// GetThreadTimes; tests supply their own to force every path.
class MediaFileHost {
public:
    struct OpenResult {
        bool ok = false;
        std::uintptr_t file = 0;
    };
    struct SizeResult {
        bool ok = false;
        std::int64_t size = 0;
    };
    struct ReadResult {
        bool ok = false;
        std::uint32_t count = 0;
    };

    virtual ~MediaFileHost() = default;
    // Opens an existing file for reading, admitting no concurrent writer.
    virtual OpenResult openForReading(const std::wstring& path) = 0;
    virtual SizeResult fileSize(std::uintptr_t file) = 0;
    virtual ReadResult readFile(std::uintptr_t file, std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual void closeFile(std::uintptr_t file) = 0;
    virtual PathKind probePath(const std::wstring& path) = 0;
    virtual Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) = 0;
    virtual CpuTimeSample sampleThreadCpuTime() = 0;
};

// Largest request of one read call, and of one piece fed to the hash.
constexpr std::uint32_t kFileReadPiece = 1u << 20;

BinaryFileResult loadBinaryFile(MediaFileHost& host, const std::wstring& path, std::uint64_t minimumSize,
                                std::uint64_t maximumSize);

// 64 lower-case hexadecimal digits, high digit of each byte first.
std::wstring digestToHex(const Sha256Digest& digest);

// A drive letter with its colon and a root directory (C:\games\x.bin), or a
// network root of at least three characters opened by two separators
// (\\server\share\x.bin, and so \\?\ paths). Written out by hand so that it
// reads the same on every toolchain.
bool isAbsolutePath(const std::wstring& path);

bool isPathSeparator(wchar_t c);

// The last element of a path (after the last "\" or "/").
std::wstring fileNameOf(const std::wstring& path);

// folder + "\" + name, without doubling a separator the folder ends with.
std::wstring joinPath(const std::wstring& folder, const std::wstring& name);

// ASCII text as a wide string.
std::wstring widen(const std::string& text);

}  // namespace qira::state
