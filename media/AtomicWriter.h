#pragma once
// The atomic file writer: the bytes go into a new, uniquely named temporary
// file beside the target, are flushed, and the temporary file is moved over
// the target in one step. A reader sees the whole old file or the whole new
// one; a failed write leaves the old file and no temporary file behind.

#include <cstdint>
#include <string>

namespace qira::state {

struct AtomicWriteResult {
    bool ok = false;
    std::wstring message;
};

// The platform services the writer uses. Windows supplies BCryptGenRandom,
// CreateFileW, WriteFile, FlushFileBuffers, MoveFileExW and FormatMessageW;
// tests supply their own to force every path.
class AtomicWriteHost {
public:
    struct CreateResult {
        bool ok = false;
        bool exists = false;  // the name is taken (ERROR_FILE_EXISTS)
        std::uintptr_t file = 0;
        std::uint32_t error = 0;
    };
    struct WriteResult {
        bool ok = false;
        std::uint32_t written = 0;
        std::uint32_t error = 0;
    };
    struct Outcome {
        bool ok = false;
        std::uint32_t error = 0;
    };

    virtual ~AtomicWriteHost() = default;
    virtual bool randomBytes(std::uint8_t* out, std::uint32_t count) = 0;
    // The process's current directory; throws when it cannot be read.
    virtual std::wstring currentDirectory() = 0;
    // Creates the folder and every missing folder above it; true when the
    // folder exists afterwards.
    virtual bool createDirectories(const std::wstring& folder) = 0;
    // A new file (never an existing one), written only by this handle, with
    // the temporary-file attribute while it is written.
    virtual CreateResult createNew(const std::wstring& path) = 0;
    virtual WriteResult writeFile(std::uintptr_t file, const std::uint8_t* data, std::uint32_t count) = 0;
    virtual Outcome flushFile(std::uintptr_t file) = 0;
    // Makes the file an ordinary one (drops the temporary-file attribute).
    virtual Outcome makeOrdinary(std::uintptr_t file) = 0;
    virtual void closeFile(std::uintptr_t file) = 0;
    // Moves over an existing target, writing through.
    virtual Outcome replaceFile(const std::wstring& from, const std::wstring& to) = 0;
    virtual void deleteFile(const std::wstring& path) = 0;
    // The function's name, " failed", and ": " with the system text of the
    // code when there is one.
    virtual std::wstring failureText(const wchar_t* function, std::uint32_t error) = 0;
};

// Attempts at a unique temporary name before giving up.
constexpr int kTemporaryNameAttempts = 8;

AtomicWriteResult writeFileAtomically(AtomicWriteHost& host, const std::wstring& target, const std::uint8_t* data,
                                      std::uint64_t size);

// The target's file name, ".tmp-", and the 16 lower-case hexadecimal digits
// of the 8 random bytes.
std::wstring temporaryFileName(const std::wstring& fileName, const std::uint8_t (&random)[8]);

}  // namespace qira::state
