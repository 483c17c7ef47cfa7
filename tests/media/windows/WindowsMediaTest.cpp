// The Windows side of game media on real files: CNG hashing, the bounded
// reader's sharing and size rules, the atomic writer's replacement, and the
// BIOS set and cartridge loaders end to end; and, through recording
// stand-ins of the Win32 and CNG calls, what the adapters ask of Windows
// and in which order, where Wine would not notice a mistake.

#include "media/windows/WindowsMedia.h"
#include "media/windows/Win32Calls.h"

#include "Sha256Vectors.h"
#include "ZipBuilder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qira::state;
using qira::test::Bytes;

// A fresh folder under the temporary folder, removed afterwards.
class WindowsMedia : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"zorv-media-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
    }

    std::wstring path(const std::wstring& name) const { return folder_ + L"\\" + name; }

    static void write(const std::wstring& file, const Bytes& bytes) {
        const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(h);
    }

    static Bytes read(const std::wstring& file) {
        const BinaryFileResult result = loadBinaryFile(file, 0, 1u << 24);
        EXPECT_TRUE(result.ok) << std::string(file.begin(), file.end());
        return result.bytes;
    }

    // Names in the folder that contain ".tmp-".
    int temporaries() const {
        int count = 0;
        WIN32_FIND_DATAW found;
        const HANDLE h = FindFirstFileW(path(L"*.tmp-*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                ++count;
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        return count;
    }

    std::wstring folder_;
};

TEST_F(WindowsMedia, Sha256KnownAnswersThroughCng) {
    for (const auto& vector : qira::test::kSha256Vectors) {
        std::string input;
        for (std::size_t i = 0; i < vector.repeat; ++i) {
            input += vector.input;
        }
        const Sha256Result result = sha256(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(digestToHex(result.digest), vector.digest);
    }
}

TEST_F(WindowsMedia, ReaderSizesSharingAndMissingPaths) {
    const Bytes bytes(4096, 0x42);
    write(path(L"a.bin"), bytes);
    CreateDirectoryW(path(L"dir").c_str(), nullptr);
    struct Row {
        const char* what;
        std::wstring file;
        std::uint64_t minimum, maximum;
        std::uint8_t error;
    };
    const std::vector<Row> rows = {
        {"exactly the minimum and maximum", path(L"a.bin"), 4096, 4096, 0},
        {"one byte over the maximum", path(L"a.bin"), 0, 4095, 6},
        {"one byte under the minimum", path(L"a.bin"), 4097, 8192, 6},
        {"missing file", path(L"b.bin"), 0, 99, 4},
        {"missing folder", path(L"none\\a.bin"), 0, 99, 4},
        {"a directory", path(L"dir"), 0, 99, 4},
        {"forward slashes", folder_ + L"/a.bin", 0, 4096, 0},
    };
    for (const Row& row : rows) {
        const BinaryFileResult result = loadBinaryFile(row.file, row.minimum, row.maximum);
        EXPECT_EQ(result.error, row.error) << row.what;
        if (row.error == 0) {
            EXPECT_EQ(result.bytes, bytes);
            EXPECT_EQ(result.digest, sha256(bytes.data(), bytes.size()).digest);
        }
    }
    // Another reader may hold the file; a writer may not.
    const HANDLE reader = CreateFileW(path(L"a.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(loadBinaryFile(path(L"a.bin"), 0, 4096).ok);
    CloseHandle(reader);
    const HANDLE writer = CreateFileW(path(L"a.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const BinaryFileResult shared = loadBinaryFile(path(L"a.bin"), 0, 4096);
    EXPECT_EQ(shared.error, 4);
    EXPECT_EQ(shared.message, L"The binary file could not be opened for reading.");
    CloseHandle(writer);
}

TEST_F(WindowsMedia, WriterReplacesTheTargetWithAnOrdinaryFile) {
    const std::wstring target = path(L"save\\deep\\abc.sav");
    const Bytes first = {1, 2, 3};
    const Bytes second(70000, 0x77);
    ASSERT_TRUE(writeFileAtomically(target, first.data(), first.size()).ok);
    const AtomicWriteResult result = writeFileAtomically(target, second.data(), second.size());
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(read(target), second);
    EXPECT_EQ(temporaries(), 0);
    EXPECT_TRUE(writeFileAtomically(target, nullptr, 0).ok);
    EXPECT_TRUE(read(target).empty());
    EXPECT_EQ(writeFileAtomically(path(L"save\\"), first.data(), first.size()).message,
              L"The destination path is invalid.");
}

TEST_F(WindowsMedia, TargetsThatCannotBeReplacedKeepTheirContent) {
    const Bytes old = {9, 8, 7};
    const Bytes fresh = {1, 2, 3, 4};
    const std::wstring target = path(L"held.sav");
    write(target, old);
    // Open without delete sharing: the move cannot replace it.
    const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const AtomicWriteResult held = writeFileAtomically(target, fresh.data(), fresh.size());
    CloseHandle(holder);
    EXPECT_FALSE(held.ok);
    EXPECT_EQ(held.message.rfind(L"MoveFileExW failed", 0), 0u);
    EXPECT_EQ(read(target), old);
    EXPECT_EQ(temporaries(), 0);

    const std::wstring folderTarget = path(L"folder.sav");
    ASSERT_TRUE(CreateDirectoryW(folderTarget.c_str(), nullptr));
    const AtomicWriteResult onFolder = writeFileAtomically(folderTarget, fresh.data(), fresh.size());
    EXPECT_FALSE(onFolder.ok);
    EXPECT_EQ(onFolder.message.rfind(L"MoveFileExW failed", 0), 0u);
    EXPECT_NE(GetFileAttributesW(folderTarget.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(temporaries(), 0);
}

TEST_F(WindowsMedia, CollisionsDrawNewNamesFromTheRandomSource) {
    // Every draw gives eight copies of a counter; the first three names are taken.
    struct CountingHost : WindowsAtomicWriteHost {
        std::uint8_t next = 0;
        bool randomBytes(std::uint8_t* out, std::uint32_t count) override {
            std::fill(out, out + count, next++);
            return true;
        }
    } host;
    for (std::uint8_t i = 0; i < 3; ++i) {
        const std::uint8_t r[8] = {i, i, i, i, i, i, i, i};
        write(path(temporaryFileName(L"c.sav", r)), {0xEE});
    }
    const Bytes bytes = {5, 6};
    EXPECT_TRUE(writeFileAtomically(host, path(L"c.sav"), bytes.data(), bytes.size()).ok);
    EXPECT_EQ(host.next, 4);
    EXPECT_EQ(read(path(L"c.sav")), bytes);
    EXPECT_EQ(temporaries(), 3);  // the strangers' files stay
}

TEST_F(WindowsMedia, FailureTextAndThreadTime) {
    const std::wstring known = win32FailureText(L"MoveFileExW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(known.rfind(L"MoveFileExW failed: ", 0), 0u);
    EXPECT_GT(known.size(), std::wstring(L"MoveFileExW failed: ").size());
    EXPECT_EQ(win32FailureText(L"WriteFile", 0x2DEADBEE), L"WriteFile failed");

    const CpuTimeSample before = sampleThreadCpuTime();
    ASSERT_TRUE(before.ok);
    const CpuTimeSample after = sampleThreadCpuTime();
    ASSERT_TRUE(after.ok);
    EXPECT_GE(after.value, before.value);
}

TEST_F(WindowsMedia, BiosSetFromRealFolders) {
    const Bytes boot = qira::test::romImage(4096, 0x00FF0000, 0x400, 81);
    const Bytes sound1 = qira::test::romImage(8192, 0, 0, 82);
    const Bytes sound2 = qira::test::romImage(8192, 0, 0, 83);
    const Bytes table = qira::test::romImage(16, 0, 0, 84);
    auto looseSet = [&](const std::wstring& bios, const Bytes& image68k) {
        CreateDirectoryW(bios.c_str(), nullptr);
        write(bios + L"\\internal_68k.bin", image68k);
        write(bios + L"\\internal_6502_1.bin", sound1);
        write(bios + L"\\internal_6502_2.bin", sound2);
        write(bios + L"\\umc6650.bin", table);
    };
    const std::wstring archives = path(L"archives");
    CreateDirectoryW(archives.c_str(), nullptr);
    write(archives + L"\\supracan.zip",
          qira::test::buildZip({qira::test::deflated("internal_68k.bin", qira::test::wordSwapped(boot)),
                                qira::test::stored("internal_6502_1.bin", sound1),
                                qira::test::stored("internal_6502_2.bin", sound2)}));
    write(archives + L"\\umc6650.zip", qira::test::buildZip({qira::test::stored("umc6650.bin", table)}));
    const BiosSet fromArchives = loadBiosSet(archives);
    ASSERT_TRUE(fromArchives.loaded()) << std::string(fromArchives.message.begin(), fromArchives.message.end());
    EXPECT_EQ(fromArchives.byteOrder, 2);
    EXPECT_EQ(fromArchives.image68k, boot);

    const std::wstring loose = path(L"loose");
    looseSet(loose, boot);
    const BiosSet fromLoose = loadBiosSet(loose);
    ASSERT_TRUE(fromLoose.loaded());
    EXPECT_EQ(fromLoose.byteOrder, 1);
    EXPECT_EQ(fromLoose.imageDigest68k, fromArchives.imageDigest68k);
    EXPECT_NE(fromLoose.fileDigest68k, fromArchives.fileDigest68k);

    struct Row {
        const char* what;
        std::function<void(const std::wstring&)> setUp;
        std::uint8_t error, item, fileError, zipError;
        std::wstring message;
    };
    const std::vector<Row> rows = {
        {"broken supracan.zip beside valid loose files",
         [&](const std::wstring& bios) {
             looseSet(bios, boot);
             write(bios + L"\\supracan.zip", Bytes(64, 0));
         },
         6, 1, 0, 1, L"supracan.zip: The file is not a valid bounded ZIP archive."},
        {"folder named supracan.zip",
         [&](const std::wstring& bios) {
             looseSet(bios, boot);
             CreateDirectoryW((bios + L"\\supracan.zip").c_str(), nullptr);
         },
         3, 0, 0, 0, L"supracan.zip must be a regular ZIP file."},
        {"missing bios folder", [](const std::wstring&) {}, 3, 1, 4, 0,
         L"supracan.zip or internal_68k.bin: The binary file could not be opened for reading."},
        {"short internal_6502_2.bin",
         [&](const std::wstring& bios) {
             looseSet(bios, boot);
             write(bios + L"\\internal_6502_2.bin", Bytes(8191, 0));
         },
         3, 3, 6, 0, L"supracan.zip or internal_6502_2.bin: The binary file size is outside the accepted range."},
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::wstring bios = path(L"case" + std::to_wstring(n++));
        row.setUp(bios);
        const BiosSet set = loadBiosSet(bios);
        EXPECT_FALSE(set.ok) << row.what;
        EXPECT_EQ(set.error, row.error) << row.what;
        EXPECT_EQ(set.item, row.item) << row.what;
        EXPECT_EQ(set.fileError, row.fileError) << row.what;
        EXPECT_EQ(set.zipError, row.zipError) << row.what;
        EXPECT_EQ(set.message, row.message) << row.what;
    }
}

TEST_F(WindowsMedia, CartridgeFormsShareOneGameId) {
    const Bytes image = qira::test::compressibleRom(0x10000, 91, 0x1F);
    write(path(L"Game.BIN"), image);
    write(path(L"swapped.bin"), qira::test::wordSwapped(image));
    write(path(L"game.zip"), qira::test::buildZip({qira::test::deflated("game.bin", image)}));
    const CartridgeImage raw = loadRawCartridge(path(L"Game.BIN"));
    const CartridgeImage swapped = loadRawCartridge(path(L"swapped.bin"));
    const CartridgeImage zipped = loadZipCartridge(path(L"game.zip"));
    ASSERT_TRUE(raw.loaded() && swapped.loaded() && zipped.loaded());
    const Sha256Digest expected = sha256(image.data(), image.size()).digest;
    EXPECT_EQ(raw.gameId, expected);
    EXPECT_EQ(swapped.gameId, expected);
    EXPECT_EQ(zipped.gameId, expected);
    EXPECT_EQ(swapped.byteOrder, 2);
    EXPECT_EQ(zipped.partNames, std::vector<std::string>{"game.bin"});
}

// ---- Contracts with the system, through recording stand-ins ------------------

constexpr NTSTATUS kRefused = static_cast<NTSTATUS>(0xC0000001L);  // STATUS_UNSUCCESSFUL

// CNG calls that log what is asked, pass it on to the system, and refuse
// one chosen call instead (without making it, so nothing leaks). They also
// note whether the hash object's buffer was still allocated when the hash
// living in it was destroyed.
struct RecordingHashCalls : CngHashCalls {
    std::vector<std::string> log;
    std::string refuse;
    ULONG reportedLength = 0;  // 0: the system's
    bool objectAllocated = false;
    bool destroyedInsideItsObject = false;

    bool refused(const char* name) {
        log.push_back(name);
        return refuse == name;
    }
    NTSTATUS openSha256Provider(BCRYPT_ALG_HANDLE* algorithm) override {
        return refused("open") ? kRefused : CngHashCalls::openSha256Provider(algorithm);
    }
    NTSTATUS getObjectLength(BCRYPT_ALG_HANDLE algorithm, DWORD* length, ULONG* written) override {
        if (refused("length")) return kRefused;
        const NTSTATUS status = CngHashCalls::getObjectLength(algorithm, length, written);
        if (reportedLength != 0) *written = reportedLength;
        return status;
    }
    PUCHAR allocateHashObject(ULONG length) override {
        if (refused("allocate")) return nullptr;
        objectAllocated = true;
        return CngHashCalls::allocateHashObject(length);
    }
    void freeHashObject(PUCHAR object) override {
        log.push_back("free");
        objectAllocated = false;
        CngHashCalls::freeHashObject(object);
    }
    NTSTATUS createHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object, ULONG length) override {
        return refused("create") ? kRefused : CngHashCalls::createHash(algorithm, hash, object, length);
    }
    NTSTATUS hashData(BCRYPT_HASH_HANDLE hash, PUCHAR data, ULONG length) override {
        return refused("hash") ? kRefused : CngHashCalls::hashData(hash, data, length);
    }
    NTSTATUS finishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG length) override {
        return refused("finish") ? kRefused : CngHashCalls::finishHash(hash, output, length);
    }
    NTSTATUS destroyHash(BCRYPT_HASH_HANDLE hash) override {
        log.push_back("destroy");
        destroyedInsideItsObject = objectAllocated;
        return CngHashCalls::destroyHash(hash);
    }
    NTSTATUS closeAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm) override {
        log.push_back("close");
        return CngHashCalls::closeAlgorithmProvider(algorithm);
    }
};

// The hash is destroyed while its object buffer is still allocated, then the
// buffer is freed, then the provider closed, on every path; each refusal
// gives its code and message and releases exactly what was taken.
TEST(WindowsContracts, Sha256ReleasesTheHashBeforeItsObjectOnEveryPath) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* refuse;
        ULONG reportedLength;
        std::uint8_t error;
        const wchar_t* message;
        Log log;
    };
    const Case cases[] = {
        {"", 0, 0, L"", {"open", "length", "allocate", "create", "hash", "finish", "destroy", "free", "close"}},
        {"open", 0, 1, L"Windows SHA-256 initialization failed.", {"open"}},
        {"length", 0, 1, L"Windows SHA-256 object sizing failed.", {"open", "length", "close"}},
        {"", 2, 1, L"Windows SHA-256 object sizing failed.", {"open", "length", "close"}},
        {"allocate", 0, 2, L"Memory allocation failed while creating SHA-256 state.",
         {"open", "length", "allocate", "close"}},
        {"create", 0, 1, L"Windows SHA-256 hash creation failed.", {"open", "length", "allocate", "create", "free", "close"}},
        {"hash", 0, 3, L"Windows SHA-256 hashing failed.",
         {"open", "length", "allocate", "create", "hash", "destroy", "free", "close"}},
        {"finish", 0, 4, L"Windows SHA-256 finalization failed.",
         {"open", "length", "allocate", "create", "hash", "finish", "destroy", "free", "close"}},
    };
    const std::string abc = "abc";
    for (const Case& c : cases) {
        RecordingHashCalls calls;
        calls.refuse = c.refuse;
        calls.reportedLength = c.reportedLength;
        const Sha256Result result = sha256(calls, reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
        const std::string name = std::string(c.refuse) + (c.reportedLength != 0 ? "short length" : "");
        EXPECT_EQ(result.error, c.error) << name;
        EXPECT_EQ(result.ok, c.error == 0) << name;
        EXPECT_EQ(result.message, c.message) << name;
        EXPECT_EQ(calls.log, c.log) << name;
        EXPECT_FALSE(calls.objectAllocated) << name;
        if (std::find(c.log.begin(), c.log.end(), "destroy") != c.log.end()) {
            EXPECT_TRUE(calls.destroyedInsideItsObject) << name;
        }
        if (c.error == 0) {
            EXPECT_EQ(digestToHex(result.digest), L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        }
    }
}

// Win32 file calls that log what is asked (with the flags and the basic
// information given) and pass it on to the system.
struct RecordingFileCalls : Win32FileCalls {
    struct Call {
        std::string name;
        std::wstring path;
        DWORD access = 0, share = 0, disposition = 0, flags = 0;
        FILE_BASIC_INFO info{};
    };
    std::vector<Call> log;

    HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
        log.push_back({"CreateFileW", path, access, share, disposition, flags, {}});
        return Win32FileCalls::createFile(path, access, share, disposition, flags);
    }
    BOOL readFile(HANDLE file, void* buffer, DWORD count, DWORD* read) override {
        log.push_back({"ReadFile", L"", 0, 0, 0, count, {}});
        return Win32FileCalls::readFile(file, buffer, count, read);
    }
    BOOL writeFile(HANDLE file, const void* data, DWORD count, DWORD* written) override {
        log.push_back({"WriteFile", L"", 0, 0, 0, count, {}});
        return Win32FileCalls::writeFile(file, data, count, written);
    }
    BOOL flushFileBuffers(HANDLE file) override {
        log.push_back({"FlushFileBuffers", L"", 0, 0, 0, 0, {}});
        return Win32FileCalls::flushFileBuffers(file);
    }
    BOOL setFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) override {
        log.push_back({"SetFileInformationByHandle", L"", 0, 0, 0, 0, *info});
        return Win32FileCalls::setFileBasicInfo(file, info);
    }
    BOOL closeHandle(HANDLE file) override {
        log.push_back({"CloseHandle", L"", 0, 0, 0, 0, {}});
        return Win32FileCalls::closeHandle(file);
    }
    BOOL moveFileEx(const wchar_t* from, const wchar_t* to, DWORD flags) override {
        log.push_back({"MoveFileExW", std::wstring(from) + L" -> " + to, 0, 0, 0, flags, {}});
        return Win32FileCalls::moveFileEx(from, to, flags);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : log) out.push_back(c.name);
        return out;
    }
};

// The temporary file is created new, unshared and marked temporary; it is
// written, flushed, made an ordinary file (all four times left as they are),
// closed and moved over the target, writing through. Wine keeps no
// temporary-file attribute, so only the calls can show this.
TEST_F(WindowsMedia, WriterCreatesATemporaryFileAndPublishesAnOrdinaryOne) {
    RecordingFileCalls calls;
    WindowsAtomicWriteHost host(calls);
    const std::wstring target = path(L"game.sav");
    const Bytes bytes(3000, 0x5A);
    ASSERT_TRUE(writeFileAtomically(host, target, bytes.data(), bytes.size()).ok);
    EXPECT_EQ(read(target), bytes);
    const std::vector<std::string> expected = {"CreateFileW", "WriteFile", "FlushFileBuffers",
                                               "SetFileInformationByHandle", "CloseHandle", "MoveFileExW"};
    ASSERT_EQ(calls.names(), expected);
    const RecordingFileCalls::Call& create = calls.log[0];
    EXPECT_EQ(create.path.rfind(target + L".tmp-", 0), 0u);
    EXPECT_EQ(create.access, static_cast<DWORD>(GENERIC_WRITE));
    EXPECT_EQ(create.share, 0u);
    EXPECT_EQ(create.disposition, static_cast<DWORD>(CREATE_NEW));
    EXPECT_EQ(create.flags, static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY));
    EXPECT_EQ(calls.log[1].flags, 3000u);
    const FILE_BASIC_INFO& info = calls.log[3].info;
    EXPECT_EQ(info.FileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(info.CreationTime.QuadPart, 0);
    EXPECT_EQ(info.LastAccessTime.QuadPart, 0);
    EXPECT_EQ(info.LastWriteTime.QuadPart, 0);
    EXPECT_EQ(info.ChangeTime.QuadPart, 0);
    EXPECT_EQ(calls.log[5].path, create.path + L" -> " + target);
    EXPECT_EQ(calls.log[5].flags, static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

// The reader opens for reading only, lets other readers in but no writer,
// hints a sequential scan, reads in pieces of at most 1 MiB and closes.
TEST_F(WindowsMedia, ReaderOpensSharedForReadingAndReadsInPieces) {
    const Bytes bytes(kFileReadPiece + 100, 0x33);
    write(path(L"big.bin"), bytes);
    RecordingFileCalls calls;
    WindowsMediaFileHost host(calls);
    const BinaryFileResult result = loadBinaryFile(host, path(L"big.bin"), 0, 1u << 24);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes, bytes);
    const std::vector<std::string> expected = {"CreateFileW", "ReadFile", "ReadFile", "CloseHandle"};
    ASSERT_EQ(calls.names(), expected);
    const RecordingFileCalls::Call& open = calls.log[0];
    EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ));
    EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ));
    EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(open.flags, static_cast<DWORD>(FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(calls.log[1].flags, kFileReadPiece);
    EXPECT_EQ(calls.log[2].flags, 100u);
}

}  // namespace
