#include "shell/CommandTable.h"

#include <string>

#include "shell/MenuModel.h"

namespace qira::shell {

namespace {

const TextPair kConfigurationPrefix{u"設定無法儲存：", u"Configuration could not be saved: "};

std::u16string decimal(int value) {
    std::u16string text;
    for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
    return text;
}

CommandDecision changed(const TextPair& failurePrefix) {
    CommandDecision d;
    d.action = CommandAction::SettingChanged;
    d.effects.refreshMenu = true;
    d.save = true;
    d.failurePrefix = failurePrefix;
    return d;
}

CommandDecision simple(CommandAction action) {
    CommandDecision d;
    d.action = action;
    return d;
}

}  // namespace

CommandDecision decideCommand(std::int32_t id, Settings& s) {
    switch (id) {
        case kCmdLoadRom: return simple(CommandAction::LoadRom);
        case kCmdExit: return simple(CommandAction::Close);
        case kCmdRestart: return simple(CommandAction::Restart);
        case kCmdCycleSlot: return simple(CommandAction::CycleSlot);
        case kCmdFullscreen: return simple(CommandAction::ToggleFullscreen);
        case kCmdHotkeys: return simple(CommandAction::HotkeySettings);
        case kCmdAbout: return simple(CommandAction::About);
        case kCmdDiagnostic: return simple(CommandAction::Diagnostic);
        case kCmdInputP1:
        case kCmdInputP2: {
            CommandDecision d = simple(CommandAction::InputSettings);
            d.player = id - kCmdInputP1 + 1;
            return d;
        }
        case kCmdCheatManager: return simple(s.cheat ? CommandAction::CheatManager : CommandAction::None);
        case kCmdLockAllCheats: return simple(s.cheat ? CommandAction::LockAllCheats : CommandAction::None);
        case kCmdMotionSmoothing: {
            s.motionSmoothing = !s.motionSmoothing;
            CommandDecision d = changed(kConfigurationPrefix);
            d.effects.resetOutputDescriptor = true;
            return d;
        }
        case kCmdHideMessages: {
            s.hideOperationMessages = !s.hideOperationMessages;
            CommandDecision d = changed({u"操作訊息設定無法儲存：", u"Operation-message setting could not be saved: "});
            d.effects.hideStatusStrip = s.hideOperationMessages;
            return d;
        }
        case kCmdFourThree: {
            s.displayFourThree = !s.displayFourThree;
            CommandDecision d = changed({u"顯示比例設定無法儲存：", u"Display-aspect setting could not be saved: "});
            d.effects.presenterOptions = true;
            d.effects.layoutThenPresent = true;
            d.successIsOperationMessage = true;
            d.success = s.displayFourThree
                            ? TextPair{u"4:3 顯示已開啟；F8／F9 也會輸出 4:3。", u"4:3 display enabled; F8/F9 also output 4:3."}
                            : TextPair{u"4:3 顯示已關閉；F8／F9 保留原始比例。",
                                       u"4:3 display disabled; F8/F9 preserve the original aspect."};
            return d;
        }
        case kCmdRecordMp4:
        case kCmdRecordAvi: {
            s.recordingFormat = id == kCmdRecordAvi ? kRecordingAvi : kRecordingMp4;
            CommandDecision d = changed({u"錄影格式設定無法儲存：", u"Recording format could not be saved: "});
            d.success = id == kCmdRecordAvi
                            ? TextPair{u"錄影格式：AVI（快速完成、檔案較大）。", u"Recording format: AVI (fast finish, larger files)."}
                            : TextPair{u"錄影格式：MP4（檔案較小）。", u"Recording format: MP4 (smaller files)."};
            return d;
        }
        case kCmdFullSpeedMute: {
            s.fullSpeedMute = !s.fullSpeedMute;
            CommandDecision d = changed({u"全速音訊設定無法儲存：", u"Full-speed audio setting could not be saved: "});
            d.effects.rearmAudioIfFullSpeed = true;
            d.success = s.fullSpeedMute ? TextPair{u"全速音訊：靜音。", u"Full-speed audio: muted."}
                                        : TextPair{u"全速音訊：同步加速播放。", u"Full-speed audio: accelerated playback."};
            return d;
        }
        default: break;
    }
    if (id >= kCmdScale1 && id <= kCmdScale5) {
        s.integerScale = id - 1100;
        CommandDecision d = changed(kConfigurationPrefix);
        d.effects.resizeWindow = true;
        return d;
    }
    if (id >= kCmdFilterFirst && id <= kCmdFilterLast) {
        s.videoFilter = id - kCmdFilterFirst;
        CommandDecision d = changed({u"濾鏡設定無法儲存：", u"Video filter setting could not be saved: "});
        d.effects.presenterOptions = true;
        d.effects.present = true;
        d.success = {u"顯示濾鏡已套用並儲存。F8／F9 不會套用濾鏡。", u"Video filter applied and saved. F8/F9 remain unfiltered."};
        return d;
    }
    if (id >= kCmdBrightnessFirst && id <= kCmdBrightnessLast) {
        s.crtFullBrightness = 20 * (id - kCmdBrightnessFirst) + 60;
        CommandDecision d = changed({u"CRT 亮度設定無法儲存：", u"CRT brightness setting could not be saved: "});
        d.effects.presenterOptions = true;
        d.effects.present = true;
        const std::u16string value = decimal(s.crtFullBrightness) + u"%";
        d.success = {u"CRT 完整亮度：" + value, u"CRT Full brightness: " + value};
        return d;
    }
    if (id >= kCmdLanguageFirst && id <= kCmdLanguageLast) {
        CommandDecision d = simple(CommandAction::SwitchLanguage);
        d.language = id - kCmdLanguageFirst;
        return d;
    }
    return simple(CommandAction::None);
}

}  // namespace qira::shell
