// The main window's decisions: the command table, key routing, the menu
// model and its marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "shell/CommandTable.h"
#include "shell/KeyRouter.h"
#include "shell/MenuModel.h"

namespace qira::shell {
namespace {

TEST(CommandTable, SettingCommandsChangeTheSettingsAndSayWhatToSave) {
    struct Case {
        std::int32_t id;
        std::int32_t Settings::*field;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1101, &Settings::integerScale, 1},          {1105, &Settings::integerScale, 5},
        {1130, &Settings::videoFilter, 0},           {1136, &Settings::videoFilter, 6},
        {1140, &Settings::videoFilter, 10},          {1142, &Settings::crtFullBrightness, 60},
        {1145, &Settings::crtFullBrightness, 120},   {1149, &Settings::crtFullBrightness, 200},
        {1121, &Settings::recordingFormat, 1},       {1120, &Settings::recordingFormat, 0},
    };
    for (const Case& c : cases) {
        Settings s = defaultSettings(kLanguageEnglish);
        s.recordingFormat = kRecordingAvi;
        const CommandDecision d = decideCommand(c.id, s);
        EXPECT_EQ(d.action, CommandAction::SettingChanged) << c.id;
        EXPECT_EQ(s.*(c.field), c.expected) << c.id;
        EXPECT_TRUE(d.save) << c.id;
        EXPECT_TRUE(d.effects.refreshMenu) << c.id;
        EXPECT_FALSE(d.failurePrefix.empty()) << c.id;
    }
    Settings s = defaultSettings(kLanguageEnglish);
    CommandDecision d = decideCommand(1147, s);
    EXPECT_EQ(d.success.english, u"CRT Full brightness: 160%");
    EXPECT_TRUE(d.effects.presenterOptions && d.effects.present);
    d = decideCommand(1103, s);
    EXPECT_TRUE(d.effects.resizeWindow);
    EXPECT_EQ(d.failurePrefix.english, u"Configuration could not be saved: ");
}

TEST(CommandTable, TogglesFlipAndChooseTheirMessages) {
    Settings s = defaultSettings(kLanguageEnglish);
    CommandDecision d = decideCommand(1113, s);
    EXPECT_FALSE(s.displayFourThree);
    EXPECT_TRUE(d.successIsOperationMessage);
    EXPECT_EQ(d.success.english, u"4:3 display disabled; F8/F9 preserve the original aspect.");
    d = decideCommand(1113, s);
    EXPECT_EQ(d.success.english, u"4:3 display enabled; F8/F9 also output 4:3.");

    d = decideCommand(1112, s);
    EXPECT_TRUE(s.hideOperationMessages);
    EXPECT_TRUE(d.effects.hideStatusStrip);
    d = decideCommand(1112, s);
    EXPECT_FALSE(d.effects.hideStatusStrip);

    d = decideCommand(1141, s);
    EXPECT_TRUE(s.fullSpeedMute);
    EXPECT_TRUE(d.effects.rearmAudioIfFullSpeed);
    EXPECT_EQ(d.success.english, u"Full-speed audio: muted.");

    d = decideCommand(1111, s);
    EXPECT_TRUE(s.motionSmoothing);
    EXPECT_TRUE(d.effects.resetOutputDescriptor);
}

TEST(CommandTable, OtherCommandsAndTheCheatGate) {
    Settings s = defaultSettings(kLanguageEnglish);
    const Settings before = s;
    EXPECT_EQ(decideCommand(1001, s).action, CommandAction::LoadRom);
    EXPECT_EQ(decideCommand(1002, s).action, CommandAction::Close);
    EXPECT_EQ(decideCommand(1110, s).action, CommandAction::ToggleFullscreen);
    EXPECT_EQ(decideCommand(1152, s).player, 2);
    EXPECT_EQ(decideCommand(1174, s).language, 3);
    // Cheat commands do nothing while the feature is off, whoever sends them.
    EXPECT_EQ(decideCommand(1161, s).action, CommandAction::None);
    EXPECT_EQ(decideCommand(1162, s).action, CommandAction::None);
    EXPECT_EQ(decideCommand(1150, s).action, CommandAction::None);
    EXPECT_EQ(decideCommand(0, s).action, CommandAction::None);
    EXPECT_EQ(s, before);
    s.cheat = true;
    EXPECT_EQ(decideCommand(1161, s).action, CommandAction::CheatManager);
    EXPECT_EQ(decideCommand(1162, s).action, CommandAction::LockAllCheats);
}

TEST(KeyRouter, RoutesKeysAsTheWindowHandlesThem) {
    const HotkeyBindings hotkeys = defaultHotkeyBindings();
    constexpr std::uint32_t kEscape = 0x1B, kReturn = 0x0D, kF5 = 116, kF10 = 121, kZ = 90, kBackspace = 8;
    struct Case {
        const char* what;
        KeyEvent event;
        KeyDecision expected;
    };
    auto down = [](std::uint32_t key, bool repeat = false, bool alt = false, bool fullscreen = false) {
        return KeyEvent{KeyMessage::KeyDown, key, repeat, alt, fullscreen};
    };
    auto sys = [](KeyMessage m, std::uint32_t key, bool repeat, bool alt) { return KeyEvent{m, key, repeat, alt, false}; };
    KeyDecision pad;
    pad.setKeyState = pad.watchCheatSequence = pad.pushPadWords = pad.callDefault = true;
    KeyDecision release;
    release.clearKeyState = release.watchCheatSequence = release.pushPadWords = release.callDefault = true;
    KeyDecision sysRelease;
    sysRelease.clearKeyState = sysRelease.pushPadWords = sysRelease.callDefault = true;
    KeyDecision none;
    KeyDecision passOn;
    passOn.callDefault = true;
    auto action = [](std::int32_t a) {
        KeyDecision d;
        d.hotkeyAction = a;
        return d;
    };
    KeyDecision leave;
    leave.leaveFullscreen = true;
    KeyDecision toggle;
    toggle.toggleFullscreen = true;

    const Case cases[] = {
        {"Esc in fullscreen leaves it", down(kEscape, false, false, true), leave},
        {"Esc in a window is an ordinary key", down(kEscape), pad},
        {"Alt+Enter toggles", down(kReturn, false, true), toggle},
        {"Alt+Enter held down toggles once", down(kReturn, true, true), none},
        {"Enter alone is an ordinary key", down(kReturn), pad},
        {"a hotkey runs on its first press", down(kF5), action(kHotkeySaveState)},
        {"its auto-repeat runs nothing and is consumed", down(kF5, true), none},
        {"Backspace toggles full speed", down(kBackspace), action(kHotkeyFullSpeed)},
        {"a pad key", down(kZ), pad},
        {"a pad key's auto-repeat", down(kZ, true), pad},
        {"a key above 255", down(300), passOn},
        {"releasing a hotkey key touches nothing", {KeyMessage::KeyUp, kF5, true, false, false}, none},
        {"releasing a pad key", {KeyMessage::KeyUp, kZ, true, false, false}, release},
        {"F10 arrives as a system key and reaches its hotkey", sys(KeyMessage::SystemKeyDown, kF10, false, false),
         action(kHotkeyRecordingStop)},
        {"F10's auto-repeat", sys(KeyMessage::SystemKeyDown, kF10, true, false), none},
        {"F10's release does not open the menu", sys(KeyMessage::SystemKeyUp, kF10, true, false), none},
        {"Alt+F5 is a system key for Windows", sys(KeyMessage::SystemKeyDown, kF5, false, true), passOn},
        {"Alt+Z is no pad key", sys(KeyMessage::SystemKeyDown, kZ, false, true), passOn},
        {"releasing Alt+Z clears its state", sys(KeyMessage::SystemKeyUp, kZ, true, true), sysRelease},
        {"system Enter toggles once per press", sys(KeyMessage::SystemKeyDown, kReturn, false, true), toggle},
        {"system Enter held", sys(KeyMessage::SystemKeyDown, kReturn, true, true), none},
    };
    for (const Case& c : cases) {
        const KeyDecision d = routeKey(c.event, hotkeys);
        EXPECT_EQ(d.leaveFullscreen, c.expected.leaveFullscreen) << c.what;
        EXPECT_EQ(d.toggleFullscreen, c.expected.toggleFullscreen) << c.what;
        EXPECT_EQ(d.hotkeyAction, c.expected.hotkeyAction) << c.what;
        EXPECT_EQ(d.setKeyState, c.expected.setKeyState) << c.what;
        EXPECT_EQ(d.clearKeyState, c.expected.clearKeyState) << c.what;
        EXPECT_EQ(d.watchCheatSequence, c.expected.watchCheatSequence) << c.what;
        EXPECT_EQ(d.pushPadWords, c.expected.pushPadWords) << c.what;
        EXPECT_EQ(d.callDefault, c.expected.callDefault) << c.what;
    }
}

TEST(KeyRouter, TheFirstActionBoundToAKeyWins) {
    HotkeyBindings h = defaultHotkeyBindings();
    h.key[kHotkeyScreenshot] = 116;  // also save_state's F5
    EXPECT_EQ(matchHotkeyKey(h, 116), kHotkeySaveState);
    EXPECT_EQ(matchHotkeyKey(h, 0), -1);
    h.key[kHotkeySaveState] = 0;
    EXPECT_EQ(matchHotkeyKey(h, 0), -1);  // an unbound action is not key 0
    EXPECT_EQ(matchHotkeyKey(h, 256), -1);
}

void collectIds(const std::vector<MenuItem>& items, std::vector<std::int32_t>& ids) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command) ids.push_back(item.id);
        collectIds(item.children, ids);
    }
}

