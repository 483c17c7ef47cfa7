#include "tools/windows/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/CaptureFrame.h"
#include "output/OutputNames.h"
#include "output/windows/OutputFiles.h"
#include "support/MediaTestData.h"
#include "support/WindowsFiles.h"

namespace qira::tools {
namespace {

using output::CaptureAperture;
using test::fixedTime;
using test::narrow;

std::uint32_t readBe32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The rows of the picture as 32-bit BGRA bytes, as a decoder should give them back.
std::vector<std::uint8_t> bgraBytes(const std::uint32_t* pixels, std::uint32_t firstRow, std::uint32_t width,
                                    std::uint32_t bottom) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = firstRow; y < bottom; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * output::kFrameWidth + x];
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                                       static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)});
        }
    }
    return bytes;
}

// Only published names, no temporary file.
void expectOnlyPublished(const std::wstring& snap, std::size_t count) {
    const auto names = test::listFolder(snap);
    EXPECT_EQ(names.size(), count);
    for (const std::wstring& name : names) {
        EXPECT_EQ(name.rfind(L"Zorv-", 0), 0u) << narrow(name);
    }
}

TEST(Screenshot, EveryDisplayModeWithAndWithoutFourThree) {
    test::ScratchFolder exe;
    const auto frame = test::testFrame(3);
    const CaptureAperture apertures[] = {{0, 0, 320, 240}, {0, 0, 256, 240}, {0, 8, 320, 232}, {0, 8, 256, 232}};
    WORD milliseconds = 100;
    for (const CaptureAperture& aperture : apertures) {
        for (const bool fourThree : {false, true}) {
            const SYSTEMTIME time = fixedTime(milliseconds++);
            const ScreenshotResult result =
                saveScreenshot(frame.data(), frame.size(), aperture, fourThree, exe.path(), time);
            ASSERT_TRUE(result.framePrepared);
            ASSERT_TRUE(result.saved.ok) << narrow(result.saved.message);
            EXPECT_EQ(result.saved.path,
                      exe.join(L"snap\\" + output::screenshotFileName(output::toLocalTime(time), 0)));

            const std::string name = "shot-" + std::to_string(aperture.right) + "x" +
                                     std::to_string(aperture.bottom - aperture.top) + (fourThree ? "-4x3" : "") +
                                     ".png";
            std::vector<std::uint8_t> expected;
            std::uint32_t width = aperture.right;
            std::uint32_t height = aperture.bottom - aperture.top;
            if (fourThree) {
                std::vector<std::uint32_t> composed(output::kFramePixels);
                ASSERT_TRUE(output::composeCaptureFrame(frame.data(), frame.size(), aperture, true, composed.data()));
                expected = bgraBytes(composed.data(), 0, 320, 240);
                width = 320;
                height = 240;
            } else {
                expected = bgraBytes(frame.data(), aperture.top, aperture.right, aperture.bottom);
            }
            const auto png = test::readWholeFile(result.saved.path);
            ASSERT_GT(png.size(), 33u);
            EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
            EXPECT_EQ(readBe32(png, 16), width);
            EXPECT_EQ(readBe32(png, 20), height);
            EXPECT_EQ(png[25], 6u);  // colour type: RGB with alpha

            EXPECT_TRUE(test::keepForMediaCheck(
                result.saved.path, name, "png " + name + " " + std::to_string(width) + " " + std::to_string(height),
                {{".bgra", expected}}));
        }
    }
    expectOnlyPublished(exe.join(L"snap"), 8);
}

TEST(Screenshot, SameMillisecondAndEveryNameTaken) {
    test::ScratchFolder exe;
    const auto frame = test::testFrame(0);
    const auto other = test::testFrame(5);
    const CaptureAperture full{0, 0, 320, 240};
    const ScreenshotResult first = saveScreenshot(frame.data(), frame.size(), full, false, exe.path(), fixedTime());
    ASSERT_TRUE(first.saved.ok) << narrow(first.saved.message);
    const auto firstBytes = test::readWholeFile(first.saved.path);
    const ScreenshotResult second = saveScreenshot(other.data(), other.size(), full, false, exe.path(), fixedTime());
    ASSERT_TRUE(second.saved.ok) << narrow(second.saved.message);
    EXPECT_EQ(second.saved.path, exe.join(L"snap\\Zorv-20240307-090502-041-001.png"));
    EXPECT_EQ(test::readWholeFile(first.saved.path), firstBytes);
    EXPECT_NE(test::readWholeFile(second.saved.path), firstBytes);

    const SYSTEMTIME busy = fixedTime(7);
    for (unsigned n = 0; n <= 999; ++n) {
        const std::wstring name = output::screenshotFileName(output::toLocalTime(busy), n);
        ASSERT_TRUE(test::writeWholeFile(exe.join(L"snap\\" + name), "taken", 5));
    }
    const ScreenshotResult full1000 = saveScreenshot(frame.data(), frame.size(), full, false, exe.path(), busy);
    EXPECT_FALSE(full1000.saved.ok);
    EXPECT_EQ(full1000.saved.message, L"A unique screenshot filename could not be created.");
    expectOnlyPublished(exe.join(L"snap"), 1002);
}

