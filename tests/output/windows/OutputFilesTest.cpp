#include "output/windows/OutputFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "support/WindowsFiles.h"
#include "support/MediaTestData.h"

namespace qira::output {
namespace {

using test::narrow;

TEST(OutputFiles, WindowsErrorTextUsesTheSystemWordingOrTheCode) {
    const std::wstring denied = formatWindowsError(L"Creating the snap directory", ERROR_ACCESS_DENIED);
    ASSERT_EQ(denied.rfind(L"Creating the snap directory failed: ", 0), 0u) << narrow(denied);
    EXPECT_GT(denied.size(), std::wstring(L"Creating the snap directory failed: ").size());
    EXPECT_EQ(formatWindowsError(L"Publishing", 0x2000'7777u), L"Publishing failed (Windows error 536901495).");
}

TEST(OutputFiles, GuardDeletesUnlessClearedAndHandlesCloseOnce) {
    test::ScratchFolder folder;
    const std::wstring kept = folder.join(L"kept");
    const std::wstring dropped = folder.join(L"dropped");
    ASSERT_TRUE(test::writeWholeFile(kept, "k", 1));
    ASSERT_TRUE(test::writeWholeFile(dropped, "d", 1));
    {
        TemporaryFileGuard keep(kept);
        TemporaryFileGuard drop(dropped);
        keep.path.clear();
    }
    EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(dropped.c_str()), INVALID_FILE_ATTRIBUTES);

    HANDLE handle = CreateFileW(kept.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    closeFileHandle(handle);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    closeFileHandle(handle);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
}

TEST(OutputFiles, PublishedScreenshotsNeverReplaceAFile) {
    test::ScratchFolder snap;
    const SYSTEMTIME time = test::fixedTime();
    std::wstring first = snap.join(L".first.tmp");
    std::wstring second = snap.join(L".second.tmp");
    ASSERT_TRUE(test::writeWholeFile(first, "first", 5));
    ASSERT_TRUE(test::writeWholeFile(second, "second", 6));
    TemporaryFileGuard guardFirst(first);
    TemporaryFileGuard guardSecond(second);

    const RecordingResult a = publishScreenshot(guardFirst.path, snap.path(), time);
    ASSERT_TRUE(a.ok) << narrow(a.message);
    EXPECT_EQ(a.path, snap.join(L"Zorv-20240307-090502-041.png"));
    EXPECT_TRUE(guardFirst.path.empty());
    const RecordingResult b = publishScreenshot(guardSecond.path, snap.path(), time);
    ASSERT_TRUE(b.ok) << narrow(b.message);
    EXPECT_EQ(b.path, snap.join(L"Zorv-20240307-090502-041-001.png"));
    const auto firstBytes = test::readWholeFile(a.path);
    EXPECT_EQ(std::string(firstBytes.begin(), firstBytes.end()), "first");

    // A folder that does not exist: the system's text, and the file stays.
    std::wstring third = snap.join(L".third.tmp");
    ASSERT_TRUE(test::writeWholeFile(third, "third", 5));
    const RecordingResult c = publishScreenshot(third, snap.join(L"missing"), time);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.message, formatWindowsError(L"Publishing the completed screenshot", ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(third, snap.join(L".third.tmp"));
}

}  // namespace
}  // namespace qira::output
