// Whole programs: the 6502 functional test, and a mixed program with
// interrupts whose trace must continue unchanged after a save-state round
// trip taken at any cycle.
#include <gtest/gtest.h>

#include <algorithm>

#include "W65C02Rig.h"
#include "support/TestFiles.h"

namespace {

using qira::cpu::W65C02BusOperation;
using qira::cpu::W65C02Core;
using qira::test::W65C02Rig;

TEST(W65C02Program, FunctionalTestReachesItsSuccessLoop) {
    const auto image = qira::test::readFileBytes(qira::test::sharedPath("testdata/6502-functional/6502_functional_test.bin"));
    ASSERT_EQ(image.size(), 0x10000u);
    W65C02Rig rig;
    std::copy(image.begin(), image.end(), rig.bus.ram.begin());
    rig.bus.logging = false;
    rig.start(0x0400, 0x24);
    // The test ends in a jump to itself: an opcode fetch twice in a row at
    // one address, three cycles apart.
    std::uint16_t previous = 0xFFFF;
    std::uint64_t previousCycle = 0;
    constexpr std::uint64_t kLimit = 200'000'000;
    while (rig.core->cycleCount() < kLimit) {
        ASSERT_EQ(rig.core->run(), 1);
        const W65C02BusOperation& op = rig.core->lastOperation();
        if (op.type == W65C02BusOperation::OpcodeFetch) {
            if (op.address == previous && op.cycle == previousCycle + 3) {
                break;
            }
            previous = op.address;
            previousCycle = op.cycle;
        }
    }
    EXPECT_EQ(previous, 0x3469) << "trapped at the failing test, cycle " << rig.core->cycleCount();
}

// The mixed program with its interrupt inputs driven by cycle number, as
// the scheduler drives them at every sound-clock edge.
struct MixedRun {
    static constexpr int kCycles = 2400;

    static void drive(W65C02Core& core, int cycle) {
        const bool irq = (cycle >= 300 && cycle < 420) || (cycle >= 1200 && cycle < 1203);
        const bool reset = cycle >= 1800 && cycle < 1812;
        core.setResetLine(reset ? 1 : 0);
        core.setIrqLine(irq ? 1 : 0);
        if (cycle == 700 || cycle == 701 || cycle == 1500) {
            core.raiseNmi();
        }
    }

    static void step(W65C02Core& core, int cycle) {
        drive(core, cycle);
        ASSERT_EQ(core.run(), 1);
        core.releaseNmiLine();
    }

    static void load(W65C02Rig& rig) {
        const auto image = qira::test::loadImage("w65c02_mixed");
        ASSERT_LE(image.size(), 0x10000u);
        std::copy(image.begin(), image.end(), rig.bus.ram.begin());
        rig.vectors(0x0206, 0x0200, 0x0203);
    }
};

TEST(W65C02Program, SaveStateRoundTripAtEveryCycleContinuesTheSameTrace) {
    W65C02Rig reference;
    MixedRun::load(reference);
    for (int cycle = 0; cycle < MixedRun::kCycles; ++cycle) {
        MixedRun::step(*reference.core, cycle);
    }
    const auto& trace = reference.bus.log;
    // The run passes through the IRQ, NMI and reset programs.
    auto fetched = [&](std::uint16_t address) {
        return std::any_of(trace.begin(), trace.end(), [&](const W65C02BusOperation& op) {
            return op.type == W65C02BusOperation::Read && op.address == address;
        });
    };
    ASSERT_TRUE(fetched(0xFFFE) && fetched(0xFFFA) && fetched(0xFFFC));

    for (int split = 0; split <= MixedRun::kCycles; ++split) {
        W65C02Rig first;
        MixedRun::load(first);
        first.bus.logging = false;
        for (int cycle = 0; cycle < split; ++cycle) {
            MixedRun::step(*first.core, cycle);
        }
        const auto state = first.core->captureState();
        ASSERT_TRUE(state.has_value()) << "cycle " << split;

        W65C02Rig second;
        second.bus.ram = first.bus.ram;
        ASSERT_TRUE(second.core->restoreState(*state)) << "cycle " << split;
        const auto again = second.core->captureState();
        ASSERT_TRUE(again.has_value());
        ASSERT_TRUE(*again == *state) << "cycle " << split;
        for (int cycle = split; cycle < MixedRun::kCycles; ++cycle) {
            MixedRun::step(*second.core, cycle);
        }
        ASSERT_EQ(second.bus.log.size(), trace.size() - static_cast<std::size_t>(split));
        for (std::size_t i = 0; i < second.bus.log.size(); ++i) {
            const W65C02BusOperation& want = trace[static_cast<std::size_t>(split) + i];
            const W65C02BusOperation& got = second.bus.log[i];
            ASSERT_TRUE(got == want) << "split at cycle " << split << ", cycle " << want.cycle;
        }
    }
}

}  // namespace
