// Writes the seed corpora of the fuzz targets: small valid inputs built from
// the test images, one folder per target below the folder given.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "ZipBuilder.h"
#include "media/state/MachineSnapshot.h"
#include "media/state/RuntimeStatePayload.h"

namespace {

using qira::fuzz::Bytes;
namespace fs = std::filesystem;
fs::path out;

void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = out / target;
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "make seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

Bytes prefixed(std::uint8_t first, const Bytes& rest) {
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t size) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qira::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    out = argv[1];
    const qira::fuzz::BusyImages& images = qira::fuzz::busyImages();
    const Bytes rom = compressibleRom(4096, 7, 0x0F);

    // Archives: one deflated image, a two-part image beside a folder entry,
    // the two BIOS archives.
    const Bytes single = buildZip({deflated("game.bin", images.cartridge)});
    const Bytes split = buildZip({directory("parts/"), stored("parts/game.1", slice(rom, 2048, 2048)),
                                  deflated("parts/game.0", slice(rom, 0, 2048))});
    const Bytes supracan = buildZip({deflated("internal_68k.bin", images.bios),
                                     deflated("internal_6502_1.bin", slice(images.sound, 0, 8192)),
                                     stored("INTERNAL_6502_2.BIN", slice(images.sound, 8192, 8192))});
    const Bytes table{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const Bytes umc6650 = buildZip({stored("umc6650.bin", table)});

    write("zip", "single.zip", single);
    write("zip", "split.zip", split);
    write("zip", "supracan.zip", supracan);

    write("cartridge", "raw-busy", prefixed(0, images.cartridge));
    write("cartridge", "raw-swapped", prefixed(3, wordSwapped(rom)));
    write("cartridge", "zip-single", prefixed(1 | 4, single));
    write("cartridge", "zip-split", prefixed(1 | 4, split));
    write("cartridge", "zip-slghtsag", prefixed(2 | 4, split));

    auto bios = [&](std::uint8_t flags, const Bytes& first, const Bytes& second) {
        Bytes bytes{flags, static_cast<std::uint8_t>(first.size()), static_cast<std::uint8_t>(first.size() >> 8)};
        bytes.insert(bytes.end(), first.begin(), first.end());
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    };
    write("bios", "archives", bios(1, supracan, umc6650));
    write("bios", "loose-table", bios(1 | 2, supracan, table));

    // Machine state: the reference capture as a file and in compact form,
    // and a capture just after the cold boot in compact form.
    const qira::fuzz::StateReference& reference = qira::fuzz::stateReference();
    write("state_file", "reference.rts", reference.file);
    write("state_compact", "reference", qira::fuzz::compactPayload(reference.payload));
    {
        auto machine = qira::fuzz::bootBusySession();
        qira::state::MachineSnapshot snapshot;
        qira::state::initMachineSnapshot(snapshot);
        if (!machine || qira::state::captureSnapshot(*machine, snapshot) != 0) {
            std::fprintf(stderr, "make seeds: the cold-booted machine cannot be captured\n");
            return 1;
        }
        write("state_compact", "cold-boot", qira::fuzz::compactPayload(encodeRuntimeStatePayload(snapshot).bytes));
    }

    write("sav", "blank.sav", Bytes(32768, 0xFF));
    Bytes pattern(32768);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
    write("sav", "pattern.sav", pattern);
    return 0;
}
