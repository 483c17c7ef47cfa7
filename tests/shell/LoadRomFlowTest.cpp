// Load ROM up to its commit, over in-memory files and a scripted host, with
// the real loaders and a real machine.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"
#include "media/state/CartridgeSave.h"
#include "shell/LoadRomFlow.h"
#include "support/TestFiles.h"

namespace qira::shell {
namespace {

// These paths are fixed fakes, and every file access goes through the in-memory MemoryMediaHost in
// ScriptedHost. Tests compare dialog start folders, save paths and cheat paths against these
// strings.
const std::wstring kExe = L"C:\\Zorv";
const std::wstring kBios = L"C:\\Zorv\\bios";
const std::wstring kSave = L"C:\\Zorv\\save";

// A LoadRomHost that records each step prepareRomLoad asks for in calls, so a test can check both
// the order of the steps and where a failure stopped them. BIOS, cartridge and save reads go to
// the real loaders over the in-memory files.
class ScriptedHost : public LoadRomHost {
public:
    test::MemoryMediaHost files;
    // The path the file dialog returns. An empty optional acts as the user cancelling the dialog.
    std::optional<std::wstring> choice = L"C:\\roms\\game.bin";
    bool saveWorks = true;
    bool cheatFileWorks = true;
    // These hooks change an image after the real loader has read it. A test can then build a BIOS
    // or cartridge that the stored images do not hold.
    std::function<void(state::BiosSet&)> editBios;  // applied to the BIOS set as loaded
    std::function<void(state::CartridgeImage&)> editCartridge;  // and to the cartridge
    // Each host call appends one tag, in call order. The cheat entry carries its path, narrowed
    // character by character from wchar_t, which keeps ASCII paths readable in failure output.
    std::vector<std::string> calls;
    std::wstring initialFolder;

