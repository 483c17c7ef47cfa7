// The bounded file reader's rules, the path rule and the digest text, over
// the in-memory host that can force each failure.

#include "media/BinaryFile.h"

#include "MemoryMediaHost.h"
#include "Sha256Vectors.h"

#include <gtest/gtest.h>

namespace {

using namespace qira::state;
using qira::test::MemoryMediaHost;

// Every load row puts sixteen bytes of 0x5A here before its own set-up.
const std::wstring kPath = L"C:\\games\\x.bin";

// Absolute per these rows: a drive letter, colon and separator, or two leading separators of
// either kind followed by a name. Drive-relative, single-separator, bare, empty, drive-only, a
// lone pair and three leading separators are not.
TEST(BinaryFile, PathRuleIsWrittenOutByHand) {
    const std::vector<std::pair<std::wstring, bool>> rows = {
        {L"C:\\games\\x.bin", true},   {L"c:/games/x.bin", true},      {L"C:\\", true},
        {L"\\\\server\\share\\x", true}, {L"//server/share/x", true},  {L"\\\\?\\C:\\x.bin", true},
        {L"\\/s", true},               {L"C:x.bin", false},            {L"\\x.bin", false},
        {L"/x.bin", false},            {L"x.bin", false},              {L"", false},
        {L"C:", false},                {L"\\\\", false},               {L"\\\\\\x", false},
        {L"/:\\x", false},
    };
    for (const auto& [path, absolute] : rows) {
        EXPECT_EQ(isAbsolutePath(path), absolute) << std::string(path.begin(), path.end());
    }
}

// Byte 0 (0x1F) gives the first two characters "1f" and byte 31 (0xA0) the last two, so each byte
// is two lower-case digits, high digit first, 64 characters in all.
TEST(BinaryFile, DigestTextIsLowerCaseHighDigitFirst) {
    Sha256Digest digest{};
    digest[0] = 0x1F;
    digest[31] = 0xA0;
    const std::wstring text = digestToHex(digest);
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.substr(0, 2), L"1f");
    EXPECT_EQ(text.substr(62), L"a0");
    EXPECT_EQ(text.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
}

// Checks the test host's own hash against known answers, each input repeated `repeat` times, so
// later rows can trust it as the expected digest.
TEST(BinaryFile, TestHostHashMatchesKnownAnswers) {
    for (const auto& vector : qira::test::kSha256Vectors) {
        std::string input;
        for (std::size_t i = 0; i < vector.repeat; ++i) {
            input += vector.input;
        }
        const auto digest =
            qira::test::referenceSha256(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        EXPECT_EQ(digestToHex(digest), vector.digest);
    }
}

// error is the expected code; 0 means success and an empty message.
struct LoadRow {
    const char* what;
    std::function<void(MemoryMediaHost&)> setUp;
    std::wstring path;
    std::uint64_t minimum, maximum;
    std::uint8_t error;
    const wchar_t* message;
};

// Codes 1 to 10 appear except 7. The first row has both a bad policy (minimum 10 above maximum 9)
// and an empty path, and gets code 1, so the policy is checked first. The file is 16 bytes: a
// minimum of 17 or a maximum of 15 fails, while 16 to 16 loads. A read answering 0 or 17 bytes for
// 16 requested both give code 9.
TEST(BinaryFile, EachFailingStepGivesItsCodeAndReleasesTheFile) {
    auto none = [](MemoryMediaHost&) {};
    const std::vector<LoadRow> rows = {
        {"policy checked before the path", none, L"", 10, 9, 1, L"The binary-load size policy is invalid."},
        {"empty path", none, L"", 0, 9, 2, L"No binary file path was supplied."},
        {"relative path", none, L"x.bin", 0, 99, 3, L"Binary file paths must be anchored to an absolute directory."},
        {"drive-relative path", none, L"C:x.bin", 0, 99, 3,
         L"Binary file paths must be anchored to an absolute directory."},
        {"missing file", none, L"C:\\games\\missing.bin", 0, 99, 4,
         L"The binary file could not be opened for reading."},
        {"size unreadable", [](MemoryMediaHost& h) { h.sizeFails = true; }, kPath, 0, 99, 5,
         L"The binary file size could not be read."},
        {"negative size", [](MemoryMediaHost& h) { h.reportedSize = -1; }, kPath, 0, 99, 5,
         L"The binary file size could not be read."},
        {"one byte under the minimum", none, kPath, 17, 99, 6, L"The binary file size is outside the accepted range."},
        {"one byte over the maximum", none, kPath, 0, 15, 6, L"The binary file size is outside the accepted range."},
        {"read fails", [](MemoryMediaHost& h) { h.readFails = true; }, kPath, 0, 99, 8,
         L"Reading the binary file failed."},
        {"read answers nothing", [](MemoryMediaHost& h) { h.readAnswer = 0; }, kPath, 0, 99, 9,
         L"The binary file became shorter while it was being read."},
        {"read answers too much", [](MemoryMediaHost& h) { h.readAnswer = 17; }, kPath, 0, 99, 9,
         L"The binary file became shorter while it was being read."},
        {"file grew", [](MemoryMediaHost& h) { h.sizeDeltaAfterRead = 1; }, kPath, 0, 99, 9,
         L"The binary file size changed while it was being read."},
        {"hash fails", [](MemoryMediaHost& h) { h.hashFailFrom = 0; }, kPath, 0, 99, 10,
         L"Windows SHA-256 hashing failed."},
        {"exactly the minimum and maximum", none, kPath, 16, 16, 0, L""},
    };
    for (const LoadRow& row : rows) {
        MemoryMediaHost host;
        host.files[kPath] = std::vector<std::uint8_t>(16, 0x5A);
        row.setUp(host);
        const BinaryFileResult result = loadBinaryFile(host, row.path, row.minimum, row.maximum);
        EXPECT_EQ(result.error, row.error) << row.what;
        EXPECT_EQ(result.ok, row.error == 0) << row.what;
        EXPECT_EQ(result.message, row.message) << row.what;
        // Whatever step fails, each open is matched by a close.
        EXPECT_EQ(host.openCount, host.closeCount) << row.what;
        if (row.error != 0) {
            // A failed load hands back neither a path nor bytes.
            EXPECT_TRUE(result.path.empty() && result.bytes.empty()) << row.what;
        } else {
            EXPECT_EQ(result.path, row.path);
            EXPECT_EQ(result.bytes, host.files[kPath]);
            EXPECT_EQ(result.digest, qira::test::referenceSha256(host.files[kPath]));
        }
    }
}

// A file of two pieces plus five bytes is read as requests of a piece, a piece and 5; an empty
// file makes no read request at all.
TEST(BinaryFile, ReadsInPiecesOfOneMebibyteAndEmptyFilesWithoutReading) {
    MemoryMediaHost host;
    std::vector<std::uint8_t> big(kFileReadPiece * 2 + 5);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The multiples of 7, cut to a byte, change from byte to byte, so a piece read twice or
        // out of order would not compare equal.
        big[i] = static_cast<std::uint8_t>(i * 7);
    }
    host.files[kPath] = big;
    host.files[L"C:\\empty"] = {};
    const BinaryFileResult result = loadBinaryFile(host, kPath, 0, big.size());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes, big);
    EXPECT_EQ(host.readRequests, (std::vector<std::uint32_t>{kFileReadPiece, kFileReadPiece, 5}));

    host.readRequests.clear();
    const BinaryFileResult empty = loadBinaryFile(host, L"C:\\empty", 0, 10);
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_TRUE(host.readRequests.empty());
    // The empty file's digest must equal the first known-answer vector's.
    EXPECT_EQ(digestToHex(empty.digest), qira::test::kSha256Vectors[0].digest);
}

}  // namespace
