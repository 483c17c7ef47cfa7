#include "media/windows/WindowsMedia.h"

#include "media/windows/Win32Calls.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace qira::state {

namespace {

HANDLE asHandle(std::uintptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

std::uintptr_t asFile(HANDLE handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

Sha256Result hashFailure(std::uint8_t error, const wchar_t* message) {
    Sha256Result result;
    result.error = error;
    result.message = message;
    return result;
}

// The CNG objects of one hash, released on every path: the hash, then its
// object buffer (which the hash lives in until it is destroyed), then the
// provider.
struct HashObjects {
    CngHashCalls& calls;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    PUCHAR object = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    explicit HashObjects(CngHashCalls& c) : calls(c) {}
    HashObjects(const HashObjects&) = delete;
    HashObjects& operator=(const HashObjects&) = delete;
    ~HashObjects() {
        if (hash != nullptr) {
            calls.destroyHash(hash);
        }
        if (object != nullptr) {
            calls.freeHashObject(object);
        }
        if (algorithm != nullptr) {
            calls.closeAlgorithmProvider(algorithm);
        }
    }
};

std::uint64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// ---- The system's calls ---------------------------------------------------

HANDLE Win32FileCalls::createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
BOOL Win32FileCalls::getFileSizeEx(HANDLE file, LARGE_INTEGER* size) { return GetFileSizeEx(file, size); }
BOOL Win32FileCalls::readFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
    return ReadFile(file, buffer, count, read, nullptr);
}
BOOL Win32FileCalls::writeFile(HANDLE file, const void* data, DWORD count, DWORD* written) {
    return WriteFile(file, data, count, written, nullptr);
}
BOOL Win32FileCalls::flushFileBuffers(HANDLE file) { return FlushFileBuffers(file); }
BOOL Win32FileCalls::setFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
    return SetFileInformationByHandle(file, FileBasicInfo, info, sizeof *info);
}
BOOL Win32FileCalls::closeHandle(HANDLE file) { return CloseHandle(file); }
BOOL Win32FileCalls::moveFileEx(const wchar_t* from, const wchar_t* to, DWORD flags) {
    return MoveFileExW(from, to, flags);
}
BOOL Win32FileCalls::deleteFile(const wchar_t* path) { return DeleteFileW(path); }
DWORD Win32FileCalls::getFileAttributes(const wchar_t* path) { return GetFileAttributesW(path); }
BOOL Win32FileCalls::createDirectory(const wchar_t* path) { return CreateDirectoryW(path, nullptr); }
DWORD Win32FileCalls::lastError() { return GetLastError(); }

Win32FileCalls& systemFileCalls() {
    static Win32FileCalls calls;
    return calls;
}

NTSTATUS CngHashCalls::openSha256Provider(BCRYPT_ALG_HANDLE* algorithm) {
    return BCryptOpenAlgorithmProvider(algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
}
NTSTATUS CngHashCalls::getObjectLength(BCRYPT_ALG_HANDLE algorithm, DWORD* length, ULONG* written) {
    return BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(length), sizeof *length,
                             written, 0);
}
PUCHAR CngHashCalls::allocateHashObject(ULONG length) { return new (std::nothrow) UCHAR[length](); }
void CngHashCalls::freeHashObject(PUCHAR object) { delete[] object; }
NTSTATUS CngHashCalls::createHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object,
                                  ULONG length) {
    return BCryptCreateHash(algorithm, hash, object, length, nullptr, 0, 0);
}
NTSTATUS CngHashCalls::hashData(BCRYPT_HASH_HANDLE hash, PUCHAR data, ULONG length) {
    return BCryptHashData(hash, data, length, 0);
}
NTSTATUS CngHashCalls::finishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG length) {
    return BCryptFinishHash(hash, output, length, 0);
}
NTSTATUS CngHashCalls::destroyHash(BCRYPT_HASH_HANDLE hash) { return BCryptDestroyHash(hash); }
NTSTATUS CngHashCalls::closeAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm) {
    return BCryptCloseAlgorithmProvider(algorithm, 0);
}

CngHashCalls& systemHashCalls() {
    static CngHashCalls calls;
    return calls;
}

// ---- The reader's host ------------------------------------------------------

