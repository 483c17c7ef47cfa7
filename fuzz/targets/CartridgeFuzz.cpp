// Cartridge loading from bytes, through the functions Load ROM uses: a raw
// ".bin" image, a ZIP with one image, a two-part ZIP, and an archive named
// like the split game the loader recognises by name, each normalised and
// identified. The first byte chooses: bits 0-1 the file (0 "game.bin",
// 1 "game.zip", 2 "SLGHTSAG.ZIP", 3 "game.BIN"); bit 2 repairs the
// archive's CRCs and local headers first. The rest is the file.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "media/Cartridge.h"
#include "media/RomNormalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    if (size < 1) return 0;
    static const wchar_t* const kNames[4] = {L"C:\\roms\\game.bin", L"C:\\roms\\game.zip", L"C:\\roms\\SLGHTSAG.ZIP",
                                             L"C:\\roms\\game.BIN"};
    const std::uint8_t mode = data[0];
    const std::wstring path = kNames[mode & 3];
    fuzz::Bytes file(data + 1, data + size);
    const bool archive = (mode & 3) == 1 || (mode & 3) == 2;
    if (archive && (mode & 4) != 0) fuzz::repairZip(file);

    fuzz::FuzzMediaHost host;
    host.files[path] = file;
    const state::CartridgeImage image = archive ? state::loadZipCartridge(host, path) : state::loadRawCartridge(host, path);
    fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
    if (!image.loaded()) {
        fuzz::fuzzExpect(image.error != 0 && image.item == state::kItemCartridge && !image.message.empty() &&
                             image.image.empty(),
                         "a failed cartridge is not a clean failure");
        return 0;
    }
    fuzz::fuzzExpect(image.path == path && image.image.size() >= 8 && image.image.size() <= state::kMaxCartridgeSize &&
                         image.image.size() % 2 == 0,
                     "a loaded cartridge has a bad size");
    fuzz::fuzzExpect(image.gameId == fuzz::fastDigest(image.image.data(), image.image.size()),
                     "the game identity is not the digest of the normalised image");
    fuzz::fuzzExpect(archive != image.partNames.empty() && image.partNames.size() <= 2, "the part names are wrong");
    // The normalised image is in stored order: normalising it again keeps it.
    const state::NormalizedRomImage again =
        state::normalizeRomImage(image.image.data(), image.image.size(), state::RomImageKind::Cartridge);
    fuzz::fuzzExpect(again.ok && again.byteOrder == state::kRomStored && again.image == image.image &&
                         again.initialSsp == image.initialSsp && again.initialPc == image.initialPc,
                     "normalising a normalised image changes it");
    return 0;
}
