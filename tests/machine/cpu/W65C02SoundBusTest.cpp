// The 65C02 on the console's own sound bus takes the direct, non-virtual path
// and runs programs out of sound RAM.
#include <gtest/gtest.h>

#include <array>

#include "machine/cpu/W65C02Core.h"
#include "machine/sound/SoundCpuBus.h"

namespace {

TEST(W65C02OnSoundBus, CreatedWithTheDirectPathAndRunsFromSoundRam) {
    std::array<std::uint8_t, 65536> ram{};
    // LDA #$5A; STA $0200; loop: BRA loop
    const std::uint8_t program[] = {0xA9, 0x5A, 0x8D, 0x00, 0x02, 0x80, 0xFE};
    std::copy(std::begin(program), std::end(program), ram.begin() + 0x1000);
    qira::hardware::SoundCpuBus bus(ram.data(), nullptr, nullptr);
    auto core = qira::cpu::createW65C02Core(bus);
    ASSERT_TRUE(core->hasDirectBus());
    core->loadRegistersAtBoundary(0x1000, 0, 0, 0, 0xFF, 0x24);
    for (int cycle = 0; cycle < 12; ++cycle) {
        core->run();
    }
    EXPECT_EQ(ram[0x0200], 0x5A);
}

}  // namespace
