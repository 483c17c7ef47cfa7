#include "shell/LoadRomFlow.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "machine/InstallMedia.h"
#include "media/state/CartridgeSave.h"
#include "shell/FileStem.h"

namespace qira::shell {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring lastComponent(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The folder of a file; a file at a drive's root keeps the root (C:\game.bin
// gives C:\, not the drive-relative C:).
std::wstring parentFolder(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, slash);
}

LoadRomFailure failure(LoadRomHost& host, int id, std::wstring detail = {}) {
    LoadRomFailure f;
    f.id = id;
    switch (id) {
        case 1:
            f.statusLine = host.text(L"未載入 ROM：必要 BIOS 不存在或無效。",
                                     L"ROM not loaded: required BIOS files are unavailable or invalid.");
            f.boxText = host.text(L"無法從下列目錄載入必要的使用者自備 BIOS：\n",
                                  L"The required user-supplied BIOS set could not be loaded from:\n") + detail;
            f.caption = host.text(L"Zorv - 未載入 BIOS", L"Zorv - BIOS not loaded");
            f.icon = BoxIcon::Information;
            break;
        case 2:
            f.statusLine = host.text(L"未載入 ROM：", L"ROM not loaded: ") + detail;
            f.boxText = detail;
            f.caption = host.text(L"Zorv - 未載入 ROM", L"Zorv - ROM not loaded");
            f.icon = BoxIcon::Information;
            break;
        case 3:
            f.boxText = host.text(
                L"《超級光明戰史》的 ZIP 不完整或檔案錯誤。\n\n正確檔案必須同時包含：\n16007.0（2 MiB）\n08007.1（1 MiB）\n\n"
                L"為避免進入戰鬥後黑畫面，本次不會啟動遊戲。",
                L"The Super Light Saga ZIP is incomplete or contains an incorrect file.\n\nIt must contain both "
                L"verified parts:\n16007.0 (2 MiB)\n08007.1 (1 MiB)\n\nThe game was not started, preventing a black "
                L"screen later in battle.");
            f.statusLine = f.boxText;
            f.caption = host.text(L"Zorv - 遊戲檔案不完整", L"Zorv - Incomplete game files");
            f.icon = BoxIcon::Warning;
            break;
        case 4:
            f.statusLine = host.text(L"未切換 ROM：目前卡帶存檔尚未安全寫入。",
                                     L"ROM not changed: the current cartridge save has not been written safely.");
            f.boxText = host.text(L"目前遊戲的卡帶存檔無法安全寫入，因此尚未切換 ROM。遊戲仍保持開啟，資料仍在記憶體中。\n\n",
                                  L"The current cartridge save could not be written safely, so the ROM was not "
                                  L"changed. The current game remains open and its data remains in memory.\n\n") +
                        detail;
            f.caption = host.text(L"Zorv - 卡帶存檔未寫入", L"Zorv - Cartridge save not written");
            f.icon = BoxIcon::Warning;
            break;
        case 5:
            f.statusLine = host.text(L"未載入 ROM：卡帶存檔無效或無法讀取。",
                                     L"ROM not loaded: the cartridge save is invalid or unreadable.");
            f.boxText = host.text(L"此 ROM 的卡帶存檔存在，但無法安全載入。為避免用空白資料覆蓋壞檔，ROM 不會啟動。\n\n",
                                  L"This ROM's cartridge save exists but could not be loaded safely. The ROM will "
                                  L"not start, preventing blank data from overwriting the invalid file.\n\n") +
                        detail;
            f.caption = host.text(L"Zorv - 卡帶存檔未載入", L"Zorv - Cartridge save not loaded");
            f.icon = BoxIcon::Warning;
            break;
        case 6:
            f.statusLine = host.text(L"未載入 ROM：受檢查的機器拒絕此媒體組。",
                                     L"ROM not loaded: the checked machine rejected the media set.");
            f.boxText = host.text(L"無法將已驗證媒體複製到受檢查的機器工作階段。",
                                  L"The validated media could not be copied into the checked machine session.");
            f.caption = host.text(L"Zorv - 機器初始化失敗", L"Zorv - machine initialization failed");
            f.icon = BoxIcon::Error;
            break;
        case 7:
            f.statusLine = host.text(L"未載入 ROM：卡帶存檔未通過機器邊界檢查。",
                                     L"ROM not loaded: the cartridge save failed the machine boundary check.");
            f.boxText = host.text(L"卡帶存檔必須是完整的 32768 位元組映像；未啟動遊戲。",
                                  L"The cartridge save must be one complete 32768-byte image; the game was not started.");
            f.caption = host.text(L"Zorv - 卡帶存檔無效", L"Zorv - Invalid cartridge save");
            f.icon = BoxIcon::Error;
            break;
        case 8:
            f.statusLine = host.text(L"ROM 未啟動：68000 冷重設因受檢查錯誤而安全停止。",
                                     L"ROM not started: the 68000 cold reset stopped on a checked fault.");
            f.boxText = host.text(L"68000 冷重設已在執行卡帶前安全停止。BIOS 或 ROM 可能不符合支援的 Super A'Can 配置。",
                                  L"The 68000 cold reset stopped safely before cartridge execution. The BIOS or ROM "
                                  L"may not match the supported Super A'Can layout.");
            f.caption = host.text(L"Zorv - 冷開機已停止", L"Zorv - cold boot stopped");
            f.icon = BoxIcon::Information;
            break;
        default:
            f.statusLine = host.text(L"ROM 未啟動：有限步數 BIOS 啟動未到達卡帶入口。",
                                     L"ROM not started: bounded BIOS boot did not reach the cartridge entry.");
            f.boxText = host.text(L"受檢查的 BIOS 啟動未在安全上限內到達此卡帶的重設入口。未開始遊戲工作階段。",
                                  L"The checked BIOS boot did not reach this cartridge's reset entry within the safety "
                                  L"limit. No gameplay session was started.");
            f.caption = host.text(L"Zorv - 冷開機已停止", L"Zorv - cold boot stopped");
            f.icon = BoxIcon::Information;
            break;
    }
    return f;
}

LoadRomOutcome failed(LoadRomFailure f) {
    LoadRomOutcome outcome;
    outcome.kind = LoadRomOutcome::Kind::Failed;
    outcome.failure = std::move(f);
    return outcome;
}

}  // namespace

