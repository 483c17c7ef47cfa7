// Zorv.ini on real files: created when missing, moved over from qira.ini,
// and kept when it is there but cannot be read.

#include "shell/windows/ConfigurationWindows.h"

#include "media/windows/WindowsMedia.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qira::shell;

class WindowsConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"zorv-config-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        zorvIni = folder_ + L"\\Zorv.ini";
        qiraIni = folder_ + L"\\qira.ini";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
    }

    static void write(const std::wstring& path, const std::string& text) {
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(text.empty() || WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        CloseHandle(h);
    }
    static std::string read(const std::wstring& path) {
        const qira::state::BinaryFileResult file = qira::state::loadBinaryFile(path, 0, 1u << 20);
        EXPECT_TRUE(file.ok);
        return {file.bytes.begin(), file.bytes.end()};
    }
    ConfigurationStartup start() {
        return readConfigurationFromDisk(zorvIni, qiraIni, defaultSettings(kLanguageEnglish));
    }

    std::wstring folder_;
    std::wstring zorvIni;
    std::wstring qiraIni;
};

TEST_F(WindowsConfiguration, MissingFileIsCreatedAndReadsBack) {
    ConfigurationStartup startup = start();
    EXPECT_EQ(startup.status, ConfigurationStatus::Absent);
    ASSERT_TRUE(startup.writeAtStartup());
    startup.settings.lastRomDirectory = u"C:\\Jeux\\Été";
    startup.settings.language = kLanguageFrench;
    const qira::state::AtomicWriteResult written = writeConfigurationToDisk(zorvIni, startup.settings);
    ASSERT_TRUE(written.ok) << std::string(written.message.begin(), written.message.end());
    EXPECT_EQ(read(zorvIni), formatConfigurationText(startup.settings));
    const ConfigurationStartup again = start();
    EXPECT_EQ(again.status, ConfigurationStatus::Read);
    EXPECT_EQ(again.settings, startup.settings);
    EXPECT_FALSE(again.writeAtStartup());
}

TEST_F(WindowsConfiguration, QiraIniMovesIntoZorvIniAndStays) {
    write(qiraIni, "integer_scale=5\r\nvideo_filter=xbrz\r\n");
    const ConfigurationStartup startup = start();
    EXPECT_TRUE(startup.legacy);
    EXPECT_EQ(startup.settings.integerScale, 5);
    EXPECT_EQ(startup.settings.videoFilter, kFilterXbrz);
    ASSERT_TRUE(startup.writeAtStartup());
    ASSERT_TRUE(writeConfigurationToDisk(zorvIni, startup.settings).ok);
    EXPECT_EQ(read(qiraIni), "integer_scale=5\r\nvideo_filter=xbrz\r\n");
    EXPECT_EQ(start().settings, startup.settings);
}

TEST_F(WindowsConfiguration, ZorvIniOpenForWritingElsewhereIsKept) {
    write(zorvIni, "integer_scale=4\n");
    const HANDLE writer = CreateFileW(zorvIni.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const ConfigurationStartup startup = start();
    CloseHandle(writer);
    EXPECT_EQ(startup.status, ConfigurationStatus::Unreadable);
    EXPECT_TRUE(startup.keepZorvIni);
    EXPECT_FALSE(startup.mayWrite());
    EXPECT_EQ(startup.reason, L"Zorv.ini could not be read: The binary file could not be opened for reading.");
    EXPECT_EQ(startup.settings, defaultSettings(kLanguageEnglish));
    EXPECT_EQ(read(zorvIni), "integer_scale=4\n");
}

TEST_F(WindowsConfiguration, FolderNamedZorvIniIsKept) {
    ASSERT_TRUE(CreateDirectoryW(zorvIni.c_str(), nullptr));
    const ConfigurationStartup startup = start();
    EXPECT_TRUE(startup.keepZorvIni);
    EXPECT_EQ(startup.reason, L"Zorv.ini is a folder, not a file.");
}

}  // namespace
