// The main window's decisions: the command table, key routing, the menu
// model and its marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "shell/CommandTable.h"
#include "shell/KeyRouter.h"
#include "shell/MenuModel.h"

namespace qira::shell {
namespace {

TEST(CommandTable, SettingCommandsChangeTheSettingsAndSayWhatToSave) {
    struct Case {
        std::int32_t id;
        // A pointer to member lets one loop check integerScale, videoFilter, crtFullBrightness and
        // recordingFormat through s.*(c.field).
        std::int32_t Settings::*field;
        std::int32_t expected;
    };
    // Ids inside a group map to values by offset. 1101 to 1105 give scale 1 to 5, and 1130 to 1140
    // give filter 0 to 10. 1142 to 1149 give brightness 60 to 200 in steps of 20, so 1145 gives 60
    // + 3×20 = 120.
    const Case cases[] = {
        {1101, &Settings::integerScale, 1},          {1105, &Settings::integerScale, 5},
        {1130, &Settings::videoFilter, 0},           {1136, &Settings::videoFilter, 6},
        {1140, &Settings::videoFilter, 10},          {1142, &Settings::crtFullBrightness, 60},
        {1145, &Settings::crtFullBrightness, 120},   {1149, &Settings::crtFullBrightness, 200},
        {1121, &Settings::recordingFormat, 1},       {1120, &Settings::recordingFormat, 0},
    };
    for (const Case& c : cases) {
        Settings s = defaultSettings(kLanguageEnglish);
        // Forcing AVI first means the 1120 row's expected value must be written by the command,
        // not found already in the defaults.
        s.recordingFormat = kRecordingAvi;
        // decideCommand changes the settings in place through the reference, and returns what the
        // window must do next.
        const CommandDecision d = decideCommand(c.id, s);
        EXPECT_EQ(d.action, CommandAction::SettingChanged) << c.id;
        EXPECT_EQ(s.*(c.field), c.expected) << c.id;
        EXPECT_TRUE(d.save) << c.id;
        EXPECT_TRUE(d.effects.refreshMenu) << c.id;
        // Every setting command carries a failure prefix, the colon-ended text used when saving
        // the changed settings fails.
        EXPECT_FALSE(d.failurePrefix.empty()) << c.id;
    }
    // 1147 is the sixth brightness step, 60 + 5×20 = 160, and the success text quotes that
    // percentage.
    Settings s = defaultSettings(kLanguageEnglish);
    CommandDecision d = decideCommand(1147, s);
    EXPECT_EQ(d.success.english, u"CRT Full brightness: 160%");
    // A brightness change asks for new presenter options and a redraw, the "menu presenter
    // present" effects of the table test.
    EXPECT_TRUE(d.effects.presenterOptions && d.effects.present);
    // 1103 is a scale change to 3x, which asks for a window resize and uses the generic
    // configuration failure text rather than a per-setting one.
    d = decideCommand(1103, s);
    EXPECT_TRUE(d.effects.resizeWindow);
    EXPECT_EQ(d.failurePrefix.english, u"Configuration could not be saved: ");
}

TEST(CommandTable, TogglesFlipAndChooseTheirMessages) {
    Settings s = defaultSettings(kLanguageEnglish);
    CommandDecision d = decideCommand(1113, s);
    // From English defaults 1113 turns 4:3 off, so the defaults have it on; the second call turns
    // it back on, showing the command flips the stored value.
    EXPECT_FALSE(s.displayFourThree);
    // Only the 4:3 command marks its success text as an operation message in the table test below.
    EXPECT_TRUE(d.successIsOperationMessage);
    EXPECT_EQ(d.success.english, u"4:3 display disabled; F8/F9 preserve the original aspect.");
    d = decideCommand(1113, s);
    EXPECT_EQ(d.success.english, u"4:3 display enabled; F8/F9 also output 4:3.");

    d = decideCommand(1112, s);
    // Turning hiding on asks to hide the status strip; turning it off again, two lines down,
    // leaves hideStatusStrip false.
    EXPECT_TRUE(s.hideOperationMessages);
    EXPECT_TRUE(d.effects.hideStatusStrip);
    d = decideCommand(1112, s);
    EXPECT_FALSE(d.effects.hideStatusStrip);

    d = decideCommand(1141, s);
    // From defaults 1141 mutes full-speed audio and asks for the audio to be rearmed.
    EXPECT_TRUE(s.fullSpeedMute);
    EXPECT_TRUE(d.effects.rearmAudioIfFullSpeed);
    EXPECT_EQ(d.success.english, u"Full-speed audio: muted.");

    d = decideCommand(1111, s);
    // Motion smoothing is off in the defaults, and toggling it asks for the output descriptor to
    // be reset.
    EXPECT_TRUE(s.motionSmoothing);
    EXPECT_TRUE(d.effects.resetOutputDescriptor);
}

TEST(CommandTable, OtherCommandsAndTheCheatGate) {
    Settings s = defaultSettings(kLanguageEnglish);
    const Settings before = s;
    EXPECT_EQ(decideCommand(1001, s).action, CommandAction::LoadRom);
    EXPECT_EQ(decideCommand(1002, s).action, CommandAction::Close);
    EXPECT_EQ(decideCommand(1110, s).action, CommandAction::ToggleFullscreen);
    // Player and language travel as numbers: 1151 and 1152 give players 1 and 2, and 1171 to 1176
    // give languages 0 to 5, so 1174 gives 3.
    EXPECT_EQ(decideCommand(1152, s).player, 2);
    EXPECT_EQ(decideCommand(1174, s).language, 3);
    // Cheat commands do nothing while the feature is off, whoever sends them.
    EXPECT_EQ(decideCommand(1161, s).action, CommandAction::None);
    EXPECT_EQ(decideCommand(1162, s).action, CommandAction::None);
    // 1150 and 0 fall in no command group, so they return None; 1150 sits between the brightness
    // steps and the player commands.
    EXPECT_EQ(decideCommand(1150, s).action, CommandAction::None);
    EXPECT_EQ(decideCommand(0, s).action, CommandAction::None);
    EXPECT_EQ(s, before);
    // With the cheat flag set, the same two ids now reach their actions.
    s.cheat = true;
    EXPECT_EQ(decideCommand(1161, s).action, CommandAction::CheatManager);
    EXPECT_EQ(decideCommand(1162, s).action, CommandAction::LockAllCheats);
}

// Renders the raised CommandEffects flags as space-separated names in a fixed order, so one short
// string such as "menu presenter present" compares all eight flags at once.
std::string effectsOf(const CommandEffects& e) {
    std::string text;
    // A space goes only between names, so no flags give "" and a single flag gives its bare name.
    auto add = [&text](bool on, const char* name) {
        if (!on) return;
        if (!text.empty()) text += ' ';
        text += name;
    };
    add(e.refreshMenu, "menu");
    add(e.resizeWindow, "resize");
    add(e.resetOutputDescriptor, "reset");
    add(e.hideStatusStrip, "hide");
    add(e.presenterOptions, "presenter");
    add(e.layoutThenPresent, "layout");
    add(e.present, "present");
    add(e.rearmAudioIfFullSpeed, "rearm");
    return text;
}

// Every command as the main window's command table has it: what it does to
// the settings, what else it does, the texts after a successful and a failed
// save, and who shows them.
TEST(CommandTable, EveryCommandAsTheTableSaysIt) {
    using A = CommandAction;
    using Change = void (*)(Settings&);
    // Failure prefixes shared by several rows, each in both languages.
    const TextPair configuration{u"設定無法儲存：", u"Configuration could not be saved: "};
    const TextPair aspect{u"顯示比例設定無法儲存：", u"Display-aspect setting could not be saved: "};
    const TextPair recording{u"錄影格式設定無法儲存：", u"Recording format could not be saved: "};
    const TextPair filter{u"濾鏡設定無法儲存：", u"Video filter setting could not be saved: "};
    const TextPair mute{u"全速音訊設定無法儲存：", u"Full-speed audio setting could not be saved: "};
    const TextPair brightness{u"CRT 亮度設定無法儲存：", u"CRT brightness setting could not be saved: "};
    const TextPair filterDone{u"顯示濾鏡已套用並儲存。F8／F9 不會套用濾鏡。",
                              u"Video filter applied and saved. F8/F9 remain unfiltered."};
    struct Case {
        // before and after are plain function pointers, which the captureless lambdas in the table
        // convert to.
        std::int32_t id;
        Change before;  // the settings the command finds (null: the defaults)
        Change after;   // what the command changes (null: nothing)
        A action;
        const char* effects;
        TextPair failurePrefix;  // empty: nothing is saved
        TextPair success;
        // Default member values let most rows leave out the message flag, the player and the
        // language.
        bool operationMessage = false;
        std::int32_t player = 0;
        std::int32_t language = 0;
    };
    // Toggles such as 1111, 1112, 1113 and 1141 appear twice, once from each starting value. The
    // last five ids lie just outside a command group and must be rejected.
    const Case cases[] = {
        {1001, nullptr, nullptr, A::LoadRom, "", {}, {}},
        {1002, nullptr, nullptr, A::Close, "", {}, {}},
        {1003, nullptr, nullptr, A::Restart, "", {}, {}},
        {1004, nullptr, nullptr, A::CycleSlot, "", {}, {}},
        {1101, nullptr, [](Settings& t) { t.integerScale = 1; }, A::SettingChanged, "menu resize", configuration, {}},
        {1105, nullptr, [](Settings& t) { t.integerScale = 5; }, A::SettingChanged, "menu resize", configuration, {}},
        {1110, nullptr, nullptr, A::ToggleFullscreen, "", {}, {}},
        {1111, nullptr, [](Settings& t) { t.motionSmoothing = true; }, A::SettingChanged, "menu reset", configuration,
         {}},
        {1111, [](Settings& t) { t.motionSmoothing = true; }, [](Settings& t) { t.motionSmoothing = false; },
         A::SettingChanged, "menu reset", configuration, {}},
        {1112, nullptr, [](Settings& t) { t.hideOperationMessages = true; }, A::SettingChanged, "menu hide",
         {u"操作訊息設定無法儲存：", u"Operation-message setting could not be saved: "}, {}},
        {1112, [](Settings& t) { t.hideOperationMessages = true; }, [](Settings& t) { t.hideOperationMessages = false; },
         A::SettingChanged, "menu", {u"操作訊息設定無法儲存：", u"Operation-message setting could not be saved: "}, {}},
        {1113, nullptr, [](Settings& t) { t.displayFourThree = false; }, A::SettingChanged, "menu presenter layout",
         aspect, {u"4:3 顯示已關閉；F8／F9 保留原始比例。", u"4:3 display disabled; F8/F9 preserve the original aspect."},
         true},
        {1113, [](Settings& t) { t.displayFourThree = false; }, [](Settings& t) { t.displayFourThree = true; },
         A::SettingChanged, "menu presenter layout", aspect,
         {u"4:3 顯示已開啟；F8／F9 也會輸出 4:3。", u"4:3 display enabled; F8/F9 also output 4:3."}, true},
        {1120, [](Settings& t) { t.recordingFormat = kRecordingAvi; }, [](Settings& t) { t.recordingFormat = 0; },
         A::SettingChanged, "menu", recording, {u"錄影格式：MP4（檔案較小）。", u"Recording format: MP4 (smaller files)."}},
        {1121, nullptr, [](Settings& t) { t.recordingFormat = 1; }, A::SettingChanged, "menu", recording,
         {u"錄影格式：AVI（快速完成、檔案較大）。", u"Recording format: AVI (fast finish, larger files)."}},
        {1130, [](Settings& t) { t.videoFilter = 4; }, [](Settings& t) { t.videoFilter = 0; }, A::SettingChanged,
         "menu presenter present", filter, filterDone},
        {1135, nullptr, [](Settings& t) { t.videoFilter = 5; }, A::SettingChanged, "menu presenter present", filter,
         filterDone},
        {1140, nullptr, [](Settings& t) { t.videoFilter = 10; }, A::SettingChanged, "menu presenter present", filter,
         filterDone},
        {1141, nullptr, [](Settings& t) { t.fullSpeedMute = true; }, A::SettingChanged, "menu rearm", mute,
         {u"全速音訊：靜音。", u"Full-speed audio: muted."}},
        {1141, [](Settings& t) { t.fullSpeedMute = true; }, [](Settings& t) { t.fullSpeedMute = false; },
         A::SettingChanged, "menu rearm", mute, {u"全速音訊：同步加速播放。", u"Full-speed audio: accelerated playback."}},
        {1142, nullptr, [](Settings& t) { t.crtFullBrightness = 60; }, A::SettingChanged, "menu presenter present",
         brightness, {u"CRT 完整亮度：60%", u"CRT Full brightness: 60%"}},
        {1149, nullptr, [](Settings& t) { t.crtFullBrightness = 200; }, A::SettingChanged, "menu presenter present",
         brightness, {u"CRT 完整亮度：200%", u"CRT Full brightness: 200%"}},
        {1151, nullptr, nullptr, A::InputSettings, "", {}, {}, false, 1},
        {1152, nullptr, nullptr, A::InputSettings, "", {}, {}, false, 2},
        {1153, nullptr, nullptr, A::HotkeySettings, "", {}, {}},
        {1161, nullptr, nullptr, A::None, "", {}, {}},
        {1162, nullptr, nullptr, A::None, "", {}, {}},
        {1161, [](Settings& t) { t.cheat = true; }, nullptr, A::CheatManager, "", {}, {}},
        {1162, [](Settings& t) { t.cheat = true; }, nullptr, A::LockAllCheats, "", {}, {}},
        {1171, nullptr, nullptr, A::SwitchLanguage, "", {}, {}, false, 0, 0},
        {1176, nullptr, nullptr, A::SwitchLanguage, "", {}, {}, false, 0, 5},
        {1201, nullptr, nullptr, A::About, "", {}, {}},
        {1202, nullptr, nullptr, A::Diagnostic, "", {}, {}},
        {1000, nullptr, nullptr, A::None, "", {}, {}},
        {1106, nullptr, nullptr, A::None, "", {}, {}},
        {1150, nullptr, nullptr, A::None, "", {}, {}},
        {1177, nullptr, nullptr, A::None, "", {}, {}},
        {1203, nullptr, nullptr, A::None, "", {}, {}},
    };
    for (const Case& c : cases) {
        // Each row starts from English defaults and applies before. It builds the expected
        // settings by applying after to a copy, so a row with a null after requires the command to
        // change nothing.
        Settings settings = defaultSettings(kLanguageEnglish);
        if (c.before != nullptr) c.before(settings);
        Settings expected = settings;
        if (c.after != nullptr) c.after(expected);
        const CommandDecision d = decideCommand(c.id, settings);
        const std::string what = "command " + std::to_string(c.id);
        EXPECT_EQ(d.action, c.action) << what;
        EXPECT_EQ(settings, expected) << what;
        EXPECT_EQ(effectsOf(d.effects), c.effects) << what;
        // A command saves exactly when its row lists a failure prefix, so an empty prefix marks a
        // command that changes no stored setting.
        EXPECT_EQ(d.save, !c.failurePrefix.empty()) << what;
        EXPECT_EQ(d.failurePrefix.english, c.failurePrefix.english) << what;
        EXPECT_EQ(d.failurePrefix.traditionalChinese, c.failurePrefix.traditionalChinese) << what;
        EXPECT_EQ(d.success.english, c.success.english) << what;
        EXPECT_EQ(d.success.traditionalChinese, c.success.traditionalChinese) << what;
        EXPECT_EQ(d.successIsOperationMessage, c.operationMessage) << what;
        EXPECT_EQ(d.player, c.player) << what;
        EXPECT_EQ(d.language, c.language) << what;
    }
}

TEST(KeyRouter, RoutesKeysAsTheWindowHandlesThem) {
    // Each row sends one key message to routeKey with the default hotkeys, then compares all eight
    // decision fields with a named expectation.
    const HotkeyBindings hotkeys = defaultHotkeyBindings();
    // The 255 and 300 rows below sit on either side of the top of the key table.
    constexpr std::uint32_t kEscape = 0x1B, kReturn = 0x0D, kF5 = 116, kF10 = 121, kZ = 90, kBackspace = 8;
    struct Case {
        const char* what;
        KeyEvent event;
        KeyDecision expected;
    };
    // KeyEvent fields in order: message, key code, auto-repeat, Alt held, fullscreen.
    auto down = [](std::uint32_t key, bool repeat = false, bool alt = false, bool fullscreen = false) {
        return KeyEvent{KeyMessage::KeyDown, key, repeat, alt, fullscreen};
    };
    // System-key events are always built with fullscreen off.
    auto sys = [](KeyMessage m, std::uint32_t key, bool repeat, bool alt) { return KeyEvent{m, key, repeat, alt, false}; };
    KeyDecision pad;
    // An ordinary key press sets the key's state and feeds the cheat-sequence watcher. It also
    // pushes the pad words and still goes to default handling.
    pad.setKeyState = pad.watchCheatSequence = pad.pushPadWords = pad.callDefault = true;
    KeyDecision release;
    // A release clears the key state instead of setting it, and is otherwise like a press.
    release.clearKeyState = release.watchCheatSequence = release.pushPadWords = release.callDefault = true;
    KeyDecision sysRelease;
    // A system-key release clears state and pushes pad words, but does not feed the cheat watcher.
    sysRelease.clearKeyState = sysRelease.pushPadWords = sysRelease.callDefault = true;
    // No flag raised and no hotkey action: the message is consumed.
    KeyDecision none;
    KeyDecision passOn;
    // Only default handling, for keys the window does not use itself.
    passOn.callDefault = true;
    // A hotkey press only runs its action: it sets no key state, pushes no pad words and gets no
    // default handling.
    auto action = [](std::int32_t a) {
        KeyDecision d;
        d.hotkeyAction = a;
        return d;
    };
    KeyDecision leave;
    leave.leaveFullscreen = true;
    KeyDecision toggle;
    toggle.toggleFullscreen = true;

    // The auto-repeat of a hotkey or of Alt+Enter is swallowed, while a pad key's auto-repeat is
    // routed like a fresh press. 255 is still a pad key, but 300 is only passed on. With Alt held,
    // F5 and Z go to default handling instead of their roles.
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
        {"the last key of the key table", down(255), pad},
        {"a key above 255", down(300), passOn},
        {"releasing a hotkey key touches nothing", {KeyMessage::KeyUp, kF5, true, false, false}, none},
        {"releasing a pad key", {KeyMessage::KeyUp, kZ, true, false, false}, release},
        {"releasing the last key of the key table", {KeyMessage::KeyUp, 255, true, false, false}, release},
        {"releasing a key above 255", {KeyMessage::KeyUp, 300, true, false, false}, passOn},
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
        // Fields are compared one by one, so a failure names both the field and the row.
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

// The default keys of the nine actions, each running its own action: save
// state (0) F5, load state (1) F7, cycle slot (2) F6, screenshot (3) F8,
// recording start (4) F9, stop (5) F10, FPS (6) F12, full speed (7)
// Backspace, lock all cheats (8) VK_OEM_PLUS.
TEST(KeyRouter, EachDefaultHotkeyKeyRunsItsAction) {
    // Each pair holds a key code and an action index, in the order of the comment above.
    const std::pair<std::uint32_t, std::int32_t> keys[] = {
        {116, 0}, {118, 1}, {117, 2}, {119, 3}, {120, 4}, {121, 5}, {123, 6}, {8, 7}, {187, 8},
    };
    for (const auto& [key, action] : keys) {
        // Each key is sent as a fresh KeyDown with no Alt, no repeat and no fullscreen.
        EXPECT_EQ(routeKey({KeyMessage::KeyDown, key, false, false, false}, defaultHotkeyBindings()).hotkeyAction,
                  action)
            << key;
    }
}

TEST(KeyRouter, TheFirstActionBoundToAKeyWins) {
    HotkeyBindings h = defaultHotkeyBindings();
    h.key[kHotkeyScreenshot] = 116;  // also save_state's F5
    // With F5 bound to two actions, the lower-numbered one wins: save state (0) over screenshot
    // (3).
    EXPECT_EQ(matchHotkeyKey(h, 116), kHotkeySaveState);
    // Key 0 matches nothing while every action still has a real key.
    EXPECT_EQ(matchHotkeyKey(h, 0), -1);
    // Setting save state's key to 0 unbinds it; key 0 still matches no action, so 0 means unbound
    // rather than a key.
    h.key[kHotkeySaveState] = 0;
    EXPECT_EQ(matchHotkeyKey(h, 0), -1);  // an unbound action is not key 0
    // 256 lies past the key table and matches nothing.
    EXPECT_EQ(matchHotkeyKey(h, 256), -1);
}

// Gathers the ids of command items at any depth, in tree order, recursing into the children of
// every item.
void collectIds(const std::vector<MenuItem>& items, std::vector<std::int32_t>& ids) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command) ids.push_back(item.id);
        collectIds(item.children, ids);
    }
}

