// The controllers as Windows reports them (Wine: no pad or joystick is
// connected) and one controller look per message, shared by nested calls.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "shell/windows/AppState.h"
#include "shell/windows/Input.h"

namespace {

using namespace qira::shell;

TEST(WindowsControllers, DevicesThatAreNotConnectedReadAsSuch) {
    WindowsControllerSource none(nullptr);
    EXPECT_FALSE(none.xinputAvailable());
    std::uint16_t word = 0;
    EXPECT_FALSE(none.readXInput(0, word));

    HMODULE xinput = LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(xinput, nullptr);
    auto getState = reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(xinput, "XInputGetState")));
    WindowsControllerSource source(getState);
    EXPECT_TRUE(source.xinputAvailable());
    for (int user = 0; user < kXInputUserCount; ++user) EXPECT_FALSE(source.readXInput(user, word)) << user;
    std::uint32_t buttons = 0;
    std::uint32_t pov = 0;
    EXPECT_FALSE(source.readJoystick(0, buttons, pov));
    EXPECT_FALSE(source.readJoystick(15, buttons, pov));
    FreeLibrary(xinput);
}

TEST(WindowsControllers, OneLookServesTheWholeMessageAndNestedCalls) {
    auto app = std::make_unique<AppState>();
    EXPECT_EQ(app->controllerLook, nullptr);
    {
        ControllerLook outer(*app);
        ASSERT_EQ(app->controllerLook, &outer.snapshot());
        {
            ControllerLook nested(*app);  // e.g. a state load run by a hotkey
            EXPECT_EQ(&nested.snapshot(), &outer.snapshot());
        }
        EXPECT_EQ(app->controllerLook, &outer.snapshot());
        app->keyStates[49] = 1;  // player 1's start
        EXPECT_EQ(readPadWord(*app, app->settings.p1), 0xDFFF);
        pushPadWords(*app);  // no session: nothing to store
    }
    EXPECT_EQ(app->controllerLook, nullptr);
    destroyAppState(*app);
}

}  // namespace