bool isAbsoluteWindowsPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && isSeparator(path[2]) &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
        return true;
    }
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

SramLoadResult readCartridgeSave(state::MediaFileHost& files, const std::wstring& folder, const std::wstring& gameId) {
    SramLoadResult r;
    r.image.fill(0xFF);
    const state::SavePathResult where = state::cartridgeSavePath(files, folder, gameId);
    if (where.status != 0 || where.path.empty()) {
        r.code = where.status;
        r.message = where.message;
        return r;
    }
    r.path = where.path;
    switch (files.probePath(r.path)) {
        case state::PathKind::Absent:
            r.ok = true;
            return r;
        case state::PathKind::Unreadable:
            r.code = 4;
            r.message = L"The cartridge save file status could not be read.";
            return r;
        case state::PathKind::Directory:
            r.code = 5;
            r.message = L"The cartridge save path is not a regular file.";
            return r;
        case state::PathKind::File: break;
    }
    const state::BinaryFileResult read = state::loadBinaryFile(files, r.path, r.image.size(), r.image.size());
    if (read.ok && read.error == 0 && read.bytes.size() == r.image.size()) {
        std::copy(read.bytes.begin(), read.bytes.end(), r.image.begin());
        r.restored = true;
        r.ok = true;
        return r;
    }
    if (read.error == state::kFileSizeOutOfRange) {
        r.code = 3;
        r.message = L"The cartridge save must contain exactly 32768 bytes.";
    } else {
        r.code = 6;
        r.message = read.message.empty() ? L"The cartridge save file could not be read." : read.message;
    }
    return r;
}

VerifiedSession buildVerifiedSession(const state::BiosSet& bios, const state::CartridgeImage& cartridge,
                                     const SramImage& sram) {
    VerifiedSession out;
    if (bios.image68k.size() != 4'096 || cartridge.image.size() > 4'194'304) {
        out.failure = 6;
        return out;
    }
    try {
        out.session.reset(new session::MachineSession());
        std::vector<std::uint8_t> sound(bios.soundImage1.begin(), bios.soundImage1.end());
        sound.insert(sound.end(), bios.soundImage2.begin(), bios.soundImage2.end());
        session::MediaImages images;
        images.bios = bios.image68k;
        images.cartridge = cartridge.image;
        images.soundImage = sound;
        images.umc6650Table = bios.umc6650Table;
        if (!session::installMedia(*out.session, images)) {
            out.session.reset();
            out.failure = 6;
            return out;
        }
    } catch (const std::bad_alloc&) {
        out.session.reset();
        out.failure = 6;
        return out;
    } catch (const std::length_error&) {
        out.session.reset();
        out.failure = 6;
        return out;
    }
    session::MachineSession& s = *out.session;
    if (!s.machineLoaded) {
        out.session.reset();
        out.failure = 7;
        return out;
    }
    std::copy(sram.begin(), sram.end(), s.bus.sram.begin());
    s.bus.sramDirty = false;
    session::StepResult reset;
    session::coldReset68000(reset, s);
    if (reset.sessionFault != 0) {
        out.session.reset();
        out.failure = 8;
        return out;
    }
    session::ColdBootResult boot;
    session::verifyColdBoot(boot, s, cartridge.initialPc);
    if (boot.outcome != 0) {
        out.session.reset();
        out.failure = 9;
        return out;
    }
    return out;
}