TEST(MenuModel, HasEveryCommandOnceAndTheCheatsMenuOnlyWithTheFeature) {
    const auto without = buildMenuModel(false);
    const auto with = buildMenuModel(true);
    // Without the feature the top level has five menus. With it there are six, and Cheats sits at
    // index 3, between Input and Language.
    ASSERT_EQ(without.size(), 5u);
    ASSERT_EQ(with.size(), 6u);
    EXPECT_EQ(with[3].english, u"&Cheats");
    std::vector<std::u16string> tops;
    for (const MenuItem& m : without) tops.push_back(m.english);
    EXPECT_EQ(tops, (std::vector<std::u16string>{u"&File", u"&View", u"&Input", u"&Language", u"&Help"}));

    std::vector<std::int32_t> ids;
    collectIds(with, ids);
    const std::set<std::int32_t> unique(ids.begin(), ids.end());
    // A duplicate would shrink the set, so equal sizes mean each command id appears once.
    EXPECT_EQ(unique.size(), ids.size());
    // The fixed ids plus four ranges: scale, filters, brightness steps and languages. 1141 falls
    // between the filter and brightness ranges and is listed alone as the mute toggle.
    std::set<std::int32_t> expected{1001, 1002, 1003, 1004, 1110, 1111, 1112, 1113, 1120, 1121, 1141,
                                    1151, 1152, 1153, 1161, 1162, 1201, 1202};
    for (int id = 1101; id <= 1105; ++id) expected.insert(id);
    for (int id = 1130; id <= 1140; ++id) expected.insert(id);
    for (int id = 1142; id <= 1149; ++id) expected.insert(id);
    for (int id = 1171; id <= 1176; ++id) expected.insert(id);
    EXPECT_EQ(unique, expected);
    ids.clear();
    collectIds(without, ids);
    // Without the feature, neither cheat command appears anywhere in the tree.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1161) + std::count(ids.begin(), ids.end(), 1162), 0);

    // The brightness submenu, under Video Filter, reads 60% to 200%.
    ASSERT_GT(without[1].children.size(), 3u);
    // Separators count as children here. Index 3 under View is Video Filter, and index 9 below it
    // is the brightness popup, matching the full tree listed in the next test.
    const MenuItem& filters = without[1].children[3];
    ASSERT_GT(filters.children.size(), 9u);
    const MenuItem& brightness = filters.children[9];
    ASSERT_EQ(brightness.children.size(), 8u);
    EXPECT_EQ(brightness.children.front().english, u"60%");
    EXPECT_EQ(brightness.children.back().english, u"200%");
}

