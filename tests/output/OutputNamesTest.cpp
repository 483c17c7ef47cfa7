#include "output/OutputNames.h"
#include "output/Publishing.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

namespace qira::output {
namespace {

const LocalTime kTime{2024, 3, 7, 9, 5, 2, 41};

TEST(OutputPath, LengthAndEmbeddedNul) {
    EXPECT_FALSE(isValidOutputPath(L""));
    EXPECT_TRUE(isValidOutputPath(L"C"));
    EXPECT_TRUE(isValidOutputPath(std::wstring(31'999, L'a')));
    EXPECT_FALSE(isValidOutputPath(std::wstring(32'000, L'a')));
    EXPECT_FALSE(isValidOutputPath(std::wstring(L"C:\\snap\0x.png", 14)));
}

TEST(OutputPath, AbsoluteFolders) {
    for (const wchar_t* good : {L"C:\\Zorv", L"z:/games", L"C:\\", L"\\\\server\\share", L"//server/share", L"\\\\"}) {
        EXPECT_TRUE(isAbsoluteOutputFolder(good)) << std::string(good, good + std::wcslen(good));
    }
    for (const wchar_t* bad : {L"", L"Zorv", L"C:", L"C:Zorv", L"1:\\Zorv", L"\\Zorv", L"/Zorv", L".\\Zorv"}) {
        EXPECT_FALSE(isAbsoluteOutputFolder(bad)) << std::string(bad, bad + std::wcslen(bad));
    }
    EXPECT_FALSE(isAbsoluteOutputFolder(L"C:\\" + std::wstring(32'000, L'a')));
}

TEST(OutputPath, RecordingIdentity) {
    const std::wstring good(L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(isRecordingIdentity(good));
    EXPECT_FALSE(isRecordingIdentity(good.substr(0, 63)));
    EXPECT_FALSE(isRecordingIdentity(good + L"0"));
    std::wstring upper = good;
    upper[10] = L'A';
    EXPECT_FALSE(isRecordingIdentity(upper));
    std::wstring other = good;
    other[63] = L'g';
    EXPECT_FALSE(isRecordingIdentity(other));
}

TEST(OutputNames, TimeStampedNamesAndSuffixes) {
    EXPECT_EQ(screenshotFileName(kTime, 0), L"Zorv-20240307-090502-041.png");
    EXPECT_EQ(screenshotFileName(kTime, 1), L"Zorv-20240307-090502-041-001.png");
    EXPECT_EQ(screenshotFileName(kTime, 999), L"Zorv-20240307-090502-041-999.png");
    const std::wstring prefix = L"0123456789abcdef";  // cut to 12 characters
    EXPECT_EQ(formatRecordingFileName(prefix, kTime, 0, L".mp4"), L"Zorv-0123456789ab-20240307-090502-041.mp4");
    EXPECT_EQ(formatRecordingFileName(prefix, kTime, 12, L".avi"), L"Zorv-0123456789ab-20240307-090502-041-012.avi");
    const LocalTime late{65535, 12, 31, 23, 59, 59, 999};
    EXPECT_EQ(screenshotFileName(late, 0), L"Zorv-655351231-235959-999.png");
}

TEST(OutputNames, GuidAndTemporaryNames) {
    const std::uint8_t tail[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const std::wstring hex = formatGuidHex(0x0A1B2C3Du, 0x00F1, 0xBEEF, tail);
    EXPECT_EQ(hex, L"0A1B2C3D00F1BEEF0123456789ABCDEF");
    EXPECT_EQ(screenshotTemporaryName(hex), L".Zorv-png-0A1B2C3D00F1BEEF0123456789ABCDEF.tmp");
    EXPECT_EQ(recordingTemporaryName(hex, L".avi"), L".Zorv-0A1B2C3D00F1BEEF0123456789ABCDEF.tmp.avi");
}

TEST(OutputNames, ErrorTextForms) {
    EXPECT_EQ(formatHresultError(L"Encoding the PNG screenshot", 0x88982F80u),
              L"Encoding the PNG screenshot failed (0x88982F80).");
    EXPECT_EQ(formatHresultError(L"Step", 0x5u), L"Step failed (0x00000005).");
    EXPECT_EQ(formatWindowsErrorCode(L"Publishing the completed recording", 5),
              L"Publishing the completed recording failed (Windows error 5).");
    EXPECT_EQ(formatWindowsErrorCode(L"Step", 4294967295u), L"Step failed (Windows error 4294967295).");
}

// A folder of taken names for the publishing loop.
struct FakeFolder {
    std::set<std::wstring> taken;
    std::uint32_t failWith = 0;
    int moves = 0;

    MoveAttempt move(const std::wstring& path) {
        ++moves;
        if (failWith != 0) {
            return {MoveAttempt::kFailed, failWith};
        }
        if (!taken.insert(path).second) {
            return {MoveAttempt::kNameTaken, 0};
        }
        return {MoveAttempt::kMoved, 0};
    }
};

constexpr PublishTexts kTexts{L"invalid path", L"no unique name"};

RecordingResult publish(FakeFolder& folder, std::wstring& temporary, const std::wstring& where = L"C:\\snap") {
    return publishUnderUniqueName(
        temporary, where, [](unsigned n) { return screenshotFileName(kTime, n); },
        [&](const std::wstring& path) { return folder.move(path); },
        [](std::uint32_t error) { return formatWindowsErrorCode(L"Publishing", error); }, kTexts);
}

TEST(PublishUnderUniqueName, TakesTheNextFreeSuffixAndClearsTheTemporaryPath) {
    FakeFolder folder;
    std::wstring temporary = L"C:\\snap\\.tmp";
    RecordingResult first = publish(folder, temporary);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.path, L"C:\\snap\\Zorv-20240307-090502-041.png");
    EXPECT_TRUE(temporary.empty());
    temporary = L"C:\\snap\\.tmp2";
    RecordingResult second = publish(folder, temporary, L"C:\\snap\\");
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.path, L"C:\\snap\\Zorv-20240307-090502-041-001.png");
    EXPECT_TRUE(second.message.empty());
}

TEST(PublishUnderUniqueName, FailuresKeepTheTemporaryPath) {
    FakeFolder full;
    for (unsigned n = 0; n <= 999; ++n) {
        full.taken.insert(L"C:\\snap\\" + screenshotFileName(kTime, n));
    }
    std::wstring temporary = L"C:\\snap\\.tmp";
    RecordingResult r = publish(full, temporary);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.message, L"no unique name");
    EXPECT_EQ(full.moves, 1000);
    EXPECT_EQ(temporary, L"C:\\snap\\.tmp");

    FakeFolder denied;
    denied.failWith = 5;
    r = publish(denied, temporary);
    EXPECT_EQ(r.message, L"Publishing failed (Windows error 5).");
    EXPECT_EQ(denied.moves, 1);

    FakeFolder unused;
    r = publish(unused, temporary, L"C:\\" + std::wstring(31'990, L'a'));
    EXPECT_EQ(r.message, L"invalid path");
    EXPECT_EQ(unused.moves, 0);
    EXPECT_EQ(temporary, L"C:\\snap\\.tmp");
}

}  // namespace
}  // namespace qira::output
