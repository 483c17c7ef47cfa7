// The key names of the settings dialogs under the current keyboard layout.

#include <windows.h>

#include <gtest/gtest.h>

#include "tools/windows/KeyNamesWindows.h"

namespace {

using namespace qira;

TEST(KeyNames, TheLayoutNamesKeysAndTheDialogsFillTheGaps) {
    EXPECT_EQ(tools::virtualKeyName(0x79), L"F10");
    EXPECT_EQ(tools::virtualKeyName('K'), L"K");
    EXPECT_EQ(tools::virtualKeyName(187), L"+");
    EXPECT_EQ(tools::virtualKeyName(0), L"\u2014");
    EXPECT_EQ(tools::virtualKeyName(256), L"\u2014");
    for (UINT key : {0x0Du, 0x2Eu, 0x26u, 0x21u}) {
        const std::wstring name = tools::virtualKeyName(key);
        EXPECT_FALSE(name.empty()) << key;
        EXPECT_NE(name.rfind(L"VK ", 0), 0u) << key;
    }
    // The navigation keys are named as themselves, not as their keypad twins.
    EXPECT_NE(tools::virtualKeyName(0x2E), tools::virtualKeyName(0x6E));
}

}  // namespace
