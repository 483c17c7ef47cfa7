// The frame driver in the application: a frame that faults stops the game,
// writes the fault report beside the saves and says where it went; a
// snapshot the renderer refuses stops the game with its own message.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../machine/session/SessionHelpers.h"
#include "shell/windows/AppState.h"
#include "shell/windows/FrameDriver.h"

namespace {

using namespace qira::shell;

// An application state with a booted cartridge and no windows.
std::unique_ptr<AppState> runningApp(std::string_view cartridge) {
    auto app = std::make_unique<AppState>();
    app->settings.language = kLanguageEnglish;
    auto machine = qira::test::bootedSession("boot_bios", cartridge);
    if (!machine) return nullptr;
    app->session.reset(machine.release());
    app->running = true;
    return app;
}

TEST(FrameDriver, AFaultStopsTheGameAndWritesTheReport) {
    auto app = runningApp("session_cart_dma_fault");
    ASSERT_NE(app, nullptr);
    const std::filesystem::path save =
        std::filesystem::temp_directory_path() / (L"zorv-frame-driver-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(save);
    app->paths.saveFolder = save.wstring();
    app->gameId = L"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

    EXPECT_FALSE(runEmulatedFrame(*app));
    EXPECT_FALSE(app->running);
    const std::wstring report = app->paths.saveFolder + L"\\" + app->gameId + L".fault.txt";
    EXPECT_TRUE(std::filesystem::is_regular_file(report));
    EXPECT_EQ(app->statusText.rfind(L"Emulation stopped safely: the core reached an unported or invalid hardware "
                                    L"operation.\nDiagnostic: PC=000100 ", 0),
              0u)
        << std::string(app->statusText.begin(), app->statusText.end());
    EXPECT_NE(app->statusText.find(L"\nReport: " + report), std::wstring::npos);
    std::filesystem::remove_all(save);
    destroyAppState(*app);
}

TEST(FrameDriver, ARefusedSnapshotStopsTheGame) {
    auto app = runningApp("boot_cart");
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(runEmulatedFrame(*app));
    app->frameRendered = true;
    ASSERT_TRUE(renderCompletedFrame(*app));
    EXPECT_TRUE(app->running);

    app->renderScratch.reset();  // the renderer cannot work without it
    EXPECT_FALSE(renderCompletedFrame(*app));
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->statusText, L"Emulation stopped safely: the video snapshot failed its bounds checks.");
    destroyAppState(*app);
}

}  // namespace
