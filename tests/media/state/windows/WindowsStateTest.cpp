// Machine state on real Windows files: background priority of the writer
// threads (its fallback under Wine), a saved state of the running busy
// cartridge written by the save-state writer, read back, checked and
// restored, a damaged file on disk refused, and the cartridge save written
// by the client with the system's millisecond clock.

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

#include "StateRig.h"
#include "media/state/windows/WindowsState.h"

namespace {

using namespace qira;
using namespace qira::state;

// A fresh folder under the temporary directory, removed with its files.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"zorv-state-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        const std::wstring save = path_ + L"\\save";
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((save + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((save + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(save.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

TEST(WindowsState, WriterThreadsRunAtBackgroundOrBelowNormalPriority) {
    bool entered = false;
    int priority = 0;
    std::thread worker([&] {
        entered = enterBackgroundMode();
        priority = GetThreadPriority(GetCurrentThread());
        if (entered) leaveBackgroundMode();
    });
    worker.join();
    // Windows grants background mode; Wine refuses it and the fallback runs.
    EXPECT_TRUE(entered || priority == THREAD_PRIORITY_BELOW_NORMAL) << priority;
    EXPECT_GT(tickCount64(), 0u);
}

// Both paths of the background mode, through a stand-in for
// SetThreadPriority that grants or refuses background mode.
std::vector<int> askedPriorities;
bool grantBackground = false;
bool recordPriority(int priority) {
    askedPriorities.push_back(priority);
    return priority != THREAD_MODE_BACKGROUND_BEGIN || grantBackground;
}

TEST(WindowsState, BackgroundModeOrItsFallbackIsAskedFor) {
    for (const bool granted : {true, false}) {
        askedPriorities.clear();
        grantBackground = granted;
        EXPECT_EQ(enterBackgroundMode(&recordPriority), granted);
        if (granted) leaveBackgroundMode(&recordPriority);
        const std::vector<int> expected =
            granted ? std::vector<int>{THREAD_MODE_BACKGROUND_BEGIN, THREAD_MODE_BACKGROUND_END}
                    : std::vector<int>{THREAD_MODE_BACKGROUND_BEGIN, THREAD_PRIORITY_BELOW_NORMAL};
        EXPECT_EQ(askedPriorities, expected) << (granted ? "granted" : "refused");
    }
}

TEST(WindowsState, SavedStateOfARunningGameThroughRealFiles) {
    auto machine = test::bootBusySession();
    ASSERT_TRUE(machine);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(test::runFrame(*machine));
    const std::vector<std::uint8_t> payload = test::capturePayload(*machine);
    ASSERT_FALSE(payload.empty());
    const GameId game = WindowsMediaFileHost{}.sha256(payload.data(), 64).digest;

    TempFolder folder;
    WindowsStateWriters writers;
    writers.sram.start();
    writers.states.start();
    const RuntimeStateSaveResult saved = writers.states.submit(folder.path(), game, payload, 4).get();
    ASSERT_EQ(saved.status, 0) << std::string(saved.message.begin(), saved.message.end());
    EXPECT_EQ(saved.path, runtimeStatePath(folder.path(), game, 4, false).path);

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(test::runFrame(*machine));
    RuntimeStateBytes read = readRuntimeStateFile(saved.path, game);
    ASSERT_EQ(read.code, 0);
    ASSERT_TRUE(read.bytes == payload);
    DecodedRuntimeState decoded = decodeRuntimeStatePayload(read.bytes.data(), read.bytes.size());
    ASSERT_EQ(decoded.code, 0);
    EXPECT_EQ(restoreSnapshot(*machine, *decoded.snapshot), kRestored);
    EXPECT_TRUE(test::capturePayload(*machine) == payload);

    // One byte changed on disk.
    HANDLE file = CreateFileW(saved.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 96 + 70'000, nullptr, FILE_BEGIN);
    const BYTE poke = 0xA5;
    DWORD written = 0;
    WriteFile(file, &poke, 1, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(readRuntimeStateFile(saved.path, game).code, kStateFileDigestMismatch);
    const RuntimeStateBytes missing = readRuntimeStateFile(runtimeStatePath(folder.path(), game, 0, true).path, game);
    EXPECT_EQ(missing.code, kStateFileReadFailed);
    EXPECT_FALSE(missing.message.empty());

    // The cartridge save of the same game, written by the client.
    CartridgeSaveClient client(writers.sram, &tickCount64);
    const std::wstring gameText = digestToHex(game);
    std::wstring message;
    machine->bus.sramDirty = true;
    EXPECT_TRUE(saveCartridgeSram(client, machine.get(), gameText, folder.path(), false, message));
    EXPECT_TRUE(saveCartridgeSram(client, machine.get(), gameText, folder.path(), true, message));
    EXPECT_FALSE(machine->bus.sramDirty);
    const BinaryFileResult sram =
        loadBinaryFile(cartridgeSavePath(folder.path(), gameText).path, kCartridgeSaveBytes, kCartridgeSaveBytes);
    ASSERT_TRUE(sram.ok);
    EXPECT_TRUE(std::equal(sram.bytes.begin(), sram.bytes.end(), machine->bus.sram.begin()));
    writers.states.stop();
    writers.sram.stop();
}

}  // namespace
