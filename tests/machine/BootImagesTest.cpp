// The build assembles the boot BIOS and cartridge from tests/images; both
// must carry reset vectors the console accepts.
#include <gtest/gtest.h>

#include "support/TestFiles.h"

namespace {

using qira::test::loadImage;
using qira::test::readBigEndian32;

struct ImageCase {
    const char* name;
    std::size_t size;
    std::uint32_t pcLimit;
    friend void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }
};

class BootImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(BootImages, ResetVectorsPointIntoWorkRamAndTheImage) {
    const ImageCase& c = GetParam();
    const auto image = loadImage(c.name);
    ASSERT_EQ(image.size(), c.size);
    const std::uint32_t ssp = readBigEndian32(image, 0);
    const std::uint32_t pc = readBigEndian32(image, 4);
    EXPECT_EQ(ssp & 0xFFFC0001u, 0x00FC0000u) << "stack pointer " << std::hex << ssp;
    EXPECT_GE(pc, 8u);
    EXPECT_EQ(pc & 1u, 0u);
    EXPECT_LE(pc, c.pcLimit);
}

INSTANTIATE_TEST_SUITE_P(Pair, BootImages,
                         ::testing::Values(ImageCase{"boot_bios", 4096, 4094}, ImageCase{"boot_cart", 4096, 4094}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BootImages, BiosContinuesInItsHighCopy) {
    const auto bios = loadImage("boot_bios");
    const std::uint32_t pc = readBigEndian32(bios, 4);
    // JMP (xxx).l at the reset PC, into the copy at 0xF80000.
    ASSERT_LE(pc + 6, bios.size());
    EXPECT_EQ((bios[pc] << 8) | bios[pc + 1], 0x4EF9);
    const std::uint32_t target = readBigEndian32(bios, pc + 2);
    EXPECT_GE(target, 0xF80000u);
    EXPECT_LT(target, 0xF81000u);
}

}  // namespace
