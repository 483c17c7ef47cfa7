// The per-game cheat file: its text read line by line (header, comments,
// records skipped or replaced, CRLF, the byte-order mark, the line, size and
// count limits), the text written, both through the in-memory hosts, and
// the file state that keeps a file that could not be loaded.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MemoryWriteHost.h"
#include "tools/CheatFile.h"
#include "shell/FileStem.h"

namespace {

using namespace qira;
using namespace qira::tools;

const std::wstring kPath = L"C:\\zorv\\save\\Game.cht";

CheatFileLoadResult parse(const std::string& text) {
    return parseCheatText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

const std::string kHeader = "ZORV_CHT_1\n";

TEST(CheatText, HeaderCommentsAndEmptyFiles) {
    struct Case {
        const char* name;
        std::string text;
        const wchar_t* failure;  // null: success with no entries
    };
    const Case cases[] = {
        {"comment and header", "; Zorv per-game cheat file\nZORV_CHT_1\n", nullptr},
        {"older header, no final LF", "QIRA_CHT_1", nullptr},
        {"comments and blank lines anywhere", "\n;a\n\r\nZORV_CHT_1\n;b\n\n", nullptr},
        {"byte-order mark before the header", "\xEF\xBB\xBFZORV_CHT_1\n", L"The cheat file header is invalid."},
        {"byte-order mark before a comment", "\xEF\xBB\xBF; c\nZORV_CHT_1\n", L"The cheat file header is invalid."},
        {"only comments", "; a\n; b\n", L"The cheat file is empty or has no valid header."},
        {"no bytes", "", L"The cheat file is empty or has no valid header."},
        {"lower-case header", "zorv_cht_1\n", L"The cheat file header is invalid."},
        {"blank after the header", "ZORV_CHT_1 \n", L"The cheat file header is invalid."},
        {"two CRs after the header", "ZORV_CHT_1\r\r\n", L"The cheat file header is invalid."},
        {"unknown magic", "ZORV_CHT_2\n", L"The cheat file header is invalid."},
        {"record before the header", "fc0010\t1\t01\t1\tx\nZORV_CHT_1\n", L"The cheat file header is invalid."},
    };
    for (const Case& c : cases) {
        const CheatFileLoadResult result = parse(c.text);
        EXPECT_EQ(result.ok, c.failure == nullptr) << c.name;
        EXPECT_EQ(result.message, c.failure ? c.failure : L"") << c.name;
        EXPECT_TRUE(result.entries.empty()) << c.name;
        EXPECT_EQ(result.status, c.failure ? CheatFileStatus::Refused : CheatFileStatus::Loaded) << c.name;
    }
}

TEST(CheatText, RecordsAreReadSkippedOrReplaced) {
    const CheatFileLoadResult result = parse(
        kHeader +
        "FC0010\t1\t0a\t1\tUpper-case address\n"
        "0xfc0011\t1\t01\t1\tprefix\n"
        "ff0010\t1\t01\t1\toutside work RAM\n"
        "fc0012\t3\t01\t1\twidth 3\n"
        "fc0013\t1\t01\t2\tlocked 2\n"
        "fc0014\t1\t100\t1\ttoo wide for width 1\n"
        "fcffff\t2\t0001\t1\tpast the end\n"
        "fd0000\t1\t01\t1\tfirst byte past work RAM\n"  // not offset 0
        "fbffff\t1\t01\t1\tlast byte before work RAM\n"
        "fc0015\t1\t01\t1\n"  // three TABs
        "fc0016\t1\t01\t1\t\n"   // empty name
        "fc0017\t2\tbeef\t0\tname\twith\ttabs\n"
        "fc0010\t2\t1234\t0\twidth 2 is another cheat\n"
        "fc0010\t1\t0b\t0\treplaced in place\n"
        "fc0018\t1\t02\t1\ttwo CRs\r\r\n"  // only the last CR goes; the other becomes a blank
        "fcfffc\t4\tdeadbeef\t1\tlast\r\n");
    ASSERT_TRUE(result.ok) << std::string(result.message.begin(), result.message.end());
    const std::vector<CheatEntry> expected{
        {0x0010, 1, 0x0B, 0, "replaced in place"},
        {0x0016, 1, 0x01, 1, ""},
        {0x0017, 2, 0xBEEF, 0, "name with tabs"},
        {0x0010, 2, 0x1234, 0, "width 2 is another cheat"},
        {0x0018, 1, 0x02, 1, "two CRs "},
        {0xFFFC, 4, 0xDEADBEEF, 1, "last"},
    };
    EXPECT_EQ(result.entries, expected);
}

TEST(CheatText, CrlfReadsLikeLf) {
    const std::string lf = kHeader + "fc0010\t2\t001f\t1\tLives\n;c\nfc0020\t1\t05\t0\tTime\n";
    std::string crlf;
    for (const char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const CheatFileLoadResult a = parse(lf);
    const CheatFileLoadResult b = parse(crlf);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries, b.entries);
}

TEST(CheatText, LineAndCountLimits) {
    const std::string prefix = "fc0010\t1\t01\t1\t";
    const std::string line8192 = prefix + std::string(8192 - prefix.size(), 'n');
    // A line of 8,192 bytes reads (its name cut to 1,024 bytes); one more byte
    // fails the whole file; the CR of a CRLF line does not count.
    const CheatFileLoadResult longest = parse(kHeader + line8192 + "\r\n");
    ASSERT_TRUE(longest.ok);
    EXPECT_EQ(longest.entries.at(0).name, std::string(1024, 'n'));
    const CheatFileLoadResult tooLong = parse(kHeader + line8192 + "n\n");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.message, L"The cheat file exceeds its safe limits.");

    std::string full = kHeader;
    for (int i = 0; i < 1024; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%06x\t1\t00\t0\t\n", 0xFC0000 + i);
        full += line;
    }
    const CheatFileLoadResult atLimit = parse(full + "; comments still pass\n\n");
    ASSERT_TRUE(atLimit.ok);
    EXPECT_EQ(atLimit.entries.size(), 1024u);
    for (const char* more : {"fcf000\t1\t00\t0\t\n", "fc0000\t1\t01\t0\tsame place\n", "junk\n"}) {
        const CheatFileLoadResult over = parse(full + more);
        EXPECT_FALSE(over.ok) << more;
        EXPECT_TRUE(over.entries.empty());
        EXPECT_EQ(over.message, L"The cheat file exceeds its safe limits.");
    }
}

TEST(CheatText, WrittenTextAndItsFailures) {
    const CheatText text = formatCheatText({{0x0010, 2, 0x1F, 1, "Lives"}, {0x0000, 4, 0, 0, ""}});
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.text, "; Zorv per-game cheat file\nZORV_CHT_1\nfc0010\t2\t001f\t1\tLives\nfc0000\t4\t00000000\t0\t\n");