LoadRomOutcome prepareRomLoad(LoadRomHost& host, const LoadRomSettings& settings) {
    LoadRomOutcome outcome;
    // The file dialog, starting in the last ROM folder while it still is one,
    // else beside the executable; a cancel ends the load with nothing changed.
    std::wstring initial = settings.exeFolder;
    if (isAbsoluteWindowsPath(settings.lastRomDirectory) && host.isDirectory(settings.lastRomDirectory)) {
        initial = settings.lastRomDirectory;
    }
    const std::optional<std::wstring> chosen = host.chooseRomFile(initial);
    if (!chosen) return outcome;

    // The BIOS set, read afresh for every load.
    const state::BiosSet bios = host.loadBios();
    if (!bios.ok || bios.error != 0) return failed(failure(host, 1, settings.biosFolder + L"\n\n" + bios.message));

    // The cartridge: an absolute path to a .bin or .zip file, read by its
    // loader; an incomplete Super Light Saga ZIP has a failure of its own.
    const std::wstring& path = *chosen;
    state::CartridgeImage cartridge;
    if (path.empty() || !isAbsoluteWindowsPath(path)) {
        cartridge.error = 1;
        cartridge.item = 5;
        cartridge.message = L"The cartridge path must be absolute.";
    } else {
        const std::wstring extension = state::lowerCaseExtension(path);
        if (extension == L".bin") {
            cartridge = host.loadRawCartridge(path);
        } else if (extension == L".zip") {
            cartridge = host.loadZipCartridge(path);
        } else {
            cartridge.error = 2;
            cartridge.item = 5;
            cartridge.message = L"Only .bin and bounded .zip cartridge media are accepted.";
        }
    }
    if (!cartridge.ok || cartridge.error != 0) {
        return failed(cartridge.zipError == 17 ? failure(host, 3) : failure(host, 2, cartridge.message));
    }

    // The game's identity (its ROM digest, also in hexadecimal) and the
    // folder to remember as the last ROM folder.
    PreparedGame& game = outcome.game;
    game.romFolder = parentFolder(path);
    game.gameId = state::digestToHex(cartridge.gameId);
    game.romDigest = cartridge.gameId;

    // The cheat file, only while cheats are on; one that cannot be read leaves
    // an empty list and a remark in the status line, and the load goes on.
    if (settings.cheat) {
        game.gameDisplayName = sanitizeFileStem(path, game.gameId);
        game.cheatFilePath = cheatFilePathFor(settings.saveFolder, game.gameDisplayName);
        game.cheatFileOk = host.readCheatFile(game.cheatFilePath);
    }

    // The running game's cartridge save is written now: a load that fails
    // after this point has still put it on disk.
    std::wstring saveError;
    if (!host.saveRunningCartridge(saveError)) return failed(failure(host, 4, saveError));

    // The new game's cartridge save: a missing file gives a blank image, an
    // unreadable one stops the load.
    const SramLoadResult sram = host.readCartridgeSave(game.gameId);
    if (!sram.ok) return failed(failure(host, 5, sram.message));

    // A fresh session, cold-booted up to the cartridge's entry.
    VerifiedSession verified = buildVerifiedSession(bios, cartridge, sram.image);
    if (verified.failure != 0) return failed(failure(host, verified.failure));
    game.session = std::move(verified.session);

    // The status line once the game runs: the ROM's file name, the start of
    // its identity and the remarks.
    std::wstring line = host.text(L"已驗證冷開機：", L"Verified cold boot: ");
    line += lastComponent(cartridge.path.empty() ? path : cartridge.path);
    line += host.text(L" | 遊戲 ID ", L" | Game ID ");
    line += game.gameId.substr(0, 16) + L"...";
    if (sram.restored) line += host.text(L" | 已還原卡帶存檔", L" | cartridge save restored");
    if (settings.cheat && !game.cheatFileOk) {
        line += host.text(L" | .cht 無法載入，已使用空白金手指清單", L" | .cht could not be loaded; using an empty cheat list");
    }
    game.statusLine = std::move(line);
    outcome.kind = LoadRomOutcome::Kind::Ready;
    return outcome;
}

std::wstring finalStatusLine(LoadRomHost& host, const PreparedGame& game, bool lastRomFolderSaved) {
    if (lastRomFolderSaved) return game.statusLine;
    return game.statusLine + host.text(L" | 無法儲存上次的 ROM 資料夾", L" | last ROM folder could not be saved");
}

}  // namespace qira::shell
