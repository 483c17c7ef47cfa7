// The atomic writer's steps over a host that keeps its files in memory and
// can fail any step.

#include "media/AtomicWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace qira::state;

class FakeWriteHost : public AtomicWriteHost {
public:
    // A stored file: its bytes, and whether it is still marked temporary (set by createNew,
    // cleared by makeOrdinary).
    struct File {
        std::vector<std::uint8_t> bytes;
        bool temporary = false;
    };
    std::map<std::wstring, File> files;
    // Folders that exist from the start; createDirectories adds to this set, so a test can see
    // which folder the writer asked for.
    std::set<std::wstring> folders = {L"C:\\", L"D:\\cwd"};
    std::vector<std::uint8_t> random;  // drawn in order; all zero when it runs out
    // Counts every byte handed out, including the zeros given once the list runs out.
    std::size_t randomDrawn = 0;
    bool randomFails = false;
    bool foldersFail = false;
    std::uint32_t createError = 0;  // another error than a name collision
    bool writeFails = false;
    // When set, this count is reported instead of the real one, and only the smaller of the two is
    // stored: an answer of 2 for five bytes stores two bytes and reports 2.
    std::optional<std::uint32_t> writeAnswer;
    bool flushFails = false;
    bool ordinaryFails = false;
    bool moveFails = false;
    int creates = 0;
    // Rises in createNew and falls in closeFile; zero after a call means no handle was left open.
    int openHandles = 0;

    bool randomBytes(std::uint8_t* out, std::uint32_t count) override {
        if (randomFails) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            out[i] = randomDrawn < random.size() ? random[randomDrawn] : 0;
            ++randomDrawn;
        }
        return true;
    }
    std::wstring currentDirectory() override { return L"D:\\cwd"; }
    bool createDirectories(const std::wstring& folder) override {
        if (foldersFail) {
            return false;
        }
        folders.insert(folder);
        return true;
    }
    // The forced error comes before the collision check. An existing path answers a collision
    // (second field true) with code 80 and no handle. Otherwise the file is made, marked temporary
    // and given the next handle number, starting at 1.
    CreateResult createNew(const std::wstring& path) override {
        ++creates;
        if (createError != 0) {
            return {false, false, 0, createError};
        }
        if (files.count(path) != 0) {
            return {false, true, 0, 80};
        }
        files[path].temporary = true;
        handles_[next_] = path;
        ++openHandles;
        return {true, false, next_++, 0};
    }
    // Appends to the file behind the handle; handles_.at throws for a handle that was never made
    // or is already closed.
    WriteResult writeFile(std::uintptr_t file, const std::uint8_t* data, std::uint32_t count) override {
        if (writeFails) {
            return {false, 0, 112};
        }
        const std::uint32_t n = writeAnswer.value_or(count);
        auto& bytes = files[handles_.at(file)].bytes;
        bytes.insert(bytes.end(), data, data + std::min(n, count));
        return {true, n, 0};
    }
    Outcome flushFile(std::uintptr_t) override { return {!flushFails, flushFails ? 5u : 0u}; }
    Outcome makeOrdinary(std::uintptr_t file) override {
        if (ordinaryFails) {
            return {false, 5};
        }
        files[handles_.at(file)].temporary = false;
        return {true, 0};
    }
    void closeFile(std::uintptr_t file) override {
        handles_.erase(file);
        --openHandles;
    }
    // Copies the source over the destination and erases the source; when forced to fail, both
    // files stay as they were.
    Outcome replaceFile(const std::wstring& from, const std::wstring& to) override {
        if (moveFails) {
            return {false, 32};
        }
        files[to] = files.at(from);
        files.erase(from);
        return {true, 0};
    }
    void deleteFile(const std::wstring& path) override { files.erase(path); }
    // Gives "name failed: code N", the shape the failure rows below expect word for word.
    std::wstring failureText(const wchar_t* function, std::uint32_t error) override {
        return std::wstring(function) + L" failed: code " + std::to_wstring(error);
    }

private:
    // Open handles to their paths; numbers come from next_, which only grows, so a closed handle's
    // number is never reused.
    std::map<std::uintptr_t, std::wstring> handles_;
    std::uintptr_t next_ = 1;
};

const std::vector<std::uint8_t> kNew = {1, 2, 3, 4, 5};
const std::wstring kTarget = L"C:\\save\\abc.sav";

// True only when the target is the sole file and holds these bytes, so a temporary file left
// behind makes it false.
bool onlyTarget(const FakeWriteHost& host, const std::vector<std::uint8_t>& bytes) {
    return host.files.size() == 1 && host.files.count(kTarget) == 1 && host.files.at(kTarget).bytes == bytes;
}