    const CheatText invalid = formatCheatText({{0x0010, 1, 1, 1, "ok"}, {0x0011, 1, 1, 1, "tab\there"}});
    EXPECT_FALSE(invalid.ok);
    EXPECT_EQ(invalid.message, L"A cheat entry is invalid.");
    EXPECT_TRUE(invalid.text.empty());

    std::vector<CheatEntry> big;
    for (std::uint16_t i = 0; i < 1024; ++i) big.push_back({i, 1, 0, 0, std::string(1024, 'n')});
    const CheatText tooBig = formatCheatText(big);
    EXPECT_FALSE(tooBig.ok);
    EXPECT_EQ(tooBig.message, L"The cheat file exceeds its safe size limit.");
    big.resize(1025, CheatEntry{});
    EXPECT_EQ(formatCheatText(big).message, L"The cheat file request is outside its safe limits.");
}

struct Hosts {
    Hosts() { files.folders.insert(L"C:\\zorv\\save"); }
    test::MemoryMediaHost files;
    test::MemoryWriteHost writer{files};
};

TEST(CheatFile, RoundTripThroughTheHosts) {
    Hosts h;
    const std::vector<CheatEntry> entries{
        {0x0010, 2, 0x1F, 1, "Lives"},
        {0x1234, 1, 0xFF, 0, "\xE7\x94\x9F\xE5\x91\xBD"},  // UTF-8 kept as written
        {0xFFFC, 4, 0xFFFFFFFF, 1, ""},
    };
    const CheatFileWriteResult written = writeCheatFile(h.writer, kPath, entries);
    ASSERT_TRUE(written.ok);
    const CheatFileLoadResult read = readCheatFile(h.files, kPath);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.status, CheatFileStatus::Loaded);
    EXPECT_EQ(read.entries, entries);
    EXPECT_EQ(shell::cheatFilePathFor(L"C:\\zorv\\save", L"Game"), kPath);
}

TEST(CheatFile, ReadingReportsAbsentApartFromRefused) {
    Hosts h;
    const CheatFileLoadResult absent = readCheatFile(h.files, kPath);
    EXPECT_TRUE(absent.ok);
    EXPECT_EQ(absent.status, CheatFileStatus::Absent);

    struct Case {
        const char* name;
        std::wstring path;
        std::function<void(Hosts&)> prepare;
        std::wstring message;
    };
    const std::string padding(kMaxCheatFileBytes - kHeader.size(), ';');
    const Case cases[] = {
        {"relative path", L"save\\Game.cht", {}, L"The cheat file path must be absolute."},
        {"uninspectable", kPath, [](Hosts& x) { x.files.uninspectable.insert(kPath); },
         L"The cheat file could not be inspected."},
        {"folder", kPath, [](Hosts& x) { x.files.folders.insert(kPath); }, L"The cheat path is not a regular file."},
        {"empty file", kPath, [](Hosts& x) { x.files.files[kPath] = {}; },
         L"The cheat file is empty or has no valid header."},
        {"one byte over 256 KiB", kPath,
         [&](Hosts& x) { x.files.files[kPath] = bytesOf(kHeader + padding + ";"); },
         L"The binary file size is outside the accepted range."},
        {"read failure", kPath,
         [](Hosts& x) {
             x.files.files[kPath] = bytesOf(kHeader);
             x.files.readFails = true;
         },
         L"Reading the binary file failed."},
    };
    for (const Case& c : cases) {
        Hosts x;
        if (c.prepare) c.prepare(x);
        const CheatFileLoadResult result = readCheatFile(x.files, c.path);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.status, CheatFileStatus::Refused) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
    // Exactly 256 KiB reads.
    h.files.files[kPath] = bytesOf(kHeader + padding);
    ASSERT_EQ(h.files.files[kPath].size(), kMaxCheatFileBytes);
    EXPECT_TRUE(readCheatFile(h.files, kPath).ok);
}

