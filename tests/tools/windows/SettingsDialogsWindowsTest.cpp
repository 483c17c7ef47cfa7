// The modal-dialog launcher (pause, unanchor, modal depth, undone on every
// path; exceptions carried across the dialog manager) and the key names of
// the settings dialogs under the current keyboard layout.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "shell/windows/AppState.h"
#include "tools/windows/KeyNamesWindows.h"
#include "tools/windows/ModalDialog.h"

namespace {

using namespace qira;

constexpr int kTestDialog = 900;  // in TestDialog.rc
constexpr UINT kStep = WM_APP + 1;

struct Script {
    shell::AppState* app = nullptr;
    UINT throwOn = 0;  // the message whose handling throws
    int seenDepth = -1;
    bool seenAnchored = true;
    bool destroyed = false;
};

INT_PTR testDialog(HWND dialog, UINT message, WPARAM, LPARAM, void* state) {
    auto& script = *static_cast<Script*>(state);
    if (message == script.throwOn) throw std::runtime_error("dialog failure");
    switch (message) {
        case WM_INITDIALOG:
            script.seenDepth = script.app->modalDepth;
            script.seenAnchored = script.app->clock.clockAnchored;
            PostMessageW(dialog, kStep, 0, 0);
            return TRUE;
        case kStep: EndDialog(dialog, IDOK); return TRUE;
        case WM_DESTROY: script.destroyed = true; return FALSE;
        default: return FALSE;
    }
}

class ModalDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<shell::AppState> app = std::make_unique<shell::AppState>();
    void TearDown() override { shell::destroyAppState(*app); }
};

TEST_F(ModalDialogTest, TheDialogRunsPausedAndEverythingIsUndoneAfterIt) {
    app->clock.clockAnchored = true;
    Script script{app.get()};
    EXPECT_EQ(tools::runModalDialog(*app, kTestDialog, testDialog, &script), IDOK);
    EXPECT_EQ(script.seenDepth, 1);
    EXPECT_FALSE(script.seenAnchored);
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(app->modalDepth, 0);
}

TEST_F(ModalDialogTest, AnExceptionInsideTheDialogIsThrownAgainAfterItClosed) {
    for (UINT message : {UINT{WM_INITDIALOG}, kStep}) {
        Script script{app.get(), message};
        EXPECT_THROW(tools::runModalDialog(*app, kTestDialog, testDialog, &script), std::runtime_error) << message;
        EXPECT_EQ(app->modalDepth, 0) << message;
        EXPECT_TRUE(script.destroyed) << message;  // the dialog's own clean-up still ran
    }
    // The follow-up of a launcher runs inside the pause: an exception there
    // undoes it too.
    try {
        tools::ModalPause pause(*app);
        EXPECT_EQ(app->modalDepth, 1);
        throw std::runtime_error("follow-up failure");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app->modalDepth, 0);
}

TEST_F(ModalDialogTest, AMissingTemplateIsAnOrdinaryFailure) {
    Script script{app.get()};
    EXPECT_EQ(tools::runModalDialog(*app, 901, testDialog, &script), -1);
    EXPECT_EQ(app->modalDepth, 0);
}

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
