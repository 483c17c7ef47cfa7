// Lock all (menu and hotkey) on the Windows side: before it locks anything
// it stops for the cheat setting off (silently), for no game and for an
// empty list, and then neither the list nor the game changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BusyMachine.h"
#include "shell/windows/AppState.h"
#include "tools/windows/Commands.h"

namespace qira::tools {
namespace {

TEST(LockAllCheats, EarlyExitsLockNothingAndSayWhyUnlessCheatsAreOff) {
    struct Case {
        const char* name;
        bool cheatSetting;
        bool game;
        bool cheats;
        const wchar_t* status;
    };
    const Case cases[] = {
        {"cheat setting off", false, true, true, L""},
        {"no game running", true, false, true, L"Cheats could not be locked: no game is running."},
        {"no saved cheats", true, true, false, L"There are no saved cheats to lock."},
    };
    const CheatEntry unlocked{0x0100, 2, 0x1234, 0, "unlocked"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = std::make_unique<shell::AppState>();
        app->settings.cheat = c.cheatSetting;
        app->cheatsEnabled = c.cheatSetting;
        if (c.game) {
            app->session.reset(test::bootBusySession().release());
            ASSERT_TRUE(app->session);
        }
        if (c.cheats) app->cheats = {unlocked};
        const auto workRam = c.game ? app->session->bus.workRam : decltype(app->session->bus.workRam){};

        lockAllCheats(*app);
        EXPECT_EQ(app->statusText, c.status);
        EXPECT_EQ(app->cheats, c.cheats ? std::vector<CheatEntry>{unlocked} : std::vector<CheatEntry>{});
        EXPECT_TRUE(!c.game || app->session->bus.workRam == workRam);
        shell::destroyAppState(*app);
    }
}

}  // namespace
}  // namespace qira::tools