TEST(CheatFile, WriteFailuresLeaveThePreviousFile) {
    Hosts h;
    const std::string previous = kHeader + "fc0010\t1\t01\t1\told\n";
    h.files.files[kPath] = bytesOf(previous);
    const std::vector<CheatEntry> many(1025, CheatEntry{});
    EXPECT_EQ(writeCheatFile(h.writer, kPath, many).message, L"The cheat file request is outside its safe limits.");
    EXPECT_EQ(writeCheatFile(h.writer, L"Game.cht", {}).message, L"The cheat file request is outside its safe limits.");
    EXPECT_EQ(writeCheatFile(h.writer, kPath, {{0, 1, 0x100, 0, ""}}).message, L"A cheat entry is invalid.");
    h.writer.createFails = true;
    const CheatFileWriteResult failed = writeCheatFile(h.writer, kPath, {{0, 1, 1, 0, "new"}});
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(textOf(h.files.files[kPath]), previous);
    EXPECT_EQ(h.writer.writes, 0);
}

TEST(CheatFileProtection, ARefusedFileIsKeptAndTheUserToldOnce) {
    const std::vector<CheatEntry> list{{0x0010, 1, 2, 1, "added"}};
    // A header from a newer version, and a file an editor saved with a
    // UTF-8 byte-order mark.
    for (const std::string& refused : {std::string("ZORV_CHT_9\nfc0010\t1\t01\t1\tfrom a newer version\n"),
                                      "\xEF\xBB\xBF" + kHeader + "fc0010\t1\t01\t1\tsaved with a mark\n"}) {
        Hosts h;
        h.files.files[kPath] = bytesOf(refused);
        const CheatFileLoadResult load = readCheatFile(h.files, kPath);
        EXPECT_TRUE(load.entries.empty());
        CheatFileState fileState = cheatFileStateAfterLoad(load);
        EXPECT_TRUE(fileState.protectedFile);
        EXPECT_FALSE(maySaveCheatFile(fileState));
        EXPECT_EQ(fileState.reason, L"The cheat file header is invalid.");

        const CheatSaveResult first = saveCheatList(h.writer, fileState, true, true, kPath, list);
        EXPECT_EQ(first.outcome, CheatSaveOutcome::KeptTellNow);
        EXPECT_EQ(first.detail, L"The cheat file header is invalid.");
        EXPECT_EQ(saveCheatList(h.writer, fileState, true, true, kPath, list).outcome, CheatSaveOutcome::KeptTold);
        EXPECT_EQ(textOf(h.files.files[kPath]), refused);
        EXPECT_EQ(h.writer.writes, 0);
    }

    // Cheats off, nothing read: nothing to protect.
    EXPECT_TRUE(maySaveCheatFile(cheatFileStateAfterLoad(CheatFileLoadResult{})));

    // No file at load: saving creates it.
    Hosts fresh;
    CheatFileState open = cheatFileStateAfterLoad(readCheatFile(fresh.files, kPath));
    EXPECT_TRUE(maySaveCheatFile(open));
    EXPECT_EQ(saveCheatList(fresh.writer, open, true, true, kPath, list).outcome, CheatSaveOutcome::Saved);
    EXPECT_EQ(readCheatFile(fresh.files, kPath).entries, list);

    // The setting, the run's enable flag and the path come first.
    for (const auto& [setting, enabled, path] : {std::tuple{false, true, kPath}, std::tuple{true, false, kPath},
                                                std::tuple{true, true, std::wstring()}}) {
        const CheatSaveResult result = saveCheatList(fresh.writer, open, setting, enabled, path, list);
        EXPECT_EQ(result.outcome, CheatSaveOutcome::Failed);
        EXPECT_EQ(result.detail, L"The per-game cheat directory or file is unavailable.");
    }
    fresh.writer.createFails = true;
    const CheatSaveResult failed = saveCheatList(fresh.writer, open, true, true, kPath, list);
    EXPECT_EQ(failed.outcome, CheatSaveOutcome::Failed);
    EXPECT_FALSE(failed.detail.empty());
}

}  // namespace
