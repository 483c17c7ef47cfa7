#include "shell/Configuration.h"

#include "shell/TextEncoding.h"

namespace qira::shell {

namespace {

using qira::state::PathKind;

// Index of `value` among `names`, or -1.
template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A decimal value within [low, high], written into `field` only when valid.
void setDecimal(std::int32_t& field, std::string_view value, std::uint32_t low, std::uint32_t high) {
    const DecimalResult parsed = parseDecimal(value);
    if (parsed.ok && parsed.value >= low && parsed.value <= high) {
        field = static_cast<std::int32_t>(parsed.value);
    }
}

void setControllerButton(ControllerButton& field, std::string_view value) {
    const DecimalResult parsed = parseDecimal(value);
    if (parsed.ok && isValidControllerButton(parsed.value)) {
        field = static_cast<ControllerButton>(parsed.value);
    }
}

void setName(std::int32_t& field, int index) {
    if (index >= 0) {
        field = index;
    }
}

bool* booleanField(Settings& settings, std::string_view key) {
    if (key == "fullscreen") return &settings.fullscreen;
    if (key == "display_four_three") return &settings.displayFourThree;
    if (key == "motion_smoothing") return &settings.motionSmoothing;
    if (key == "presentation_trace") return &settings.presentationTrace;
    if (key == "full_speed_mute") return &settings.fullSpeedMute;
    if (key == "hide_operation_messages") return &settings.hideOperationMessages;
    if (key == "cheat") return &settings.cheat;
    return nullptr;
}

// The part of a player key after "p1_" or "p2_".
void applyPlayerKey(PadBindings& bindings, std::string_view rest, std::string_view value) {
    if (rest == "device") {
        setDecimal(bindings.device, value, kDeviceKeyboard, kDeviceLastJoystick);
        return;
    }
    if (rest.starts_with("pad_")) {
        const int button = indexOf(kPadButtonNames, rest.substr(4));
        if (button >= 0) {
            setControllerButton(bindings.pad[static_cast<std::size_t>(button)], value);
        }
        return;
    }
    const int button = indexOf(kPadButtonNames, rest);
    if (button >= 0) {
        setDecimal(bindings.key[static_cast<std::size_t>(button)], value, 0, 255);
    }
}

// The part of a hotkey key after "hotkey_pad_".
void applyHotkeyPadKey(HotkeyBindings& hotkeys, std::string_view rest, std::string_view value) {
    constexpr std::string_view kDeviceSuffix = "_device";
    if (rest.ends_with(kDeviceSuffix)) {
        const int action = indexOf(kHotkeyActionNames, rest.substr(0, rest.size() - kDeviceSuffix.size()));
        if (action >= 0) {
            setDecimal(hotkeys.padDevice[static_cast<std::size_t>(action)], value, kDeviceFirstXInput,
                       kDeviceLastJoystick);
        }
        return;
    }
    const int action = indexOf(kHotkeyActionNames, rest);
    if (action >= 0) {
        setControllerButton(hotkeys.padButton[static_cast<std::size_t>(action)], value);
    }
}

// One key=value line. `keyLines` records which hotkey_<action> lines were
// seen, whatever their values.
void applyLine(Settings& settings, std::string_view key, std::string_view value,
               std::array<bool, kHotkeyCount>& keyLines) {
    if (bool* flag = booleanField(settings, key)) {
        *flag = value == "1";
    } else if (key == "integer_scale") {
        setDecimal(settings.integerScale, value, 1, 5);
    } else if (key == "crt_full_brightness") {
        const DecimalResult parsed = parseDecimal(value);
        if (parsed.ok && parsed.value >= 60 && parsed.value <= 200 && (parsed.value - 60) % 20 == 0) {
            settings.crtFullBrightness = static_cast<std::int32_t>(parsed.value);
        }
    } else if (key == "video_filter") {
        setName(settings.videoFilter, indexOf(kVideoFilterNames, value));
    } else if (key == "recording_format") {
        setName(settings.recordingFormat, indexOf(kRecordingFormatNames, value));
    } else if (key == "language") {
        setName(settings.language, indexOf(kLanguageNames, value));
    } else if (key == "last_rom_directory") {
        Utf16Result folder = utf8ToWide(value);
        if (folder.ok) {
            settings.lastRomDirectory = std::move(folder.text);
        }
    } else if (key.starts_with("p1_")) {
        applyPlayerKey(settings.p1, key.substr(3), value);
    } else if (key.starts_with("p2_")) {
        applyPlayerKey(settings.p2, key.substr(3), value);
    } else if (key.starts_with("hotkey_pad_")) {
        applyHotkeyPadKey(settings.hotkeys, key.substr(11), value);
    } else if (key.starts_with("hotkey_")) {
        const int action = indexOf(kHotkeyActionNames, key.substr(7));
        if (action >= 0) {
            keyLines[static_cast<std::size_t>(action)] = true;
            setDecimal(settings.hotkeys.key[static_cast<std::size_t>(action)], value, 0, 255);
        }
    }
}

// Files from before four of the hotkeys existed: an action added later that
// has no line of its own gives up its default key when an older action
// already uses it.
void unbindCollidingNewHotkeys(HotkeyBindings& hotkeys, const std::array<bool, kHotkeyCount>& keyLines) {
    constexpr std::array<HotkeyAction, 4> kLaterActions{kHotkeyFpsToggle, kHotkeyFullSpeed, kHotkeyCycleStateSlot,
                                                        kHotkeyLockAllCheats};
    for (const HotkeyAction action : kLaterActions) {
        const auto a = static_cast<std::size_t>(action);
        if (keyLines[a] || hotkeys.key[a] == 0) {
            continue;
        }
        for (std::size_t other = 0; other < hotkeys.key.size(); ++other) {
            if (other != a && hotkeys.key[other] == hotkeys.key[a]) {
                hotkeys.key[a] = 0;
                break;
            }
        }
    }
}

void appendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key);
    text.push_back('=');
    text.append(value);
    text.push_back('\n');
}