// One line of the menu tree: a popup, a command or a separator, at its depth.
struct MenuRow {
    // Nesting level, 0 for the top-level menus.
    int depth;
    std::int32_t id;  // kPopupRow, kSeparatorRow or the command
    std::u16string english;
    std::u16string traditionalChinese;
    // Defaulted equality compares all four fields, so one ASSERT_EQ checks depth, id and both
    // texts.
    bool operator==(const MenuRow&) const = default;
};
// Popups use -1 and separators 0, values that no command in the tree takes, since its ids start at
// 1001.
constexpr std::int32_t kPopupRow = -1;
constexpr std::int32_t kSeparatorRow = 0;

// Walks the tree depth-first, writing a popup's row before its children at one level deeper;
// separator rows get empty texts.
void flatten(const std::vector<MenuItem>& items, int depth, std::vector<MenuRow>& rows) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Kind::Separator: rows.push_back({depth, kSeparatorRow, {}, {}}); break;
            case MenuItem::Kind::Command:
                rows.push_back({depth, item.id, item.english, item.traditionalChinese});
                break;
            case MenuItem::Kind::Popup:
                rows.push_back({depth, kPopupRow, item.english, item.traditionalChinese});
                flatten(item.children, depth + 1, rows);
                break;
        }
    }
}

