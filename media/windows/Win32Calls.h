#pragma once
// The Win32 file calls and the CNG hash calls of the media adapters, each
// behind one small seam: the adapters make every call through it, the
// system's own objects pass them straight on, and the tests put recording
// stand-ins in their place to check what is asked for and in which order,
// including what Wine ignores (it keeps no temporary-file attribute and uses
// no hash object buffer).

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>

#include "media/BinaryFile.h"

namespace qira::state {

class Win32FileCalls {
public:
    virtual ~Win32FileCalls() = default;
    virtual HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    virtual BOOL getFileSizeEx(HANDLE file, LARGE_INTEGER* size);
    virtual BOOL readFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
    virtual BOOL writeFile(HANDLE file, const void* data, DWORD count, DWORD* written);
    virtual BOOL flushFileBuffers(HANDLE file);
    virtual BOOL setFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info);
    virtual BOOL closeHandle(HANDLE file);
    virtual BOOL moveFileEx(const wchar_t* from, const wchar_t* to, DWORD flags);
    virtual BOOL deleteFile(const wchar_t* path);
    virtual DWORD getFileAttributes(const wchar_t* path);
    virtual BOOL createDirectory(const wchar_t* path);
    virtual DWORD lastError();
};

// The calls as the system makes them.
Win32FileCalls& systemFileCalls();

class CngHashCalls {
public:
    virtual ~CngHashCalls() = default;
    virtual NTSTATUS openSha256Provider(BCRYPT_ALG_HANDLE* algorithm);
    virtual NTSTATUS getObjectLength(BCRYPT_ALG_HANDLE algorithm, DWORD* length, ULONG* written);
    // The hash object's buffer, zero-filled; null when memory runs out.
    virtual PUCHAR allocateHashObject(ULONG length);
    virtual void freeHashObject(PUCHAR object);
    virtual NTSTATUS createHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object, ULONG length);
    virtual NTSTATUS hashData(BCRYPT_HASH_HANDLE hash, PUCHAR data, ULONG length);
    virtual NTSTATUS finishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG length);
    virtual NTSTATUS destroyHash(BCRYPT_HASH_HANDLE hash);
    virtual NTSTATUS closeAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm);
};

CngHashCalls& systemHashCalls();

// SHA-256 through CNG. The hash, its object buffer and the provider are
// released on every path, in that order: the hash object must outlive the
// hash that lives in it.
Sha256Result sha256(CngHashCalls& calls, const std::uint8_t* data, std::uint64_t size);

}  // namespace qira::state