void appendNumber(std::string& text, std::string_view key, std::int64_t value) {
    appendLine(text, key, std::to_string(value));
}

void appendFlag(std::string& text, std::string_view key, bool value) {
    appendLine(text, key, value ? "1" : "0");
}

std::string joinKey(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string key;
    key.reserve(a.size() + b.size() + c.size());
    key.append(a).append(b).append(c);
    return key;
}

ConfigurationFileRead unreadable(const Settings& defaults, std::wstring reason) {
    return {defaults, ConfigurationStatus::Unreadable, std::move(reason)};
}

}  // namespace

Settings parseConfigurationText(std::string_view text, const Settings& defaults) {
    Settings settings = defaults;
    std::array<bool, kHotkeyCount> keyLines{};
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() > kConfigurationMaxLine) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals > kConfigurationMaxKey) {
            continue;
        }
        const std::string_view value = line.substr(equals + 1);
        if (value.size() > kConfigurationMaxValue) {
            continue;
        }
        applyLine(settings, line.substr(0, equals), value, keyLines);
    }
    unbindCollidingNewHotkeys(settings.hotkeys, keyLines);
    if (!validateHotkeyBindings(settings.hotkeys)) {
        settings.hotkeys = defaultHotkeyBindings();
    }
    return settings;
}

bool validateHotkeyBindings(const HotkeyBindings& bindings) {
    for (std::size_t a = 0; a < kHotkeyCount; ++a) {
        for (std::size_t b = a + 1; b < kHotkeyCount; ++b) {
            if (bindings.key[a] != 0 && bindings.key[a] == bindings.key[b]) {
                return false;
            }
            if (bindings.padDevice[a] != 0 && bindings.padButton[a] != 0 &&
                bindings.padDevice[a] == bindings.padDevice[b] && bindings.padButton[a] == bindings.padButton[b]) {
                return false;
            }
        }
    }
    return true;
}

void writePlayerBindings(std::string& text, std::string_view prefix, const PadBindings& bindings) {
    appendNumber(text, joinKey(prefix, "device"), bindings.device);
    for (std::size_t i = 0; i < kPadButtonCount; ++i) {
        appendNumber(text, joinKey(prefix, kPadButtonNames[i]), bindings.key[i]);
    }
    for (std::size_t i = 0; i < kPadButtonCount; ++i) {
        appendNumber(text, joinKey(prefix, "pad_", kPadButtonNames[i]), bindings.pad[i]);
    }
}

