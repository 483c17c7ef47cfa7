// The size window of every file the BIOS and cartridge loaders read, at its
// four edges: a file one byte shorter than the minimum or longer than the
// maximum is refused as out of range (file error 6); the minimum and the
// maximum themselves pass the size check, whatever their content then
// gives. The windows are written out here by hand.

#include "media/BiosSet.h"
#include "media/Cartridge.h"

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>

namespace {

using namespace qira::state;
using qira::test::Bytes;
using qira::test::MemoryMediaHost;
using qira::test::romImage;

const std::wstring kFolder = L"C:\\Zorv\\bios";

std::wstring in(const std::wstring& name) { return kFolder + L"\\" + name; }

// A whole loose BIOS set, then `name` replaced by `size` bytes.
std::uint8_t biosFileError(const std::wstring& name, std::size_t size) {
    MemoryMediaHost host;
    host.files[in(L"internal_68k.bin")] = romImage(4'096, 0x00FF0000, 0x400, 41);
    host.files[in(L"internal_6502_1.bin")] = romImage(8'192, 0, 0, 42);
    host.files[in(L"internal_6502_2.bin")] = romImage(8'192, 0, 0, 43);
    host.files[in(L"umc6650.bin")] = romImage(16, 0, 0, 44);
    host.files[in(name)].resize(size);
    return loadBiosSet(host, kFolder).fileError;
}

std::uint8_t cartridgeFileError(const std::wstring& path, std::size_t size) {
    MemoryMediaHost host;
    host.files[path] = Bytes(size, 0);
    const bool zip = path.ends_with(L".zip");
    return (zip ? loadZipCartridge(host, path) : loadRawCartridge(host, path)).fileError;
}

TEST(SizeLimits, EveryLoaderRefusesJustOutsideItsWindowAndTakesItsEdges) {
    struct Row {
        const wchar_t* file;
        std::size_t minimum, maximum;
        std::function<std::uint8_t(std::size_t)> fileError;
    };
    const auto bios = [](const wchar_t* name) {
        return [name](std::size_t size) { return biosFileError(name, size); };
    };
    const auto cartridge = [](const wchar_t* path) {
        return [path](std::size_t size) { return cartridgeFileError(path, size); };
    };
    const Row rows[] = {
        {L"internal_68k.bin", 4'096, 4'096, bios(L"internal_68k.bin")},
        {L"internal_6502_1.bin", 8'192, 8'192, bios(L"internal_6502_1.bin")},
        {L"internal_6502_2.bin", 8'192, 8'192, bios(L"internal_6502_2.bin")},
        {L"umc6650.bin", 16, 16, bios(L"umc6650.bin")},
        {L"supracan.zip", 22, 8'388'608, bios(L"supracan.zip")},
        {L"umc6650.zip", 22, 8'388'608, bios(L"umc6650.zip")},
        {L".bin cartridge", 8, 4'194'304, cartridge(L"C:\\roms\\game.bin")},
        {L".zip cartridge", 22, 8'388'608, cartridge(L"C:\\roms\\game.zip")},
    };
    for (const Row& row : rows) {
        const std::string file(row.file, row.file + std::wcslen(row.file));
        EXPECT_EQ(row.fileError(row.minimum - 1), 6) << file << " of " << row.minimum - 1 << " bytes";
        EXPECT_NE(row.fileError(row.minimum), 6) << file << " of " << row.minimum << " bytes";
        EXPECT_NE(row.fileError(row.maximum), 6) << file << " of " << row.maximum << " bytes";
        EXPECT_EQ(row.fileError(row.maximum + 1), 6) << file << " of " << row.maximum + 1 << " bytes";
    }
}

}  // namespace