WindowsMediaFileHost::WindowsMediaFileHost() : calls_(systemFileCalls()) {}

MediaFileHost::OpenResult WindowsMediaFileHost::openForReading(const std::wstring& path) {
    // Readers may share the file; no writer may open it while it is read.
    const HANDLE handle = calls_.createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    return {true, asFile(handle)};
}

MediaFileHost::SizeResult WindowsMediaFileHost::fileSize(std::uintptr_t file) {
    LARGE_INTEGER size{};
    if (!calls_.getFileSizeEx(asHandle(file), &size)) {
        return {};
    }
    return {true, size.QuadPart};
}

MediaFileHost::ReadResult WindowsMediaFileHost::readFile(std::uintptr_t file, std::uint8_t* buffer,
                                                         std::uint32_t count) {
    DWORD got = 0;
    if (!calls_.readFile(asHandle(file), buffer, count, &got)) {
        return {};
    }
    return {true, got};
}

void WindowsMediaFileHost::closeFile(std::uintptr_t file) {
    calls_.closeHandle(asHandle(file));
}

PathKind WindowsMediaFileHost::probePath(const std::wstring& path) {
    const DWORD attributes = calls_.getFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = calls_.lastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Absent
                                                                                : PathKind::Unreadable;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::File;
}

Sha256Result WindowsMediaFileHost::sha256(const std::uint8_t* data, std::uint64_t size) {
    return qira::state::sha256(data, size);
}

CpuTimeSample WindowsMediaFileHost::sampleThreadCpuTime() {
    return qira::state::sampleThreadCpuTime();
}

Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) { return sha256(systemHashCalls(), data, size); }

Sha256Result sha256(CngHashCalls& calls, const std::uint8_t* data, std::uint64_t size) {
    HashObjects objects(calls);
    if (!BCRYPT_SUCCESS(calls.openSha256Provider(&objects.algorithm))) {
        objects.algorithm = nullptr;
        return hashFailure(1, L"Windows SHA-256 initialization failed.");
    }
    DWORD objectLength = 0;
    ULONG written = 0;
    if (!BCRYPT_SUCCESS(calls.getObjectLength(objects.algorithm, &objectLength, &written)) ||
        written != sizeof objectLength) {
        return hashFailure(1, L"Windows SHA-256 object sizing failed.");
    }
    // A 32-bit length always fits a buffer here, so of the two memory
    // failures only running out of memory can happen.
    if (objectLength != 0) {
        objects.object = calls.allocateHashObject(objectLength);
        if (objects.object == nullptr) {
            return hashFailure(2, L"Memory allocation failed while creating SHA-256 state.");
        }
    }
    if (!BCRYPT_SUCCESS(calls.createHash(objects.algorithm, &objects.hash, objects.object, objectLength))) {
        objects.hash = nullptr;
        return hashFailure(1, L"Windows SHA-256 hash creation failed.");
    }
    std::uint64_t done = 0;
    while (done < size) {
        const ULONG piece = static_cast<ULONG>(std::min<std::uint64_t>(size - done, kFileReadPiece));
        if (!BCRYPT_SUCCESS(calls.hashData(objects.hash, const_cast<PUCHAR>(data + done), piece))) {
            return hashFailure(3, L"Windows SHA-256 hashing failed.");
        }
        done += piece;
    }
    Sha256Result result;
    if (!BCRYPT_SUCCESS(calls.finishHash(objects.hash, result.digest.data(), static_cast<ULONG>(result.digest.size())))) {
        return hashFailure(4, L"Windows SHA-256 finalization failed.");
    }
    result.ok = true;
    return result;
}

CpuTimeSample sampleThreadCpuTime() {
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) {
        return {};
    }
    const std::uint64_t kernelTime = fileTimeValue(kernel);
    const std::uint64_t userTime = fileTimeValue(user);
    if (kernelTime > std::numeric_limits<std::uint64_t>::max() - userTime) {
        return {};
    }
    return {kernelTime + userTime, true};
}

std::wstring win32FailureText(const wchar_t* function, std::uint32_t error) {
    std::wstring text = function;
    text += L" failed";
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0,
        reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length != 0 && buffer != nullptr) {
        text += L": ";
        text.append(buffer, length);
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    return text;
}