TEST(MenuModel, HasEveryCommandOnceAndTheCheatsMenuOnlyWithTheFeature) {
    const auto without = buildMenuModel(false);
    const auto with = buildMenuModel(true);
    ASSERT_EQ(without.size(), 5u);
    ASSERT_EQ(with.size(), 6u);
    EXPECT_EQ(with[3].english, u"&Cheats");
    std::vector<std::u16string> tops;
    for (const MenuItem& m : without) tops.push_back(m.english);
    EXPECT_EQ(tops, (std::vector<std::u16string>{u"&File", u"&View", u"&Input", u"&Language", u"&Help"}));

    std::vector<std::int32_t> ids;
    collectIds(with, ids);
    const std::set<std::int32_t> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    std::set<std::int32_t> expected{1001, 1002, 1003, 1004, 1110, 1111, 1112, 1113, 1120, 1121, 1141,
                                    1151, 1152, 1153, 1161, 1162, 1201, 1202};
    for (int id = 1101; id <= 1105; ++id) expected.insert(id);
    for (int id = 1130; id <= 1140; ++id) expected.insert(id);
    for (int id = 1142; id <= 1149; ++id) expected.insert(id);
    for (int id = 1171; id <= 1176; ++id) expected.insert(id);
    EXPECT_EQ(unique, expected);
    ids.clear();
    collectIds(without, ids);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1161) + std::count(ids.begin(), ids.end(), 1162), 0);

    // The brightness submenu, under Video Filter, reads 60% to 200%.
    const MenuItem& filters = without[1].children[3];
    const MenuItem& brightness = filters.children[9];
    ASSERT_EQ(brightness.children.size(), 8u);
    EXPECT_EQ(brightness.children.front().english, u"60%");
    EXPECT_EQ(brightness.children.back().english, u"200%");
}

