#pragma once
// File / Load ROM up to its commit: the file dialog, the BIOS set, the
// cartridge, its cheat file, the running game's cartridge save, the new
// game's cartridge save, and a brand-new session that is cold-reset and
// proven to hand over to the cartridge. Nothing of the running game changes
// here (but for its cartridge save being written); the caller commits a
// prepared game or reports the failure.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/MachineSession.h"
#include "media/BiosSet.h"
#include "media/Cartridge.h"

namespace qira::shell {

struct SessionDeleter {
    void operator()(session::MachineSession* session) const { session::destroyMachineSession(session); }
};
using SessionPointer = std::unique_ptr<session::MachineSession, SessionDeleter>;

using SramImage = std::array<std::uint8_t, 32'768>;

struct SramLoadResult {
    SramImage image{};  // 0xFF until a save is read
    std::wstring path;
    bool restored = false;
    bool ok = false;
    std::uint8_t code = 0;  // 3 wrong size, 4 status unreadable, 5 not a regular file, 6 unreadable
    std::wstring message;
};

// Reads the game's cartridge save from save\<identity>.sav; a missing file
// leaves 32,768 bytes of 0xFF.
SramLoadResult readCartridgeSave(state::MediaFileHost& files, const std::wstring& folder, const std::wstring& gameId);

// True for "X:\..." or "\\..." (either separator).
bool isAbsoluteWindowsPath(const std::wstring& path);

// A brand-new session for the chosen game: the BIOS set and the cartridge
// installed and the session reset, the cartridge save copied in, the 68000
// cold-reset and the BIOS boot run until it hands over to the cartridge's
// entry. The failure is 6 (media refused), 7 (not loaded after the reset),
// 8 (cold reset faulted) or 9 (the entry not reached); 0 with the session on
// success.
struct VerifiedSession {
    SessionPointer session;
    int failure = 0;
};
VerifiedSession buildVerifiedSession(const state::BiosSet& bios, const state::CartridgeImage& cartridge,
                                     const SramImage& sram);

// What Load ROM needs from the platform.
class LoadRomHost {
public:
    virtual ~LoadRomHost() = default;
    // The open-file dialog; empty when cancelled or failed.
    virtual std::optional<std::wstring> chooseRomFile(const std::wstring& initialFolder) = 0;
    virtual bool isDirectory(const std::wstring& path) = 0;
    virtual state::BiosSet loadBios() = 0;
    virtual state::CartridgeImage loadRawCartridge(const std::wstring& path) = 0;
    virtual state::CartridgeImage loadZipCartridge(const std::wstring& path) = 0;
    // Reads the cheat file into the host's pending list; false when it could
    // not be loaded (the list is then empty).
    virtual bool readCheatFile(const std::wstring& path) = 0;
    // The running game's cartridge save, written now; false with the error.
    virtual bool saveRunningCartridge(std::wstring& error) = 0;
    virtual SramLoadResult readCartridgeSave(const std::wstring& gameId) = 0;
    // The text of the current language for a (Traditional Chinese, English) pair.
    virtual std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) = 0;
};

struct LoadRomSettings {
    bool cheat = false;
    std::wstring lastRomDirectory;
    std::wstring exeFolder;
    std::wstring saveFolder;
    std::wstring biosFolder;
};

enum class BoxIcon : std::uint8_t { Information, Warning, Error };

struct LoadRomFailure {
    // What failed: 1 the BIOS set, 2 the cartridge, 3 an incomplete Super
    // Light Saga ZIP, 4 the running game's save, 5 the new game's save, 6-9
    // as buildVerifiedSession.
    int id = 0;
    std::wstring statusLine;
    std::wstring boxText;
    std::wstring caption;
    BoxIcon icon = BoxIcon::Information;
};

struct PreparedGame {
    SessionPointer session;
    std::wstring gameId;  // 64 lower-case hexadecimal digits
    state::GameId romDigest{};
    std::wstring romFolder;  // the parent folder of the chosen file
    std::wstring cheatFilePath;
    std::wstring gameDisplayName;
    bool cheatFileOk = true;
    std::wstring statusLine;
};

struct LoadRomOutcome {
    enum class Kind : std::uint8_t { Cancelled, Failed, Ready };
    Kind kind = Kind::Cancelled;
    LoadRomFailure failure;
    PreparedGame game;
};

LoadRomOutcome prepareRomLoad(LoadRomHost& host, const LoadRomSettings& settings);

// The status line once the prepared game runs and its folder has been saved
// as the last ROM folder: the prepared line, with a remark when that save
// failed (the game runs all the same).
std::wstring finalStatusLine(LoadRomHost& host, const PreparedGame& game, bool lastRomFolderSaved);

}  // namespace qira::shell