TEST(Screenshot, FailuresLeaveNoTemporaryFile) {
    test::ScratchFolder exe;
    const auto frame = test::testFrame(0);
    const CaptureAperture full{0, 0, 320, 240};

    ScreenshotOptions failing;
    failing.encoderFault = [] { return E_FAIL; };
    ScreenshotResult r = saveScreenshot(frame.data(), frame.size(), full, false, exe.path(), fixedTime(), failing);
    EXPECT_FALSE(r.saved.ok);
    EXPECT_EQ(r.saved.message, L"Encoding the PNG screenshot failed (0x80004005).");
    EXPECT_TRUE(test::listFolder(exe.join(L"snap")).empty());

    r = saveScreenshot(frame.data(), frame.size(), {0, 0, 300, 240}, false, exe.path(), fixedTime());
    EXPECT_EQ(r.saved.message, L"The screenshot aperture is not a valid UM6618 display mode.");
    EXPECT_EQ(screenshotStatusText(r).english,
              L"Screenshot could not be saved to the snap folder beside Zorv.exe.\n"
              L"Details: The screenshot aperture is not a valid UM6618 display mode.");
    r = saveScreenshot(frame.data(), output::kFramePixels - 1, full, false, exe.path(), fixedTime());
    EXPECT_EQ(r.saved.message, L"The screenshot framebuffer is shorter than 320x240.");
    r = saveScreenshot(frame.data(), frame.size(), full, false, L"snapshots", fixedTime());
    EXPECT_EQ(r.saved.message, L"The executable directory must be a valid absolute path.");
    r = saveScreenshot(frame.data(), frame.size(), full, false, exe.join(L"absent"), fixedTime());
    EXPECT_EQ(r.saved.message, L"The executable directory does not exist or is not a directory.");

    // 4:3 with an aperture that cannot be composed has its own message.
    r = saveScreenshot(frame.data(), frame.size(), {0, 0, 0, 240}, true, exe.path(), fixedTime());
    EXPECT_FALSE(r.framePrepared);
    EXPECT_FALSE(r.saved.ok);
    const ScreenshotText text = screenshotStatusText(r);
    EXPECT_TRUE(text.error);
    EXPECT_EQ(text.english, L"Screenshot not saved: not enough memory or the display aperture is invalid.");
    EXPECT_EQ(text.traditionalChinese, L"截圖失敗：記憶體不足或顯示範圍無效。");
    EXPECT_TRUE(test::listFolder(exe.join(L"snap")).empty());

    // "snap" is a file.
    test::ScratchFolder blocked;
    ASSERT_TRUE(test::writeWholeFile(blocked.join(L"snap"), "file", 4));
    r = saveScreenshot(frame.data(), frame.size(), full, false, blocked.path(), fixedTime());
    EXPECT_EQ(r.saved.message, output::formatWindowsError(L"Creating the snap directory", ERROR_ALREADY_EXISTS));
    EXPECT_EQ(test::listFolder(blocked.path()), std::vector<std::wstring>{L"snap"});
}

TEST(Screenshot, StatusTexts) {
    ScreenshotResult saved;
    saved.saved = {true, L"C:\\Zorv\\snap\\Zorv-20240307-090502-041.png", {}};
    ScreenshotText text = screenshotStatusText(saved);
    EXPECT_FALSE(text.error);
    EXPECT_EQ(text.english, L"Screenshot saved: C:\\Zorv\\snap\\Zorv-20240307-090502-041.png");
    EXPECT_EQ(text.traditionalChinese, L"截圖已儲存：C:\\Zorv\\snap\\Zorv-20240307-090502-041.png");

    ScreenshotResult silent;
    text = screenshotStatusText(silent);
    EXPECT_TRUE(text.error);
    EXPECT_EQ(text.english, L"Screenshot could not be saved to the snap folder beside Zorv.exe.\n"
                            L"Details: Windows Imaging Component returned no diagnostic detail.");
    EXPECT_EQ(text.traditionalChinese,
              L"截圖失敗：無法將 PNG 儲存到 Zorv.exe 旁的 snap 資料夾。\n詳細資料：Windows 影像元件未提供錯誤細節。");

    text = screenshotNoFrameText();
    EXPECT_TRUE(text.error);
    EXPECT_EQ(text.english, L"Screenshot not saved: there is no rendered game frame to capture.");
    EXPECT_EQ(text.traditionalChinese, L"截圖失敗：目前沒有可擷取的遊戲畫面。");
}

}  // namespace
}  // namespace qira::tools
