#include "shell/MenuModel.h"

namespace qira::shell {

namespace {

MenuItem command(std::int32_t id, std::u16string zh, std::u16string en) {
    return MenuItem{MenuItem::Kind::Command, id, std::move(zh), std::move(en), {}};
}
MenuItem same(std::int32_t id, std::u16string text) { return command(id, text, text); }
MenuItem separator() { return MenuItem{MenuItem::Kind::Separator, 0, {}, {}, {}}; }
MenuItem popup(std::u16string zh, std::u16string en, std::vector<MenuItem> children) {
    return MenuItem{MenuItem::Kind::Popup, 0, std::move(zh), std::move(en), std::move(children)};
}

}  // namespace

std::u16string brightnessItemText(std::int32_t id) {
    const int value = 60 + 20 * (id - kCmdBrightnessFirst);
    std::u16string text;
    for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
    text.push_back(u'%');
    return text;
}

std::vector<MenuItem> buildMenuModel(bool cheatFeature) {
    std::vector<MenuItem> bar;
    bar.push_back(popup(u"檔案(&F)", u"&File",
                        {command(kCmdLoadRom, u"載入卡帶 ROM(&O)...\tCtrl+O", u"&Load ROM...\tCtrl+O"),
                         command(kCmdRestart, u"重新啟動遊戲(&R)", u"&Restart game"),
                         command(kCmdCycleSlot, u"切換即時存檔槽位（0–9）", u"Cycle save-state slot (0-9)"),
                         separator(), command(kCmdExit, u"結束(&X)", u"E&xit")}));

    std::vector<MenuItem> scale;
    for (int i = 0; i < 5; ++i) {
        std::u16string text{static_cast<char16_t>(u'1' + i), u'x'};
        scale.push_back(same(kCmdScale1 + i, text));
    }
    std::vector<MenuItem> brightness;
    for (int id = kCmdBrightnessFirst; id <= kCmdBrightnessLast; ++id) brightness.push_back(same(id, brightnessItemText(id)));
    std::vector<MenuItem> filters{
        command(1130, u"原始像素（Nearest，預設）", u"Nearest (default)"),
        command(1131, u"雙線性柔化", u"Bilinear smoothing"),
        separator(),
        same(1132, u"Scanline 25%"),
        same(1133, u"Scanline 50%"),
        same(1134, u"Scanline 75%"),
        separator(),
        same(1135, u"CRT Lite"),
        command(1136, u"CRT 完整", u"CRT Full"),
        popup(u"CRT 完整亮度", u"CRT Full brightness", std::move(brightness)),
        separator(),
        same(1137, u"HQ2x"),
        same(1138, u"xBRZ"),
        separator(),
        same(1139, u"NTSC"),
        same(1140, u"Composite"),
    };
    bar.push_back(popup(
        u"檢視(&V)", u"&View",
        {popup(u"整數縮放(&S)", u"Integer &Scale", std::move(scale)),
         command(kCmdFullscreen, u"全螢幕(&F)\tAlt+Enter", u"&Fullscreen\tAlt+Enter"),
         command(kCmdFourThree, u"以 4:3 顯示（預設）", u"Display as 4:3 (default)"),
         popup(u"顯示濾鏡(&V)", u"Video &Filter", std::move(filters)),
         command(kCmdMotionSmoothing, u"動態平滑（減少液晶跳格）", u"Motion smoothing (reduce LCD judder)"),
         command(kCmdFullSpeedMute, u"全速時靜音", u"Mute during full speed"),
         command(kCmdHideMessages, u"隱藏快捷鍵操作訊息（錯誤仍顯示）",
                 u"Hide hotkey operation messages (errors remain visible)"),
         separator(),
         popup(u"錄影格式(&R)", u"&Recording format",
               {command(kCmdRecordMp4, u"MP4（檔案較小）", u"MP4 (smaller files)"),
                command(kCmdRecordAvi, u"AVI（快速完成、檔案較大）", u"AVI (fast finish, larger files)")})}));

    bar.push_back(popup(u"輸入(&I)", u"&Input",
                        {command(kCmdInputP1, u"P1 鍵盤／搖桿設定...", u"P1 Keyboard / Controller..."),
                         command(kCmdInputP2, u"P2 鍵盤／搖桿設定...", u"P2 Keyboard / Controller..."), separator(),
                         command(kCmdHotkeys, u"快捷鍵設定...", u"Hotkey Settings...")}));

    if (cheatFeature) {
        bar.push_back(popup(u"金手指(&C)", u"&Cheats",
                            {command(kCmdCheatManager, u"記憶體搜尋／金手指管理...", u"Memory Search / Cheat Manager..."),
                             separator(), command(kCmdLockAllCheats, u"鎖定全部金手指", u"Lock all cheats")}));
    }

    bar.push_back(popup(u"語言(&L)", u"&Language",
                        {same(1171, u"繁體中文 (&T)"), same(1172, u"&English"), same(1173, u"日本語 (&J)"),
                         same(1174, u"&Français"), same(1175, u"&Español"), same(1176, u"简体中文 (&S)")}));

    bar.push_back(popup(u"說明(&H)", u"&Help",
                        {command(kCmdDiagnostic, u"效能診斷：開始／停止並儲存(&P)",
                                 u"&Performance diagnostic: start / stop and save"),
                         separator(), command(kCmdAbout, u"關於 Zorv(&A)", u"&About Zorv")}));
    return bar;
}

MenuMarks computeMenuMarks(const Settings& s, const MenuFacts& facts) {
    MenuMarks marks;
    marks.enables.push_back({kCmdRestart, facts.sessionExists});
    marks.enables.push_back({kCmdCycleSlot, true});

    marks.radios.push_back({kCmdScale1, kCmdScale5, 1100 + s.integerScale});
    marks.radios.push_back({kCmdFilterFirst, kCmdFilterLast, kCmdFilterFirst + s.videoFilter});
    marks.radios.push_back(
        {kCmdBrightnessFirst, kCmdBrightnessLast, kCmdBrightnessFirst + (s.crtFullBrightness - 60) / 20});
    marks.radios.push_back({kCmdRecordMp4, kCmdRecordAvi, s.recordingFormat == kRecordingAvi ? kCmdRecordAvi : kCmdRecordMp4});
    marks.radios.push_back({kCmdLanguageFirst, kCmdLanguageLast, kCmdLanguageFirst + s.language});

    marks.checks.push_back({kCmdFullscreen, s.fullscreen});
    marks.checks.push_back({kCmdFourThree, s.displayFourThree});
    marks.checks.push_back({kCmdMotionSmoothing, s.motionSmoothing});
    marks.checks.push_back({kCmdFullSpeedMute, s.fullSpeedMute});
    marks.checks.push_back({kCmdHideMessages, s.hideOperationMessages});
    marks.checks.push_back({kCmdDiagnostic, facts.traceActive});

    if (s.cheat) {
        marks.enables.push_back({kCmdCheatManager, facts.sessionExists});
        marks.enables.push_back({kCmdLockAllCheats, facts.sessionExists && !facts.cheatListEmpty});
    }
    return marks;
}

}  // namespace qira::shell