// Eight random bytes become sixteen lower-case hex digits, high digit first, after ".tmp-"; the
// missing folder C:\save is made on the way.
TEST(AtomicWriter, ReplacesTheTargetWithAnOrdinaryFileAndLeavesNoTemporary) {
    FakeWriteHost host;
    host.files[kTarget].bytes = {9, 9};
    host.random = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const AtomicWriteResult result = writeFileAtomically(host, kTarget, kNew.data(), kNew.size());
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(onlyTarget(host, kNew));
    EXPECT_FALSE(host.files[kTarget].temporary);
    EXPECT_EQ(host.folders.count(L"C:\\save"), 1u);
    EXPECT_EQ(host.openHandles, 0);
    const std::uint8_t random[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(temporaryFileName(L"abc.sav", random), L"abc.sav.tmp-0123456789abcdef");
}

// Random is empty here, so every name's digits are zeros. The move is forced to fail, so each
// write stops after the create, whose path the spy records. The rows show a forward-slash folder
// kept and joined with a backslash, a bare name put under the current directory, and "E:" kept
// with no separator added.
TEST(AtomicWriter, FolderOfTheTemporaryFile) {
    const std::vector<std::pair<std::wstring, std::wstring>> rows = {
        {L"C:\\save\\abc.sav", L"C:\\save\\abc.sav.tmp-0000000000000000"},
        {L"C:/save/abc.sav", L"C:/save\\abc.sav.tmp-0000000000000000"},
        {L"C:\\abc.sav", L"C:\\abc.sav.tmp-0000000000000000"},
        {L"abc.sav", L"D:\\cwd\\abc.sav.tmp-0000000000000000"},
        {L"E:abc.sav", L"E:abc.sav.tmp-0000000000000000"},
    };
    for (const auto& [target, temporary] : rows) {
        std::wstring created;
        struct Spy : FakeWriteHost {
            std::wstring* seen;
            CreateResult createNew(const std::wstring& path) override {
                *seen = path;
                return FakeWriteHost::createNew(path);
            }
        } spy;
        spy.seen = &created;
        spy.moveFails = true;
        writeFileAtomically(spy, target, kNew.data(), kNew.size());
        EXPECT_EQ(created, temporary);
    }
}

// creates is the expected number of createNew calls: 0 for failures found before any file is made.
struct FailRow {
    const char* what;
    std::function<void(FakeWriteHost&)> setUp;
    std::wstring target;
    std::wstring message;
    int creates;
};

// Every row starts with the target holding {9, 9} and must end with that file alone and untouched,
// no temporary left and no handle open, whichever step failed.
TEST(AtomicWriter, EveryFailureKeepsTheOldFileAndRemovesTheTemporary) {
    auto none = [](FakeWriteHost&) {};
    const std::vector<FailRow> rows = {
        {"empty target", none, L"", L"The destination path is invalid.", 0},
        {"target ends in a separator", none, L"C:\\save\\", L"The destination path is invalid.", 0},
        {"folder cannot be made", [](FakeWriteHost& h) { h.foldersFail = true; }, kTarget,
         L"The destination directory could not be created.", 0},
        {"no random bytes", [](FakeWriteHost& h) { h.randomFails = true; }, kTarget,
         L"Secure temporary-name generation failed.", 0},
        {"create refused", [](FakeWriteHost& h) { h.createError = 5; }, kTarget, L"CreateFileW failed: code 5", 1},
        {"write fails", [](FakeWriteHost& h) { h.writeFails = true; }, kTarget, L"WriteFile failed: code 112", 1},
        {"short write", [](FakeWriteHost& h) { h.writeAnswer = 2; }, kTarget,
         L"WriteFile failed: fewer bytes were written than requested.", 1},
        {"flush fails", [](FakeWriteHost& h) { h.flushFails = true; }, kTarget, L"FlushFileBuffers failed: code 5", 1},
        {"attribute cannot be cleared", [](FakeWriteHost& h) { h.ordinaryFails = true; }, kTarget,
         L"SetFileInformationByHandle failed: code 5", 1},
        {"move fails", [](FakeWriteHost& h) { h.moveFails = true; }, kTarget, L"MoveFileExW failed: code 32", 1},
    };
    for (const FailRow& row : rows) {
        FakeWriteHost host;
        host.files[kTarget].bytes = {9, 9};
        row.setUp(host);
        const AtomicWriteResult result = writeFileAtomically(host, row.target, kNew.data(), kNew.size());
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_EQ(result.message, row.message) << row.what;
        EXPECT_TRUE(onlyTarget(host, {9, 9})) << row.what;
        EXPECT_EQ(host.creates, row.creates) << row.what;
        EXPECT_EQ(host.openHandles, 0) << row.what;
    }
}

TEST(AtomicWriter, NameCollisionsDrawNewDigitsUpToEightTimes) {
    // Seven taken names, then a free one.
    FakeWriteHost host;
    // Draw i gives eight bytes all equal to i, so name i has digits all made from i; names 0 to 6
    // are taken below.
    for (std::uint8_t i = 0; i < 8; ++i) {
        for (int b = 0; b < 8; ++b) {
            host.random.push_back(i);
        }
    }
    for (std::uint8_t i = 0; i < 7; ++i) {
        const std::uint8_t r[8] = {i, i, i, i, i, i, i, i};
        host.files[L"C:\\save\\" + temporaryFileName(L"abc.sav", r)].bytes = {7};
    }
    // Seven collisions and then a free name: eight creates. The target did not exist in this host,
    // so the files are the seven pre-existing ones plus the target.
    EXPECT_TRUE(writeFileAtomically(host, kTarget, kNew.data(), kNew.size()).ok);
    EXPECT_EQ(host.creates, 8);
    EXPECT_EQ(host.files.size(), 8u);  // the seven strangers' files and the target
    EXPECT_EQ(host.files[kTarget].bytes, kNew);

    // Eight taken names: give up without touching anything.
    FakeWriteHost full;
    // Random is empty, so every draw gives the same all-zero name, which is taken; after eight
    // tries the writer gives up and the existing file is left alone.
    full.files[L"C:\\save\\abc.sav.tmp-0000000000000000"].bytes = {7};
    const AtomicWriteResult result = writeFileAtomically(full, kTarget, kNew.data(), kNew.size());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, L"A unique temporary file could not be created.");
    EXPECT_EQ(full.creates, 8);
    EXPECT_EQ(full.files.size(), 1u);
}

// A null pointer with a count of zero is accepted and leaves the target empty.
TEST(AtomicWriter, ZeroBytesWriteAnEmptyFile) {
    FakeWriteHost host;
    host.files[kTarget].bytes = {9, 9};
    EXPECT_TRUE(writeFileAtomically(host, kTarget, nullptr, 0).ok);
    EXPECT_TRUE(onlyTarget(host, {}));
}

}  // namespace