std::string describe(const MenuRow& row) {
    // Builds a readable row for failure messages. It writes two spaces per depth, then ">" for a
    // popup, "-" for a separator, or the id for a command, then the English text. A depth-2 row
    // for 1101 "1x" reads "    11011x".
    std::string text(static_cast<std::size_t>(2 * row.depth), ' ');
    text += row.id == kPopupRow ? ">" : row.id == kSeparatorRow ? "-" : std::to_string(row.id);
    // Only code units below 0x80 are kept as they are; every other one prints as '?'.
    for (char16_t c : row.english) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return text;
}

TEST(MenuModel, TheWholeTreeInBothLanguages) {
    struct Row {
        int depth;
        std::int32_t id;
        const char16_t* english;
        const char16_t* traditionalChinese;  // null: the same in every language
    };
    // The whole expected tree, Cheats included. Rows with a null Chinese text expect the English
    // text in both languages, which the loop below fills in.
    const Row tree[] = {
        {0, kPopupRow, u"&File", u"檔案(&F)"},
        {1, 1001, u"&Load ROM...\tCtrl+O", u"載入卡帶 ROM(&O)...\tCtrl+O"},
        {1, 1003, u"&Restart game", u"重新啟動遊戲(&R)"},
        {1, 1004, u"Cycle save-state slot (0-9)", u"切換即時存檔槽位（0–9）"},
        {1, kSeparatorRow, u"", nullptr},
        {1, 1002, u"E&xit", u"結束(&X)"},
        {0, kPopupRow, u"&View", u"檢視(&V)"},
        {1, kPopupRow, u"Integer &Scale", u"整數縮放(&S)"},
        {2, 1101, u"1x", nullptr},
        {2, 1102, u"2x", nullptr},
        {2, 1103, u"3x", nullptr},
        {2, 1104, u"4x", nullptr},
        {2, 1105, u"5x", nullptr},
        {1, 1110, u"&Fullscreen\tAlt+Enter", u"全螢幕(&F)\tAlt+Enter"},
        {1, 1113, u"Display as 4:3 (default)", u"以 4:3 顯示（預設）"},
        {1, kPopupRow, u"Video &Filter", u"顯示濾鏡(&V)"},
        {2, 1130, u"Nearest (default)", u"原始像素（Nearest，預設）"},
        {2, 1131, u"Bilinear smoothing", u"雙線性柔化"},
        {2, kSeparatorRow, u"", nullptr},
        {2, 1132, u"Scanline 25%", nullptr},
        {2, 1133, u"Scanline 50%", nullptr},
        {2, 1134, u"Scanline 75%", nullptr},
        {2, kSeparatorRow, u"", nullptr},
        {2, 1135, u"CRT Lite", nullptr},
        {2, 1136, u"CRT Full", u"CRT 完整"},
        {2, kPopupRow, u"CRT Full brightness", u"CRT 完整亮度"},
        {3, 1142, u"60%", nullptr},
        {3, 1143, u"80%", nullptr},
        {3, 1144, u"100%", nullptr},
        {3, 1145, u"120%", nullptr},
        {3, 1146, u"140%", nullptr},
        {3, 1147, u"160%", nullptr},
        {3, 1148, u"180%", nullptr},
        {3, 1149, u"200%", nullptr},
        {2, kSeparatorRow, u"", nullptr},
        {2, 1137, u"HQ2x", nullptr},
        {2, 1138, u"xBRZ", nullptr},
        {2, kSeparatorRow, u"", nullptr},
        {2, 1139, u"NTSC", nullptr},
        {2, 1140, u"Composite", nullptr},
        {1, 1111, u"Motion smoothing (reduce LCD judder)", u"動態平滑（減少液晶跳格）"},
        {1, 1141, u"Mute during full speed", u"全速時靜音"},
        {1, 1112, u"Hide hotkey operation messages (errors remain visible)", u"隱藏快捷鍵操作訊息（錯誤仍顯示）"},
        {1, kSeparatorRow, u"", nullptr},
        {1, kPopupRow, u"&Recording format", u"錄影格式(&R)"},
        {2, 1120, u"MP4 (smaller files)", u"MP4（檔案較小）"},
        {2, 1121, u"AVI (fast finish, larger files)", u"AVI（快速完成、檔案較大）"},
        {0, kPopupRow, u"&Input", u"輸入(&I)"},
        {1, 1151, u"P1 Keyboard / Controller...", u"P1 鍵盤／搖桿設定..."},
        {1, 1152, u"P2 Keyboard / Controller...", u"P2 鍵盤／搖桿設定..."},
        {1, kSeparatorRow, u"", nullptr},
        {1, 1153, u"Hotkey Settings...", u"快捷鍵設定..."},
        {0, kPopupRow, u"&Cheats", u"金手指(&C)"},
        {1, 1161, u"Memory Search / Cheat Manager...", u"記憶體搜尋／金手指管理..."},
        {1, kSeparatorRow, u"", nullptr},
        {1, 1162, u"Lock all cheats", u"鎖定全部金手指"},
        {0, kPopupRow, u"&Language", u"語言(&L)"},
        {1, 1171, u"繁體中文 (&T)", nullptr},
        {1, 1172, u"&English", nullptr},
        {1, 1173, u"日本語 (&J)", nullptr},
        {1, 1174, u"&Français", nullptr},
        {1, 1175, u"&Español", nullptr},
        {1, 1176, u"简体中文 (&S)", nullptr},
        {0, kPopupRow, u"&Help", u"說明(&H)"},
        {1, 1202, u"&Performance diagnostic: start / stop and save", u"效能診斷：開始／停止並儲存(&P)"},
        {1, kSeparatorRow, u"", nullptr},
        {1, 1201, u"&About Zorv", u"關於 Zorv(&A)"},
    };
    std::vector<MenuRow> withCheats;
    std::vector<MenuRow> withoutCheats;
    // inCheats is set again at every top-level row, so it covers the Cheats popup and every row
    // under it, up to the next menu. Those rows are left out of the expectation without the
    // feature.
    bool inCheats = false;
    for (const Row& row : tree) {
        const MenuRow line{row.depth, row.id, row.english,
                           row.traditionalChinese != nullptr ? row.traditionalChinese : row.english};
        if (row.depth == 0) inCheats = line.english == u"&Cheats";
        withCheats.push_back(line);
        if (!inCheats) withoutCheats.push_back(line);
    }
    // Builds and flattens both variants from depth 0.
    for (const bool cheats : {true, false}) {
        std::vector<MenuRow> built;
        flatten(buildMenuModel(cheats), 0, built);
        const std::vector<MenuRow>& expected = cheats ? withCheats : withoutCheats;
        // The size check does not stop the test, and rows are then compared up to the shorter
        // length, so a missing or extra row still shows the first line that differs.
        EXPECT_EQ(built.size(), expected.size()) << "cheats " << cheats;
        for (std::size_t i = 0; i < std::min(built.size(), expected.size()); ++i) {
            // ASSERT stops at the first mismatch, since every later row would be shifted as well.
            ASSERT_EQ(built[i], expected[i]) << "cheats " << cheats << ", row " << i << ": built " << describe(built[i])
                                             << ", expected " << describe(expected[i]);
        }
    }
}

