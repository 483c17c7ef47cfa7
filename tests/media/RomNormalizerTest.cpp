// The reset-vector normaliser: sizes, both readings, and the word swap.

#include "media/RomNormalizer.h"

#include "ZipBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace qira::state;
using qira::test::romImage;
using qira::test::wordSwapped;

// size bytes with ssp and pc written as the reset vector; the error the normaliser must report.
struct Row {
    const char* what;
    RomImageKind kind;
    std::size_t size;
    std::uint32_t ssp, pc;
    std::uint8_t error;
};

TEST(RomNormalizer, SizesAndResetVectors) {
    const auto C = RomImageKind::Cartridge;
    const auto B = RomImageKind::Bios;
    // Accepted PC: even, at least 8 and below the length, so 0xFFE passes in 0x1000 bytes.
    // Accepted stack: even and from 0x00FC0000 up to 24 bits. Cartridge size: even, 8 bytes to 4
    // MiB; an odd size, 0 or 7 gives error 1 and 0x400002 gives error 2. A BIOS image must be
    // exactly 4096 bytes.
    const std::vector<Row> rows = {
        {"cartridge", C, 0x1000, 0x00FF0000, 0x100, 0},
        {"lowest stack", C, 0x1000, 0x00FC0000, 0x100, 0},
        {"PC at length minus 2", C, 0x1000, 0x00FF0000, 0xFFE, 0},
        {"PC at the length", C, 0x1000, 0x00FF0000, 0x1000, 3},
        {"odd PC", C, 0x1000, 0x00FF0000, 0x101, 3},
        {"PC below 8", C, 0x1000, 0x00FF0000, 6, 3},
        {"PC 8", C, 0x1000, 0x00FF0000, 8, 0},
        {"odd stack", C, 0x1000, 0x00FF0001, 0x100, 3},
        {"stack below work RAM", C, 0x1000, 0x00FBFFFE, 0x100, 3},
        {"stack above 24 bits", C, 0x1000, 0x01FF0000, 0x100, 3},
        {"7 bytes", C, 7, 0, 0, 1},
        {"9 bytes", C, 9, 0x00FF0000, 0x4, 1},
        {"0 bytes", C, 0, 0, 0, 1},
        {"4 MiB", C, 0x400000, 0x00FF0000, 0x100, 0},
        {"4 MiB and 2", C, 0x400002, 0x00FF0000, 0x100, 2},
        {"4 MiB and 1", C, 0x400001, 0x00FF0000, 0x100, 1},
        {"BIOS", B, 4096, 0x00FF0000, 4094, 0},
        {"BIOS PC 4096", B, 4096, 0x00FF0000, 4096, 3},
        {"BIOS 4095 bytes", B, 4095, 0x00FF0000, 0x100, 1},
        {"BIOS 4097 bytes", B, 4097, 0x00FF0000, 0x100, 1},
    };
    for (const Row& row : rows) {
        // The same seed for every row, so only size and vector differ between rows.
        const auto bytes = romImage(row.size, row.ssp, row.pc, 11);
        const NormalizedRomImage result = normalizeRomImage(bytes.data(), bytes.size(), row.kind);
        EXPECT_EQ(result.error, row.error) << row.what;
        EXPECT_EQ(result.ok, row.error == 0) << row.what;
        if (row.error == 0) {
            // A stored-order image comes back byte for byte, reported as kRomStored.
            EXPECT_EQ(result.image, bytes) << row.what;
            EXPECT_EQ(result.initialSsp, row.ssp) << row.what;
            EXPECT_EQ(result.initialPc, row.pc) << row.what;
            EXPECT_EQ(result.byteOrder, kRomStored) << row.what;
        } else {
            // Any failure leaves the image empty.
            EXPECT_TRUE(result.image.empty()) << row.what;
        }
    }
}

// The largest image, so that the swap is seen to reach its last word.
TEST(RomNormalizer, WordSwappedCopyGivesTheSameImage) {
    // 0x400000 bytes, the largest accepted cartridge, with a valid vector in stored order.
    const auto stored = romImage(0x400000, 0x00FF0000, 0x100, 12);
    const auto swapped = wordSwapped(stored);
    const NormalizedRomImage a = normalizeRomImage(stored.data(), stored.size(), RomImageKind::Cartridge);
    const NormalizedRomImage b = normalizeRomImage(swapped.data(), swapped.size(), RomImageKind::Cartridge);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.byteOrder, kRomStored);
    EXPECT_EQ(b.byteOrder, kRomWordSwapped);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(b.initialSsp, 0x00FF0000u);
    EXPECT_EQ(b.initialPc, 0x100u);
}

}  // namespace
