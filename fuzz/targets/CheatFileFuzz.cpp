// The per-game cheat file as Load ROM reads it: the bytes through the
// bounded read and the parser, the entries read applied to a work RAM of
// its exact size, and then saved as the cheat dialog saves them. A file that
// loads writes back as text that loads as the same entries; a file that is
// refused is never overwritten by a save.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryWriteHost.h"
#include "tools/CheatEngine.h"
#include "tools/CheatFile.h"

namespace {

using namespace qira;
using namespace qira::tools;

const std::wstring kFolder = L"C:\\zorv\\save";
const std::wstring kPath = kFolder + L"\\game.cht";

bool sameLoad(const CheatFileLoadResult& a, const CheatFileLoadResult& b) {
    return a.ok == b.ok && a.status == b.status && a.message == b.message && a.entries == b.entries;
}

void expectValidEntries(const std::vector<CheatEntry>& entries) {
    fuzz::fuzzExpect(entries.size() <= kMaxCheatEntries, "more cheats than the list holds");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        fuzz::fuzzExpect(validateCheatEntry(entries[i]), "an invalid cheat was read");
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            fuzz::fuzzExpect(entries[i].offset != entries[j].offset || entries[i].width != entries[j].width,
                             "two cheats share an address and width");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes bytes(data, data + size);
    fuzz::FuzzMediaHost host;
    host.folders.insert(kFolder);
    host.files[kPath] = bytes;
    const CheatFileLoadResult load = readCheatFile(host, kPath);
    fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
    fuzz::fuzzExpect(sameLoad(load, parseCheatText(data, size)), "the file read differs from its bytes parsed");
    fuzz::fuzzExpect(load.ok == (load.status == CheatFileStatus::Loaded) && load.ok == load.message.empty(),
                     "the load status contradicts itself");
    fuzz::fuzzExpect(load.ok || load.entries.empty(), "a refused file kept entries");

    test::MemoryWriteHost writer(host);
    CheatFileState fileState = cheatFileStateAfterLoad(load);
    if (!load.ok) {
        // A refused file is kept through every save, and the user is told once.
        const std::vector<CheatEntry> list{CheatEntry{0x10, 2, 0x1234, 1, "Lives"}};
        const CheatSaveResult first = saveCheatList(writer, fileState, true, true, kPath, list);
        const CheatSaveResult second = saveCheatList(writer, fileState, true, true, kPath, list);
        fuzz::fuzzExpect(first.outcome == CheatSaveOutcome::KeptTellNow && first.detail == load.message &&
                             second.outcome == CheatSaveOutcome::KeptTold,
                         "a refused cheat file is not protected");
        fuzz::fuzzExpect(host.files.at(kPath) == bytes && writer.writes == 0, "a refused cheat file was written");
        return 0;
    }
    expectValidEntries(load.entries);

    // Locked cheats go into a work RAM of exactly its size.
    std::vector<std::uint8_t> ram(kWorkRamSize);
    std::vector<CheatEntry> entries = load.entries;
    applyLockedCheats(entries, true, WorkRamTarget{ram, true, true});
    lockAllCheats(entries, WorkRamTarget{ram, true, true});

    const CheatText text = formatCheatText(load.entries);
    if (!text.ok) {
        // Names and values written in full can outgrow the limit the file
        // was read under; nothing is written then.
        fuzz::fuzzExpect(text.message == L"The cheat file exceeds its safe size limit.", "a loaded list cannot be written");
        const CheatSaveResult saved = saveCheatList(writer, fileState, true, true, kPath, load.entries);
        fuzz::fuzzExpect(saved.outcome == CheatSaveOutcome::Failed && host.files.at(kPath) == bytes,
                         "a list too large to write changed the file");
        return 0;
    }
    const CheatFileLoadResult reparsed =
        parseCheatText(reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size());
    fuzz::fuzzExpect(reparsed.ok && reparsed.entries == load.entries, "the written text does not read back");

    const CheatSaveResult saved = saveCheatList(writer, fileState, true, true, kPath, load.entries);
    fuzz::fuzzExpect(saved.outcome == CheatSaveOutcome::Saved, "saving a loaded list failed");
    const CheatFileLoadResult back = readCheatFile(host, kPath);
    fuzz::fuzzExpect(back.ok && back.entries == load.entries, "the saved file does not read back");
    return 0;
}
