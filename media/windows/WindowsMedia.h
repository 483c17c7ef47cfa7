#pragma once
// The Windows side of game media: files through CreateFileW and ReadFile,
// SHA-256 and random bytes through CNG, the atomic writer through
// CreateFileW, FlushFileBuffers and MoveFileExW, and the processor time of
// the calling thread through GetThreadTimes. The free functions are the ones
// the rest of the program calls.

#include "media/AtomicWriter.h"
#include "media/BinaryFile.h"
#include "media/BiosSet.h"
#include "media/Cartridge.h"

#include <cstdint>
#include <string>

namespace qira::state {

class Win32FileCalls;

class WindowsMediaFileHost : public MediaFileHost {
public:
    WindowsMediaFileHost();
    explicit WindowsMediaFileHost(Win32FileCalls& calls) : calls_(calls) {}
    OpenResult openForReading(const std::wstring& path) override;
    SizeResult fileSize(std::uintptr_t file) override;
    ReadResult readFile(std::uintptr_t file, std::uint8_t* buffer, std::uint32_t count) override;
    void closeFile(std::uintptr_t file) override;
    PathKind probePath(const std::wstring& path) override;
    Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) override;
    CpuTimeSample sampleThreadCpuTime() override;

private:
    Win32FileCalls& calls_;
};

class WindowsAtomicWriteHost : public AtomicWriteHost {
public:
    WindowsAtomicWriteHost();
    explicit WindowsAtomicWriteHost(Win32FileCalls& calls) : calls_(calls) {}
    bool randomBytes(std::uint8_t* out, std::uint32_t count) override;
    std::wstring currentDirectory() override;
    bool createDirectories(const std::wstring& folder) override;
    CreateResult createNew(const std::wstring& path) override;
    WriteResult writeFile(std::uintptr_t file, const std::uint8_t* data, std::uint32_t count) override;
    Outcome flushFile(std::uintptr_t file) override;
    Outcome makeOrdinary(std::uintptr_t file) override;
    void closeFile(std::uintptr_t file) override;
    Outcome replaceFile(const std::wstring& from, const std::wstring& to) override;
    void deleteFile(const std::wstring& path) override;
    std::wstring failureText(const wchar_t* function, std::uint32_t error) override;

private:
    Win32FileCalls& calls_;
};

BinaryFileResult loadBinaryFile(const std::wstring& path, std::uint64_t minimumSize, std::uint64_t maximumSize);
Sha256Result sha256(const std::uint8_t* data, std::uint64_t size);
AtomicWriteResult writeFileAtomically(const std::wstring& target, const std::uint8_t* data, std::uint64_t size);
std::wstring win32FailureText(const wchar_t* function, std::uint32_t error);
CpuTimeSample sampleThreadCpuTime();
bool probeBiosArchive(const std::wstring& path, MediaFailure& failure);
BiosSet loadBiosSet(const std::wstring& biosFolder);
CartridgeImage loadRawCartridge(const std::wstring& path);
CartridgeImage loadZipCartridge(const std::wstring& path);

}  // namespace qira::state