std::string formatConfigurationText(const Settings& settings) {
    std::string text;
    text.reserve(4096);
    text.append("; Zorv portable configuration\n");
    text.append("; Unknown keys are ignored for forward and backward compatibility.\n");
    text.append("[Zorv]\n");
    text.append("version=1\n");
    appendNumber(text, "integer_scale", settings.integerScale);
    appendFlag(text, "fullscreen", settings.fullscreen);
    appendFlag(text, "display_four_three", settings.displayFourThree);
    appendFlag(text, "motion_smoothing", settings.motionSmoothing);
    const bool namedFilter = settings.videoFilter >= 1 && settings.videoFilter < kVideoFilterCount;
    appendLine(text, "video_filter",
               kVideoFilterNames[namedFilter ? static_cast<std::size_t>(settings.videoFilter) : 0]);
    appendNumber(text, "crt_full_brightness", settings.crtFullBrightness);
    appendFlag(text, "presentation_trace", settings.presentationTrace);
    appendFlag(text, "full_speed_mute", settings.fullSpeedMute);
    appendFlag(text, "hide_operation_messages", settings.hideOperationMessages);
    if (settings.cheat) {
        text.append("cheat=1\n");
    }
    appendLine(text, "recording_format", kRecordingFormatNames[settings.recordingFormat == kRecordingAvi ? 1 : 0]);
    const bool namedLanguage = settings.language >= 0 && settings.language < kLanguageCount;
    appendLine(text, "language",
               kLanguageNames[namedLanguage ? static_cast<std::size_t>(settings.language) : std::size_t{kLanguageEnglish}]);
    // A folder that cannot be written so that it reads back the same is left
    // out; a line break in it would also split the line.
    const Utf8Result folder = wideToUtf8(settings.lastRomDirectory);
    if (folder.ok && folder.bytes.size() <= kConfigurationMaxValue &&
        folder.bytes.find_first_of("\r\n") == std::string::npos) {
        appendLine(text, "last_rom_directory", folder.bytes);
    }
    writePlayerBindings(text, "p1_", settings.p1);
    writePlayerBindings(text, "p2_", settings.p2);
    for (std::size_t i = 0; i < kHotkeyCount; ++i) {
        appendNumber(text, joinKey("hotkey_", kHotkeyActionNames[i]), settings.hotkeys.key[i]);
    }
    for (std::size_t i = 0; i < kHotkeyCount; ++i) {
        appendNumber(text, joinKey("hotkey_pad_", kHotkeyActionNames[i], "_device"), settings.hotkeys.padDevice[i]);
        appendNumber(text, joinKey("hotkey_pad_", kHotkeyActionNames[i]), settings.hotkeys.padButton[i]);
    }
    return text;
}

ConfigurationFileRead readConfigurationFile(qira::state::MediaFileHost& host, const std::wstring& path,
                                            const Settings& defaults) {
    // The lower bound of the size is checked here rather than by the reader,
    // so that an empty file is told apart from one that is too large.
    const qira::state::BinaryFileResult file = qira::state::loadBinaryFile(host, path, 0, kConfigurationMaxSize);
    const std::wstring name = qira::state::fileNameOf(path);
    if (!file.ok || file.error != qira::state::kFileOk) {
        if (file.error == qira::state::kFileSizeOutOfRange) {
            return unreadable(defaults, name + L" is larger than 65,536 bytes.");
        }
        return unreadable(defaults, name + L" could not be read: " + file.message);
    }
    if (file.bytes.empty()) {
        return {defaults, ConfigurationStatus::Empty, {}};
    }
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    return {parseConfigurationText(text, defaults), ConfigurationStatus::Read, {}};
}

ConfigurationChoice chooseConfigurationFile(qira::state::MediaFileHost& host, const std::wstring& zorvIniPath,
                                            const std::wstring& qiraIniPath) {
    ConfigurationChoice choice;
    choice.zorvIni = host.probePath(zorvIniPath);
    if (choice.zorvIni != PathKind::File && host.probePath(qiraIniPath) == PathKind::File) {
        choice.path = qiraIniPath;
        choice.legacy = true;
    } else {
        choice.path = zorvIniPath;
    }
    return choice;
}

ConfigurationStartup readConfiguration(qira::state::MediaFileHost& host, const std::wstring& zorvIniPath,
                                       const std::wstring& qiraIniPath, const Settings& defaults) {
    const ConfigurationChoice choice = chooseConfigurationFile(host, zorvIniPath, qiraIniPath);
    ConfigurationStartup startup;
    startup.path = choice.path;
    startup.legacy = choice.legacy;
    startup.zorvIniFound = choice.zorvIni == PathKind::File;

    // Something named Zorv.ini that is not a regular file, or whose status
    // cannot be read, may hold what a write would destroy.
    std::wstring problem;
    if (choice.zorvIni == PathKind::Directory) {
        problem = qira::state::fileNameOf(zorvIniPath) + L" is a folder, not a file.";
    } else if (choice.zorvIni == PathKind::Unreadable) {
        problem = L"The status of " + qira::state::fileNameOf(zorvIniPath) + L" could not be read.";
    }

    ConfigurationFileRead read;
    if (choice.legacy || startup.zorvIniFound) {
        read = readConfigurationFile(host, choice.path, defaults);
    } else if (!problem.empty()) {
        read = unreadable(defaults, problem);
    } else {
        read = {defaults, ConfigurationStatus::Absent, {}};
    }
    startup.settings = std::move(read.settings);
    startup.status = read.status;
    startup.reason = std::move(read.reason);
    if (!problem.empty()) {
        startup.keepZorvIni = true;
        startup.reason = std::move(problem);
    } else if (startup.zorvIniFound && startup.status == ConfigurationStatus::Unreadable) {
        startup.keepZorvIni = true;
    }
    return startup;
}

qira::state::AtomicWriteResult writeConfiguration(qira::state::AtomicWriteHost& host, const std::wstring& zorvIniPath,
                                                  const Settings& settings) {
    const std::string text = formatConfigurationText(settings);
    return qira::state::writeFileAtomically(host, zorvIniPath, reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
}

}  // namespace qira::shell