TEST(MenuModel, MarksFollowTheSettingsAndTheGame) {
    // Japanese defaults, with a non-default choice in every radio group and the cheat feature on.
    Settings s = defaultSettings(kLanguageJapanese);
    s.integerScale = 3;
    s.videoFilter = kFilterXbrz;
    s.crtFullBrightness = 180;
    s.recordingFormat = kRecordingAvi;
    s.fullscreen = true;
    s.cheat = true;
    // An id not listed in enables counts as enabled.
    auto enabled = [](const MenuMarks& m, std::int32_t id) {
        for (const MenuEnable& e : m.enables) {
            if (e.id == id) return e.enabled;
        }
        return true;
    };
    // Across these three calls, the first fact gates restart (1003) and the cheat manager (1161),
    // while cycling slots (1004) stays enabled. Lock all cheats (1162) is enabled only with the
    // first fact true and the second false.
    MenuMarks m = computeMenuMarks(s, {false, true, true});
    std::vector<std::array<std::int32_t, 3>> radios;
    for (const MenuRadioGroup& r : m.radios) radios.push_back({r.first, r.last, r.chosen});
    // Each group is first id, last id and chosen id. Scale 3 gives 1103 and xBRZ gives 1138. 180%
    // gives 1142 + (180 − 60)/20 = 1148, AVI gives 1121 and Japanese gives 1173.
    EXPECT_EQ(radios, (std::vector<std::array<std::int32_t, 3>>{
                          {1101, 1105, 1103}, {1130, 1140, 1138}, {1142, 1149, 1148}, {1120, 1121, 1121}, {1171, 1176, 1173}}));
    for (const MenuMark& c : m.checks) {
        // The expected marks are fullscreen, 4:3 from the defaults, and the diagnostic from the
        // facts. Smoothing, mute and hiding stay unchecked.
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

    // Each check mark follows its own setting alone.
    struct Check {
        std::int32_t id;
        // Each setter raises exactly one setting or fact on a base where every checkable toggle is
        // off.
        void (*set)(Settings&, MenuFacts&);
    };
    const Check checks[] = {
        {1110, [](Settings& t, MenuFacts&) { t.fullscreen = true; }},
        {1113, [](Settings& t, MenuFacts&) { t.displayFourThree = true; }},
        {1111, [](Settings& t, MenuFacts&) { t.motionSmoothing = true; }},
        {1141, [](Settings& t, MenuFacts&) { t.fullSpeedMute = true; }},
        {1112, [](Settings& t, MenuFacts&) { t.hideOperationMessages = true; }},
        {1202, [](Settings&, MenuFacts& f) { f.traceActive = true; }},
    };
    for (const Check& c : checks) {
        Settings t = defaultSettings(kLanguageEnglish);
        // Clearing every toggle that has a check mark leaves the one setter as the only source of
        // a checked id.
        t.fullscreen = t.displayFourThree = t.motionSmoothing = t.fullSpeedMute = t.hideOperationMessages = false;
        MenuFacts facts;
        c.set(t, facts);
        std::vector<std::int32_t> checked;
        for (const MenuMark& mark : computeMenuMarks(t, facts).checks) {
            if (mark.checked) checked.push_back(mark.id);
        }
        // Exactly one checked id per row shows that no mark reads another setting; for example,
        // 4:3 does not follow fullscreen.
        EXPECT_EQ(checked, std::vector<std::int32_t>{c.id});
    }
}

}  // namespace
}  // namespace qira::shell
