#pragma once
// Zorv.ini: the reader, the writer and the check of hotkey bindings. The
// text functions work on bytes in memory; the file functions go through the
// media hosts, so that the same rules run on Windows and in the tests.
//
// A Zorv.ini that exists but cannot be read is kept as it is: the program
// runs with the defaults and never writes over the file. Only a missing (or
// empty) Zorv.ini is created.

#include "media/AtomicWriter.h"
#include "media/BinaryFile.h"
#include "shell/Settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qira::shell {

// Value names, indexed by the enumerations.
inline constexpr std::array<std::string_view, kVideoFilterCount> kVideoFilterNames{
    "nearest", "bilinear", "scanline25", "scanline50", "scanline75", "crt_lite",
    "crt_full", "hq2x",    "xbrz",       "ntsc",       "composite"};
inline constexpr std::array<std::string_view, 2> kRecordingFormatNames{"mp4", "avi"};
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageNames{"zh-TW", "en", "ja",
                                                                             "fr",    "es", "zh-CN"};
inline constexpr std::array<std::string_view, kHotkeyCount> kHotkeyActionNames{
    "save_state",      "load_state",     "cycle_state_slot", "screenshot",     "recording_start",
    "recording_stop",  "fps_toggle",     "full_speed",       "lock_all_cheats"};
inline constexpr std::array<std::string_view, kPadButtonCount> kPadButtonNames{
    "up", "down", "left", "right", "start", "select", "a", "b", "c", "x", "y", "z"};

// Limits of the file and of its lines, in bytes.
inline constexpr std::uint64_t kConfigurationMaxSize = 65536;
inline constexpr std::size_t kConfigurationMaxLine = 8192;  // carriage return included
inline constexpr std::size_t kConfigurationMaxKey = 64;
inline constexpr std::size_t kConfigurationMaxValue = 4096;

// The settings that a configuration text holds, starting from `defaults`.
// Bad lines and bad values are skipped; an invalid set of hotkeys falls back
// to the default hotkeys.
Settings parseConfigurationText(std::string_view text, const Settings& defaults);

// The complete text the writer puts in Zorv.ini.
std::string formatConfigurationText(const Settings& settings);

// Appends the 25 lines of one player (prefix "p1_" or "p2_").
void writePlayerBindings(std::string& text, std::string_view prefix, const PadBindings& bindings);

// False when two actions share a non-zero key, or share a (device, button)
// pair with both non-zero.
bool validateHotkeyBindings(const HotkeyBindings& bindings);

// What reading one configuration file gave.
enum class ConfigurationStatus : std::uint8_t {
    Read,        // the settings come from the file
    Absent,      // no file: the defaults
    Empty,       // a file of 0 bytes: the defaults; it holds nothing to keep
    Unreadable,  // there but not read (cannot be opened or read, too large, a folder): the defaults
};

struct ConfigurationFileRead {
    Settings settings;
    ConfigurationStatus status = ConfigurationStatus::Absent;
    std::wstring reason;  // English, for Unreadable: why the file was not read
};

// Reads one file through the bounded reader (at most 65,536 bytes).
ConfigurationFileRead readConfigurationFile(qira::state::MediaFileHost& host, const std::wstring& path,
                                            const Settings& defaults);

// Which file start-up reads: Zorv.ini when it is a regular file, else
// qira.ini when that is one, else Zorv.ini.
struct ConfigurationChoice {
    std::wstring path;
    bool legacy = false;  // qira.ini
    qira::state::PathKind zorvIni = qira::state::PathKind::Absent;
};
ConfigurationChoice chooseConfigurationFile(qira::state::MediaFileHost& host, const std::wstring& zorvIniPath,
                                            const std::wstring& qiraIniPath);

// What start-up learns from the configuration.
struct ConfigurationStartup {
    Settings settings;
    std::wstring path;       // the file read or tried
    bool legacy = false;     // that file is qira.ini
    ConfigurationStatus status = ConfigurationStatus::Absent;
    bool zorvIniFound = false;  // Zorv.ini is a regular file
    // Zorv.ini is there (or its status cannot be read) but was not read:
    // keep it, never write it during this run, and say so once.
    bool keepZorvIni = false;
    // English: why Zorv.ini is kept when keepZorvIni, else why the file was
    // not read when the status is Unreadable.
    std::wstring reason;

    // Write the configuration now: Zorv.ini is missing or empty (settings
    // read from qira.ini move into it this way).
    bool writeAtStartup() const {
        return !keepZorvIni && (!zorvIniFound || status == ConfigurationStatus::Empty);
    }
    // Zorv.ini may be written during this run and at exit.
    bool mayWrite() const { return !keepZorvIni; }
};

ConfigurationStartup readConfiguration(qira::state::MediaFileHost& host, const std::wstring& zorvIniPath,
                                       const std::wstring& qiraIniPath, const Settings& defaults);

// Writes the complete text to the Zorv.ini path with the atomic writer; the
// result and its message are the writer's.
qira::state::AtomicWriteResult writeConfiguration(qira::state::AtomicWriteHost& host,
                                                  const std::wstring& zorvIniPath, const Settings& settings);

}  // namespace qira::shell
