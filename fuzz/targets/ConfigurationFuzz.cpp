// Zorv.ini as start-up reads it: the bytes as Zorv.ini through the bounded
// read and the strict parser (hotkey migration and check included), the
// same bytes as a lone qira.ini that start-up moves into a new Zorv.ini
// through the atomic writer, and the written file read back. Every setting
// read must lie in its range, the hotkeys must pass their check, and what
// is written must read back as the same settings. The UTF-8 and UTF-16
// conversions and the decimal reader also run on the raw bytes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "MemoryWriteHost.h"
#include "shell/Configuration.h"
#include "shell/TextEncoding.h"

namespace {

using namespace qira;
using namespace qira::shell;

const std::wstring kFolder = L"C:\\zorv";
const std::wstring kZorvIni = kFolder + L"\\Zorv.ini";
const std::wstring kQiraIni = kFolder + L"\\qira.ini";

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

bool validPlayer(const PadBindings& player) {
    if (!inRange(player.device, kDeviceKeyboard, kDeviceLastJoystick)) return false;
    for (std::size_t i = 0; i < kPadButtonCount; ++i) {
        if (!inRange(player.key[i], 0, 255) || !isValidControllerButton(player.pad[i])) return false;
    }
    return true;
}

// What every parsed configuration promises, whatever the text.
void expectValidSettings(const Settings& s) {
    fuzz::fuzzExpect(inRange(s.integerScale, 1, 5), "integer_scale out of range");
    fuzz::fuzzExpect(inRange(s.crtFullBrightness, 60, 200) && (s.crtFullBrightness - 60) % 20 == 0,
                     "crt_full_brightness out of range");
    fuzz::fuzzExpect(inRange(s.videoFilter, 0, kVideoFilterCount - 1), "video_filter out of range");
    fuzz::fuzzExpect(inRange(s.recordingFormat, kRecordingMp4, kRecordingAvi), "recording_format out of range");
    fuzz::fuzzExpect(inRange(s.language, 0, kLanguageCount - 1), "language out of range");
    fuzz::fuzzExpect(validPlayer(s.p1) && validPlayer(s.p2), "a player binding out of range");
    for (std::size_t i = 0; i < kHotkeyCount; ++i) {
        fuzz::fuzzExpect(inRange(s.hotkeys.key[i], 0, 255), "a hotkey key out of range");
        fuzz::fuzzExpect(s.hotkeys.padDevice[i] == 0 || inRange(s.hotkeys.padDevice[i], kDeviceFirstXInput, kDeviceLastJoystick),
                         "a hotkey device out of range");
        fuzz::fuzzExpect(isValidControllerButton(s.hotkeys.padButton[i]), "a hotkey button out of range");
    }
    fuzz::fuzzExpect(validateHotkeyBindings(s.hotkeys), "the hotkeys read do not pass their own check");
    fuzz::fuzzExpect(s.lastRomDirectory.find(u'\0') == std::u16string::npos && wideToUtf8(s.lastRomDirectory).ok,
                     "last_rom_directory is not well-formed text");
}

// The settings as the file the writer makes reads them back: a folder the
// file cannot hold (a line break in it) is left out and the default stays.
Settings asWritten(Settings s, const Settings& defaults) {
    const Utf8Result folder = wideToUtf8(s.lastRomDirectory);
    if (!folder.ok || folder.bytes.size() > kConfigurationMaxValue ||
        folder.bytes.find_first_of("\r\n") != std::string::npos) {
        s.lastRomDirectory = defaults.lastRomDirectory;
    }
    return s;
}

// The decimal reader against the plain definition.
void checkDecimal(std::string_view text) {
    const DecimalResult parsed = parseDecimal(text);
    bool digits = !text.empty();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0x100000000u);
    }
    const bool fits = digits && value <= 0xFFFFFFFFu;
    fuzz::fuzzExpect(parsed.ok == fits, "parseDecimal accepts or refuses wrongly");
    fuzz::fuzzExpect(!fits || parsed.value == static_cast<std::uint32_t>(value), "parseDecimal reads a wrong value");
}

// The conversions on the raw bytes: what one accepts the other gives back.
void checkEncoding(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Utf16Result wide = utf8ToWide(bytes);
    if (wide.ok) {
        const Utf8Result back = wideToUtf8(wide.text);
        fuzz::fuzzExpect(back.ok && back.bytes == bytes, "accepted UTF-8 does not convert back unchanged");
    }
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const Utf8Result narrow = wideToUtf8(units);
    if (narrow.ok) {
        const Utf16Result back = utf8ToWide(narrow.bytes);
        const bool hasNul = units.find(u'\0') != std::u16string::npos;
        fuzz::fuzzExpect(back.ok != hasNul, "converted UTF-16 is refused as UTF-8");
        fuzz::fuzzExpect(!back.ok || back.text == units, "accepted UTF-16 does not convert back unchanged");
    }
    if (size <= 24) checkDecimal(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes bytes(data, data + size);
    const Settings defaults = defaultSettings(kLanguageTraditionalChinese);
    checkEncoding(data, size);

    // As Zorv.ini.
    {
        fuzz::FuzzMediaHost host;
        host.folders.insert(kFolder);
        host.files[kZorvIni] = bytes;
        const ConfigurationStartup read = readConfiguration(host, kZorvIni, kQiraIni, defaults);
        fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
        fuzz::fuzzExpect(read.path == kZorvIni && !read.legacy && read.zorvIniFound, "Zorv.ini was not chosen");
        expectValidSettings(read.settings);
        if (size == 0) {
            fuzz::fuzzExpect(read.status == ConfigurationStatus::Empty && read.writeAtStartup() && read.settings == defaults,
                             "an empty Zorv.ini is not replaced by the defaults");
        } else if (size > kConfigurationMaxSize) {
            fuzz::fuzzExpect(read.status == ConfigurationStatus::Unreadable && read.keepZorvIni && !read.mayWrite() &&
                                 read.settings == defaults,
                             "a Zorv.ini that is too large is not kept");
        } else {
            const std::string_view text(reinterpret_cast<const char*>(data), size);
            fuzz::fuzzExpect(read.status == ConfigurationStatus::Read && !read.keepZorvIni && !read.writeAtStartup() &&
                                 read.settings == parseConfigurationText(text, defaults),
                             "a Zorv.ini within bounds is not read as its text");
        }
    }

    // As the only qira.ini: read, moved into Zorv.ini, read back.
    fuzz::FuzzMediaHost host;
    host.folders.insert(kFolder);
    host.files[kQiraIni] = bytes;
    const ConfigurationStartup legacy = readConfiguration(host, kZorvIni, kQiraIni, defaults);
    fuzz::fuzzExpect(legacy.path == kQiraIni && legacy.legacy && !legacy.zorvIniFound && legacy.writeAtStartup(),
                     "a lone qira.ini is not moved into Zorv.ini");
    expectValidSettings(legacy.settings);

    test::MemoryWriteHost writer(host);
    const state::AtomicWriteResult written = writeConfiguration(writer, kZorvIni, legacy.settings);
    fuzz::fuzzExpect(written.ok, "writing Zorv.ini failed");
    fuzz::fuzzExpect(host.files.at(kQiraIni) == bytes, "qira.ini was changed");
    const ConfigurationStartup again = readConfiguration(host, kZorvIni, kQiraIni, defaults);
    fuzz::fuzzExpect(again.path == kZorvIni && again.status == ConfigurationStatus::Read && !again.legacy,
                     "the written Zorv.ini is not read");
    fuzz::fuzzExpect(again.settings == asWritten(legacy.settings, defaults), "Zorv.ini does not read back as written");
    return 0;
}
