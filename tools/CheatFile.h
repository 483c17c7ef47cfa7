#pragma once
// The per-game cheat file in the save folder: lines ended by LF (a CR before
// the LF is dropped when read), comments starting with ";", the header line
// "ZORV_CHT_1" (or the older "QIRA_CHT_1"), then one record per cheat:
// address, width, value, locked and name separated by TABs, e.g.
// "fc0010\t2\t001f\t1\tLives". Read through the bounded reader, written
// through the atomic writer.
//
// A file that exists but cannot be loaded is never overwritten during the
// session: CheatFileState remembers why, and saveCheatList keeps the file
// and says so once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/AtomicWriter.h"
#include "media/BinaryFile.h"
#include "tools/CheatEngine.h"

namespace qira::tools {

inline constexpr std::size_t kMaxCheatFileBytes = 262'144;
inline constexpr std::size_t kMaxCheatLineBytes = 8'192;
inline constexpr std::string_view kCheatFileHeader = "ZORV_CHT_1";
inline constexpr std::string_view kLegacyCheatFileHeader = "QIRA_CHT_1";
inline constexpr std::string_view kCheatFileComment = "; Zorv per-game cheat file";

enum class CheatFileStatus : std::uint8_t {
    Absent,   // no file: an empty list, and saving may create one
    Loaded,   // read
    Refused,  // present (or not inspectable) but not loaded: `message` says why
};

// Before anything is read (cheats off): no entries, ok, nothing to protect.
struct CheatFileLoadResult {
    std::vector<CheatEntry> entries;  // empty unless ok
    bool ok = true;
    CheatFileStatus status = CheatFileStatus::Absent;
    std::wstring message;  // English; empty on success
};

struct CheatFileWriteResult {
    bool ok = false;
    std::wstring message;  // English
};

// The file's bytes. On failure no entries are kept.
CheatFileLoadResult parseCheatText(const std::uint8_t* bytes, std::size_t size);
// The whole file's text for these entries, or the failure message.
struct CheatText {
    std::string text;
    bool ok = false;
    std::wstring message;
};
CheatText formatCheatText(const std::vector<CheatEntry>& entries);

CheatFileLoadResult readCheatFile(state::MediaFileHost& host, const std::wstring& path);
CheatFileWriteResult writeCheatFile(state::AtomicWriteHost& host, const std::wstring& path,
                                    const std::vector<CheatEntry>& entries);

// Kept with the cheat list for the current game (set by Load ROM from its
// read; restart keeps it).
struct CheatFileState {
    bool protectedFile = false;  // the file must not be overwritten
    std::wstring reason;         // English: why it could not be loaded
    bool told = false;           // the user was told once
};
CheatFileState cheatFileStateAfterLoad(const CheatFileLoadResult& load);
// True when a save may write the file.
bool maySaveCheatFile(const CheatFileState& fileState);

enum class CheatSaveOutcome : std::uint8_t {
    Saved,
    KeptTellNow,    // the file is protected; tell the user now (once)
    KeptTold,       // protected and already told: say nothing
    Failed,         // `detail` holds the writer's message or the unavailable text
};
struct CheatSaveResult {
    CheatSaveOutcome outcome = CheatSaveOutcome::Failed;
    std::wstring detail;  // English; for KeptTellNow the file state's reason
};

inline constexpr std::wstring_view kCheatFileUnavailable = L"The per-game cheat directory or file is unavailable.";

// Saves the list when the cheat setting is on, cheats are enabled for the
// run and the path is known, unless the file state protects the file.
CheatSaveResult saveCheatList(state::AtomicWriteHost& host, CheatFileState& fileState, bool cheatSetting,
                              bool cheatsEnabled, const std::wstring& path, const std::vector<CheatEntry>& entries);

}  // namespace qira::tools