    // Keeps the starting folder that prepareRomLoad passed in, so tests can check where the dialog
    // would open without showing one.
    std::optional<std::wstring> chooseRomFile(const std::wstring& initial) override {
        calls.push_back("dialog");
        initialFolder = initial;
        return choice;
    }
    // A path counts as a folder only if a test inserted it into files.folders. Files and missing
    // paths both answer false.
    bool isDirectory(const std::wstring& path) override { return files.folders.count(path) != 0; }
    state::BiosSet loadBios() override {
        calls.push_back("bios");
        // Reads from kBios rather than from a settings field, so settings() must keep biosFolder
        // equal to kBios for the two to agree.
        state::BiosSet bios = state::loadBiosSet(files, kBios);
        if (editBios) editBios(bios);
        return bios;
    }
    state::CartridgeImage loadRawCartridge(const std::wstring& path) override {
        calls.push_back("bin");
        state::CartridgeImage cartridge = state::loadRawCartridge(files, path);
        if (editCartridge) editCartridge(cartridge);
        return cartridge;
    }
    state::CartridgeImage loadZipCartridge(const std::wstring& path) override {
        calls.push_back("zip");
        // This loader has no edit hook, unlike the raw one. ZIP cases shape their content through
        // the archive they build.
        return state::loadZipCartridge(files, path);
    }
    bool readCheatFile(const std::wstring& path) override {
        calls.push_back("cheats " + std::string(path.begin(), path.end()));
        return cheatFileWorks;
    }
    // Stands for writing the save of the game already running. The fixed failure text lets a case
    // find it in the failure's status line or box.
    bool saveRunningCartridge(std::wstring& error) override {
        calls.push_back("save running");
        if (!saveWorks) error = L"disk full";
        return saveWorks;
    }
    SramLoadResult readCartridgeSave(const std::wstring& gameId) override {
        calls.push_back("read save");
        // Uses the real save reader rooted at kExe, so a test's save file counts only at the path
        // savePathOf computes.
        return shell::readCartridgeSave(files, kExe, gameId);
    }
    std::wstring text(const wchar_t* traditionalChinese, const wchar_t* english) override {
        // Returns one of the two strings the flow offers. Each case sets chinese before
        // prepareRomLoad runs.
        return chinese ? traditionalChinese : english;
    }
    bool chinese = false;
};

// Installs the four BIOS images and the program, save and BIOS folders. Without this call loadBios
// finds no files, which the "no BIOS" failure case relies on.
void installBios(ScriptedHost& host) {
    host.files.folders.insert(kExe);
    host.files.folders.insert(kSave);
    host.files.folders.insert(kBios);
    host.files.files[kBios + L"\\internal_68k.bin"] = test::loadImage("boot_bios");
    host.files.files[kBios + L"\\internal_6502_1.bin"] = test::loadImage("bios_sound_idle");
    host.files.files[kBios + L"\\internal_6502_2.bin"] = test::loadImage("bios_sound_idle");
    host.files.files[kBios + L"\\umc6650.bin"] = test::loadImage("bios_umc6650");
}

// Every folder field points at the fake paths above. The cheat flag turns on the cheat-file step
// that readCheatFile reports in calls.
LoadRomSettings settings(bool cheat = false) {
    LoadRomSettings s;
    s.cheat = cheat;
    s.exeFolder = kExe;
    s.saveFolder = kSave;
    s.biosFolder = kBios;
    return s;
}

struct Ready {
    ScriptedHost host;
    std::wstring savePath;
};

// Puts a bootable cartridge at path and makes the dialog return it. The default path is the same
// one the failure cases pass to savePathOf.
void withCartridge(ScriptedHost& host, const std::wstring& path = L"C:\\roms\\game.bin") {
    installBios(host);
    host.files.files[path] = test::loadImage("boot_cart");
    host.choice = path;
}

// Computes where the flow looks for this cartridge's save. It takes the save folder, adds the hex
// form of the game identity the real raw loader derives, and appends .sav.
std::wstring savePathOf(ScriptedHost& host, const std::wstring& path) {
    const state::CartridgeImage cart = state::loadRawCartridge(host.files, path);
    return kSave + L"\\" + state::digestToHex(cart.gameId) + L".sav";
}

TEST(LoadRomFlow, ACancelledDialogChangesNothing) {
    ScriptedHost host;
    // With no choice, the flow must stop right after the dialog. calls then holds only "dialog",
    // and the start folder falls back to kExe because no last folder is set.
    host.choice.reset();
    const LoadRomOutcome outcome = prepareRomLoad(host, settings());
    EXPECT_EQ(outcome.kind, LoadRomOutcome::Kind::Cancelled);
    EXPECT_EQ(host.calls, std::vector<std::string>{"dialog"});
    EXPECT_EQ(host.initialFolder, kExe);
}

TEST(LoadRomFlow, ASuccessfulLoadBootsAVerifiedSession) {
    ScriptedHost host;
    // The upper-case name checks two things: the extension test accepts .BIN, and the status line
    // keeps the file name as given.
    withCartridge(host, L"C:\\roms\\GAME.BIN");
    host.files.folders.insert(L"C:\\roms");
    LoadRomSettings s = settings();
    s.lastRomDirectory = L"C:\\roms";
    LoadRomOutcome outcome = prepareRomLoad(host, s);
    ASSERT_EQ(outcome.kind, LoadRomOutcome::Kind::Ready) << std::string(outcome.failure.boxText.begin(), outcome.failure.boxText.end());
    EXPECT_EQ(host.initialFolder, L"C:\\roms");
    // The running game's save is written before this game's save is read, and both come after the
    // cartridge has loaded.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"dialog", "bios", "bin", "save running", "read save"}));
    ASSERT_TRUE(outcome.game.session);
    EXPECT_TRUE(outcome.game.session->coldResetDone);
    // The identity is 64 characters long. The status line shows its first 16 followed by "...".
    EXPECT_EQ(outcome.game.gameId.size(), 64u);
    EXPECT_EQ(outcome.game.romFolder, L"C:\\roms");
    EXPECT_EQ(outcome.game.statusLine, L"Verified cold boot: GAME.BIN | Game ID " + outcome.game.gameId.substr(0, 16) + L"...");
    // Without a save file the SRAM is all 0xFF.
    for (std::uint8_t b : outcome.game.session->bus.sram) ASSERT_EQ(b, 0xFF);
    EXPECT_TRUE(outcome.game.cheatFilePath.empty());
}

TEST(LoadRomFlow, ASaveFileIsRestoredAndTheCheatFileIsSoft) {
    ScriptedHost host;
    withCartridge(host, L"C:\\roms\\My: Game?.bin");
    std::vector<std::uint8_t> save(32'768);
    // Truncating i * 7 to a byte gives a pattern that shifts along the whole 32,768 bytes, so a
    // shifted or partial copy fails the equal check.
    for (std::size_t i = 0; i < save.size(); ++i) save[i] = static_cast<std::uint8_t>(i * 7);
    host.files.files[savePathOf(host, host.choice.value())] = save;
    host.cheatFileWorks = false;
    LoadRomOutcome outcome = prepareRomLoad(host, settings(true));
    ASSERT_EQ(outcome.kind, LoadRomOutcome::Kind::Ready);
    EXPECT_TRUE(std::equal(save.begin(), save.end(), outcome.game.session->bus.sram.begin()));
    // Restored content must not count as a change, so sramDirty stays false right after loading.
    EXPECT_FALSE(outcome.game.session->bus.sramDirty);
    // "My: Game?.bin" becomes "My_ Game_": the colon and question mark turn into underscores and
    // the extension is dropped. The cheat path is that name in the save folder with .cht.
    EXPECT_EQ(outcome.game.gameDisplayName, L"My_ Game_");
    EXPECT_EQ(outcome.game.cheatFilePath, kSave + L"\\My_ Game_.cht");
    const std::wstring& line = outcome.game.statusLine;
    EXPECT_NE(line.find(L" | cartridge save restored | .cht could not be loaded; using an empty cheat list"),
              std::wstring::npos);
}

// Each case sets up one fault and then checks several things. It checks the failure id, the exact
// calls up to the failing step and none after, that no session is returned, and the box caption
// and icon. A null detail skips the text check.
TEST(LoadRomFlow, EachFailureStopsAtItsStep) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> setup;
        int failure;
        std::vector<std::string> calls;
        const wchar_t* detail;
        const wchar_t* caption;
        BoxIcon icon;
    };
    // Two shared call lists. A failed write of the running game's save stops before "read save",
    // while a bad save file fails only after it.
    const std::vector<std::string> upToSave{"dialog", "bios", "bin", "save running"};
    const std::vector<std::string> upToRead{"dialog", "bios", "bin", "save running", "read save"};
    const Case cases[] = {
        {"no BIOS", [](ScriptedHost& h) { h.files.files[L"C:\\roms\\game.bin"] = test::loadImage("boot_cart"); }, 1,
         {"dialog", "bios"}, nullptr, L"Zorv - BIOS not loaded", BoxIcon::Information},
        {"a .rom file", [](ScriptedHost& h) { withCartridge(h, L"C:\\roms\\game.rom"); }, 2, {"dialog", "bios"},
         L"ROM not loaded: Only .bin and bounded .zip cartridge media are accepted.", L"Zorv - ROM not loaded",
         BoxIcon::Information},
        {"a relative path", [](ScriptedHost& h) { withCartridge(h, L"game.bin"); }, 2, {"dialog", "bios"},
         L"ROM not loaded: The cartridge path must be absolute.", L"Zorv - ROM not loaded", BoxIcon::Information},
        {"the running game's save", [](ScriptedHost& h) { withCartridge(h); h.saveWorks = false; }, 4, upToSave,
         L"disk full", L"Zorv - Cartridge save not written", BoxIcon::Warning},
        {"a short save", [](ScriptedHost& h) {
             withCartridge(h);
             h.files.files[savePathOf(h, L"C:\\roms\\game.bin")] = std::vector<std::uint8_t>(32'767);
         }, 5, upToRead, L"The cartridge save must contain exactly 32768 bytes.", L"Zorv - Cartridge save not loaded",
         BoxIcon::Warning},
        {"a long save", [](ScriptedHost& h) {
             withCartridge(h);
             h.files.files[savePathOf(h, L"C:\\roms\\game.bin")] = std::vector<std::uint8_t>(32'769);
         }, 5, upToRead, L"The cartridge save must contain exactly 32768 bytes.", L"Zorv - Cartridge save not loaded",
         BoxIcon::Warning},
        {"a folder where the save goes", [](ScriptedHost& h) {
             withCartridge(h);
             h.files.folders.insert(savePathOf(h, L"C:\\roms\\game.bin"));
         }, 5, upToRead, L"The cartridge save path is not a regular file.", L"Zorv - Cartridge save not loaded",
         BoxIcon::Warning},
        {"a save whose status cannot be read", [](ScriptedHost& h) {
             withCartridge(h);
             h.files.uninspectable.insert(savePathOf(h, L"C:\\roms\\game.bin"));
         }, 5, upToRead, L"The cartridge save file status could not be read.", L"Zorv - Cartridge save not loaded",
         BoxIcon::Warning},
        {"an incomplete Super Light Saga ZIP", [](ScriptedHost& h) {
             installBios(h);
             h.choice = L"C:\\roms\\game.zip";
             // The archive holds only one of the two parts the failure text names. The flow
             // therefore fails with id 3 right after "zip", before any save step.
             h.files.files[*h.choice] = test::buildZip({test::stored("08007.1", test::loadImage("boot_cart"))});
         }, 3, {"dialog", "bios", "zip"},
         L"The Super Light Saga ZIP is incomplete or contains an incorrect file.\n\nIt must contain both verified "
         L"parts:\n16007.0 (2 MiB)\n08007.1 (1 MiB)\n\nThe game was not started, preventing a black screen later in "
         L"battle.", L"Zorv - Incomplete game files", BoxIcon::Warning},
        {"a ZIP the cartridge policy refuses", [](ScriptedHost& h) {
             installBios(h);
             h.choice = L"C:\\roms\\game.zip";
             h.files.files[*h.choice] = test::buildZip({test::stored("game.txt", test::loadImage("boot_cart"))});
         }, 2, {"dialog", "bios", "zip"},
         L"ROM not loaded: A single ZIP cartridge payload must use the .bin extension.", L"Zorv - ROM not loaded",
         BoxIcon::Information},
        {"a cold reset that stops", [](ScriptedHost& h) {
             withCartridge(h);
             // The reset entry is the BIOS's last word, so the 68000's
             // prefetch runs on into the cartridge space, where nothing is.
             h.editBios = [](state::BiosSet& bios) {
                 // Bytes 4 to 7 of a 68000 image hold the initial program counter, big-endian.
                 // Writing them sends execution to the address the comment above describes.
                 bios.image68k[4] = bios.image68k[5] = 0x00;
                 bios.image68k[6] = 0x0F;
                 bios.image68k[7] = 0xFE;
             };
             // Emptying the cartridge after loading makes the prefetch past the BIOS find no
             // cartridge bytes, so the cold reset fails with id 8.
             h.editCartridge = [](state::CartridgeImage& cartridge) { cartridge.image.clear(); };
         }, 8, upToRead, L"ROM not started: the 68000 cold reset stopped on a checked fault.",
         L"Zorv - cold boot stopped", BoxIcon::Information},
        {"a BIOS that never completes the hand-over", [](ScriptedHost& h) {
             withCartridge(h);
             // Swaps in a different stored 68000 image. The case expects it to boot yet fail with
             // id 9 after the save read, with no detail text checked.
             h.files.files[kBios + L"\\internal_68k.bin"] = test::loadImage("session_bios_low_only");
         }, 9, upToRead, nullptr, L"Zorv - cold boot stopped", BoxIcon::Information},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        c.setup(host);
        // Each case gets a fresh host, so calls, files and hooks from one case never reach the
        // next.
        const LoadRomOutcome outcome = prepareRomLoad(host, settings());
        EXPECT_EQ(outcome.kind, LoadRomOutcome::Kind::Failed) << c.what;
        EXPECT_EQ(outcome.failure.id, c.failure) << c.what;
        EXPECT_EQ(host.calls, c.calls) << c.what;
        EXPECT_FALSE(outcome.game.session) << c.what;
        EXPECT_EQ(outcome.failure.caption, c.caption) << c.what;
        EXPECT_EQ(outcome.failure.icon, c.icon) << c.what;
        if (c.detail != nullptr) {
            // The detail may appear in either the status line or the box text, so the two are
            // joined and searched together.
            const std::wstring& shown = outcome.failure.statusLine + L"\n" + outcome.failure.boxText;
            EXPECT_NE(shown.find(c.detail), std::wstring::npos) << c.what;
        }
    }
}

// Calls buildVerifiedSession directly. A 4,095-byte 68000 image is refused. A 4,096-byte one
// paired with a cartridge one byte over 4 MiB (4,194,305 bytes) is refused too, with failure 6 and
// no session.
TEST(LoadRomFlow, MediaTheMachineRefusesAreNotInstalled) {
    state::BiosSet bios;
    bios.image68k.resize(4'095);
    state::CartridgeImage cart;
    EXPECT_EQ(buildVerifiedSession(bios, cart, SramImage{}).failure, 6);
    bios.image68k.resize(4'096);
    cart.image.resize(4'194'305);
    const VerifiedSession v = buildVerifiedSession(bios, cart, SramImage{});
    EXPECT_EQ(v.failure, 6);
    EXPECT_FALSE(v.session);
}

// The remembered last ROM folder starts the dialog only while it is an
// absolute path to a folder that still exists; otherwise the program's own
// folder does.
TEST(LoadRomFlow, TheDialogStartsInTheLastRomFolderOnlyWhileItStillIsOne) {
    struct Case {
        const wchar_t* remembered;
        const wchar_t* start;
    };
    // Every case checks against the same set of existing folders. "roms" and "C:roms" exist there,
    // so only their relative form sends the dialog to kExe.
    const Case cases[] = {
        {L"C:\\roms", L"C:\\roms"},
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"C:\\gone", kExe.c_str()},           // removed since it was saved
        {L"C:\\roms\\game.bin", kExe.c_str()},  // a file, not a folder
        {L"roms", kExe.c_str()},                // relative, although a folder of that name exists
        {L"C:roms", kExe.c_str()},              // relative to the drive's current folder
        {L"", kExe.c_str()},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        withCartridge(host);
        for (const wchar_t* folder : {L"C:\\roms", L"\\\\server\\share", L"roms", L"C:roms"}) {
            host.files.folders.insert(folder);
        }
        // The dialog is cancelled so only its start folder matters. The outcome is not checked.
        host.choice.reset();
        LoadRomSettings s = settings();
        s.lastRomDirectory = c.remembered;
        prepareRomLoad(host, s);
        // &c - cases is the case's index, printed to identify a failing row.
        EXPECT_EQ(host.initialFolder, c.start) << &c - cases;
    }
}

// The chosen file's folder becomes the next dialog's starting folder; at a
// drive's root that is the root itself.
TEST(LoadRomFlow, TheFolderOfTheChosenFileStartsTheNextDialog) {
    struct Case {
        const wchar_t* chosen;
        const wchar_t* folder;
    };
    // Forward and mixed slashes are kept as written. At a drive root the trailing separator stays,
    // so the folder is "C:\\" and not "C:".
    const Case cases[] = {
        {L"C:\\roms\\game.bin", L"C:\\roms"},
        {L"C:\\game.bin", L"C:\\"},
        {L"d:/game.bin", L"d:/"},
        {L"C:\\roms/sub\\game.bin", L"C:\\roms/sub"},
        {L"\\\\server\\share\\game.bin", L"\\\\server\\share"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        withCartridge(host, c.chosen);
        const LoadRomOutcome outcome = prepareRomLoad(host, settings());
        ASSERT_EQ(outcome.kind, LoadRomOutcome::Kind::Ready) << "case " << &c - cases;
        EXPECT_EQ(outcome.game.romFolder, c.folder) << "case " << &c - cases;

        // Saved as the last ROM folder, it is where the next dialog opens.
        host.files.folders.insert(c.folder);
        // The folder is made to exist first, because the dialog starts only in a remembered folder
        // that is still a folder.
        LoadRomSettings next = settings();
        next.lastRomDirectory = outcome.game.romFolder;
        host.choice.reset();
        prepareRomLoad(host, next);
        EXPECT_EQ(host.initialFolder, c.folder) << "case " << &c - cases;
    }
}

// The whole final line, in the user's language, with each remark in its
// place: the restored save, the cheat file that could not be loaded (only
// while cheats are on), the last ROM folder that could not be saved.
TEST(LoadRomFlow, TheFinalStatusLineCarriesEachRemarkInOrderAndInTheUsersLanguage) {
    struct Case {
        bool chinese;
        bool saveFile;
        bool cheat;
        bool folderSaved;
        const wchar_t* expected;  // with %s for the first 16 digits of the game identity
    };
    // The cases cover both languages, save present or not, cheats on or off, and folder saved or
    // not. The remarks always follow the order save, cheat file, folder.
    const Case cases[] = {
        {false, true, true, false,
         L"Verified cold boot: game.bin | Game ID %s... | cartridge save restored | .cht could not be loaded; using an "
         L"empty cheat list | last ROM folder could not be saved"},
        {true, true, true, false,
         L"已驗證冷開機：game.bin | 遊戲 ID %s... | 已還原卡帶存檔 | .cht 無法載入，已使用空白金手指清單 | "
         L"無法儲存上次的 ROM 資料夾"},
        {false, false, true, false,
         L"Verified cold boot: game.bin | Game ID %s... | .cht could not be loaded; using an empty cheat list | last "
         L"ROM folder could not be saved"},
        {true, true, false, true, L"已驗證冷開機：game.bin | 遊戲 ID %s... | 已還原卡帶存檔"},
        {false, false, false, false, L"Verified cold boot: game.bin | Game ID %s... | last ROM folder could not be saved"},
        {false, false, false, true, L"Verified cold boot: game.bin | Game ID %s..."},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        withCartridge(host);
        host.chinese = c.chinese;
        // Every case fails its cheat read, so whether the cheat remark appears depends on the
        // cheat setting alone.
        host.cheatFileWorks = false;  // looked at only while cheats are on
        if (c.saveFile) host.files.files[savePathOf(host, *host.choice)] = std::vector<std::uint8_t>(32'768, 0x5A);
        const LoadRomOutcome outcome = prepareRomLoad(host, settings(c.cheat));
        ASSERT_EQ(outcome.kind, LoadRomOutcome::Kind::Ready) << &c - cases;
        std::wstring expected = c.expected;
        // The game identity is known only after loading, so its first 16 characters replace the %s
        // in the expected text.
        expected.replace(expected.find(L"%s"), 2, outcome.game.gameId.substr(0, 16));
        // finalStatusLine is called separately after the load. Whether the folder remark appears
        // comes only from its folderSaved argument.
        EXPECT_EQ(finalStatusLine(host, outcome.game, c.folderSaved), expected) << &c - cases;
    }
}

// An absolute path is a letter drive followed by either slash, or two leading slashes of either
// kind. A drive-relative "C:a", a root-relative "\\a", a digit in place of the drive letter and
// the empty string are all refused.
TEST(LoadRomFlow, AbsolutePaths) {
    EXPECT_TRUE(isAbsoluteWindowsPath(L"C:\\a"));
    EXPECT_TRUE(isAbsoluteWindowsPath(L"z:/a"));
    EXPECT_TRUE(isAbsoluteWindowsPath(L"\\\\server\\share"));
    EXPECT_TRUE(isAbsoluteWindowsPath(L"//server"));
    EXPECT_FALSE(isAbsoluteWindowsPath(L"C:a"));
    EXPECT_FALSE(isAbsoluteWindowsPath(L"\\a"));
    EXPECT_FALSE(isAbsoluteWindowsPath(L"1:\\a"));
    EXPECT_FALSE(isAbsoluteWindowsPath(L""));
}

}  // namespace
}  // namespace qira::shell
