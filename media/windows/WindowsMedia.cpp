#include "media/windows/WindowsMedia.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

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

// Releases the CNG objects of one hash on every path.
struct HashObjects {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~HashObjects() {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

std::uint64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

MediaFileHost::OpenResult WindowsMediaFileHost::openForReading(const std::wstring& path) {
    // Readers may share the file; no writer may open it while it is read.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    return {true, asFile(handle)};
}

MediaFileHost::SizeResult WindowsMediaFileHost::fileSize(std::uintptr_t file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(asHandle(file), &size)) {
        return {};
    }
    return {true, size.QuadPart};
}

MediaFileHost::ReadResult WindowsMediaFileHost::readFile(std::uintptr_t file, std::uint8_t* buffer,
                                                         std::uint32_t count) {
    DWORD got = 0;
    if (!ReadFile(asHandle(file), buffer, count, &got, nullptr)) {
        return {};
    }
    return {true, got};
}

void WindowsMediaFileHost::closeFile(std::uintptr_t file) {
    CloseHandle(asHandle(file));
}

PathKind WindowsMediaFileHost::probePath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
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

Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) {
    HashObjects objects;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&objects.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        objects.algorithm = nullptr;
        return hashFailure(1, L"Windows SHA-256 initialization failed.");
    }
    DWORD objectLength = 0;
    ULONG written = 0;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(objects.algorithm, BCRYPT_OBJECT_LENGTH,
                                          reinterpret_cast<PUCHAR>(&objectLength), sizeof objectLength, &written,
                                          0)) ||
        written != sizeof objectLength) {
        return hashFailure(1, L"Windows SHA-256 object sizing failed.");
    }
    std::vector<std::uint8_t> object;
    try {
        object.assign(objectLength, 0);
    } catch (const std::bad_alloc&) {
        return hashFailure(2, L"Memory allocation failed while creating SHA-256 state.");
    } catch (const std::length_error&) {
        return hashFailure(2, L"SHA-256 state cannot fit in memory.");
    }
    if (!BCRYPT_SUCCESS(BCryptCreateHash(objects.algorithm, &objects.hash, object.empty() ? nullptr : object.data(),
                                         objectLength, nullptr, 0, 0))) {
        objects.hash = nullptr;
        return hashFailure(1, L"Windows SHA-256 hash creation failed.");
    }
    std::uint64_t done = 0;
    while (done < size) {
        const ULONG piece = static_cast<ULONG>(std::min<std::uint64_t>(size - done, kFileReadPiece));
        if (!BCRYPT_SUCCESS(BCryptHashData(objects.hash, const_cast<PUCHAR>(data + done), piece, 0))) {
            return hashFailure(3, L"Windows SHA-256 hashing failed.");
        }
        done += piece;
    }
    Sha256Result result;
    if (!BCRYPT_SUCCESS(BCryptFinishHash(objects.hash, result.digest.data(),
                                         static_cast<ULONG>(result.digest.size()), 0))) {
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
    const DWORD attributes = GetFileAttributesW(path.c_str());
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
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        return true;
    }
    const DWORD now = GetFileAttributesW(path.c_str());
    return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

AtomicWriteHost::CreateResult WindowsAtomicWriteHost::createNew(const std::wstring& path) {
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    CreateResult result;
    if (handle == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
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
    if (!WriteFile(asHandle(file), data, count, &written, nullptr)) {
        return {false, 0, GetLastError()};
    }
    return {true, written, 0};
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::flushFile(std::uintptr_t file) {
    if (!FlushFileBuffers(asHandle(file))) {
        return {false, GetLastError()};
    }
    return {true, 0};
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::makeOrdinary(std::uintptr_t file) {
    // Zero times leave the file's times as they are.
    FILE_BASIC_INFO info{};
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(asHandle(file), FileBasicInfo, &info, sizeof info)) {
        return {false, GetLastError()};
    }
    return {true, 0};
}

void WindowsAtomicWriteHost::closeFile(std::uintptr_t file) {
    CloseHandle(asHandle(file));
}

AtomicWriteHost::Outcome WindowsAtomicWriteHost::replaceFile(const std::wstring& from, const std::wstring& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {false, GetLastError()};
    }
    return {true, 0};
}

void WindowsAtomicWriteHost::deleteFile(const std::wstring& path) {
    DeleteFileW(path.c_str());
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