WindowsAtomicWriteHost::WindowsAtomicWriteHost() : calls_(systemFileCalls()) {}

bool WindowsAtomicWriteHost::randomBytes(std::uint8_t* out, std::uint32_t count) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, count, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::wstring WindowsAtomicWriteHost::currentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) {
        throw std::runtime_error("The current directory could not be read.");
    }
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    if (length == 0 || length >= needed) {
        throw std::runtime_error("The current directory could not be read.");
    }
    folder.resize(length);
    return folder;
}

bool WindowsAtomicWriteHost::createDirectories(const std::wstring& folder) {
    std::wstring path = folder;
    while (path.size() > 1 && isPathSeparator(path.back()) && path[path.size() - 2] != L':') {
        path.pop_back();
    }
    const DWORD attributes = calls_.getFileAttributes(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    const std::size_t at = path.find_last_of(L"\\/");
    if (at != std::wstring::npos && at > 0) {
        std::wstring parent = path.substr(0, at);
        if (parent.size() == 2 && parent[1] == L':') {
            parent += L'\\';
        }
        if (parent != path && !createDirectories(parent)) {
            return false;
        }
    }
    if (calls_.createDirectory(path.c_str())) {
        return true;
    }
    const DWORD now = calls_.getFileAttributes(path.c_str());
    return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

AtomicWriteHost::CreateResult WindowsAtomicWriteHost::createNew(const std::wstring& path) {
    const HANDLE handle = calls_.createFile(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY);
    CreateResult result;
    if (handle == INVALID_HANDLE_VALUE) {
        result.error = calls_.lastError();
        result.exists = result.error == ERROR_FILE_EXISTS;
        return result;
    }
    result.ok = true;
    result.file = asFile(handle);
    return result;
}

AtomicWriteHost::WriteResult WindowsAtomicWriteHost::writeFile(std::uintptr_t file, const std::uint8_t* data,
                                                               std::uint32_t count) {
    DWORD written = 0;
    if (!calls_.writeFile(asHandle(file), data, count, &written)) {
        return {false, 0, calls_.lastError()};
    }
    return {true, written, 0};
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::flushFile(std::uintptr_t file) {
    if (!calls_.flushFileBuffers(asHandle(file))) {
        return {false, calls_.lastError()};
    }
    return {true, 0};
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::makeOrdinary(std::uintptr_t file) {
    // Zero times leave the file's times as they are.
    FILE_BASIC_INFO info{};
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!calls_.setFileBasicInfo(asHandle(file), &info)) {
        return {false, calls_.lastError()};
    }
    return {true, 0};
}

void WindowsAtomicWriteHost::closeFile(std::uintptr_t file) {
    calls_.closeHandle(asHandle(file));
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::replaceFile(const std::wstring& from, const std::wstring& to) {
    if (!calls_.moveFileEx(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {false, calls_.lastError()};
    }
    return {true, 0};
}

void WindowsAtomicWriteHost::deleteFile(const std::wstring& path) {
    calls_.deleteFile(path.c_str());
}

std::wstring WindowsAtomicWriteHost::failureText(const wchar_t* function, std::uint32_t error) {
    return win32FailureText(function, error);
}

BinaryFileResult loadBinaryFile(const std::wstring& path, std::uint64_t minimumSize, std::uint64_t maximumSize) {
    WindowsMediaFileHost host;
    return loadBinaryFile(host, path, minimumSize, maximumSize);
}

AtomicWriteResult writeFileAtomically(const std::wstring& target, const std::uint8_t* data, std::uint64_t size) {
    WindowsAtomicWriteHost host;
    return writeFileAtomically(host, target, data, size);
}

bool probeBiosArchive(const std::wstring& path, MediaFailure& failure) {
    WindowsMediaFileHost host;
    return probeBiosArchive(host, path, failure);
}

BiosSet loadBiosSet(const std::wstring& biosFolder) {
    WindowsMediaFileHost host;
    return loadBiosSet(host, biosFolder);
}

CartridgeImage loadRawCartridge(const std::wstring& path) {
    WindowsMediaFileHost host;
    return loadRawCartridge(host, path);
}

CartridgeImage loadZipCartridge(const std::wstring& path) {
    WindowsMediaFileHost host;
    return loadZipCartridge(host, path);
}

}  // namespace qira::state