TEST(MenuModel, MarksFollowTheSettingsAndTheGame) {
    Settings s = defaultSettings(kLanguageJapanese);
    s.integerScale = 3;
    s.videoFilter = kFilterXbrz;
    s.crtFullBrightness = 180;
    s.recordingFormat = kRecordingAvi;
    s.fullscreen = true;
    s.cheat = true;
    auto enabled = [](const MenuMarks& m, std::int32_t id) {
        for (const MenuEnable& e : m.enables) {
            if (e.id == id) return e.enabled;
        }
        return true;
    };
    MenuMarks m = computeMenuMarks(s, {false, true, true});
    std::vector<std::int32_t> chosen;
    for (const MenuRadioGroup& r : m.radios) chosen.push_back(r.chosen);
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{1103, 1138, 1148, 1121, 1173}));
    for (const MenuMark& c : m.checks) {
        const bool on = c.id == 1110 || c.id == 1113 || c.id == 1202;
        EXPECT_EQ(c.checked, on) << c.id;
    }
    EXPECT_FALSE(enabled(m, 1003));
    EXPECT_TRUE(enabled(m, 1004));
    EXPECT_FALSE(enabled(m, 1161));
    EXPECT_FALSE(enabled(m, 1162));
    m = computeMenuMarks(s, {true, true, false});
    EXPECT_TRUE(enabled(m, 1003));
    EXPECT_TRUE(enabled(m, 1161));
    EXPECT_FALSE(enabled(m, 1162));
    m = computeMenuMarks(s, {true, false, false});
    EXPECT_TRUE(enabled(m, 1162));
}

}  // namespace
}  // namespace qira::shell
