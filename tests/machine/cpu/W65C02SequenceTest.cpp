// Cycle traces of what the single-step data does not cover: reset, IRQ and
// NMI sequences, the IRQ taking over a just-fetched opcode, interrupt
// latency around CLI, SEI and taken branches, the no-ops of this variant and
// the decimal-mode extra cycle of ADC # and SBC #.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "W65C02Rig.h"

namespace {

using qira::cpu::W65C02Core;
using qira::test::W65C02Rig;

constexpr std::uint16_t kNmi = 0x0500, kReset = 0x0600, kIrq = 0x0700;

TEST(W65C02Sequence, PowerOnRunsTheResetProgram) {
    W65C02Rig rig;
    rig.vectors(kNmi, kReset, kIrq);
    rig.run(8);
    EXPECT_EQ(rig.take(), "r0000 r0000 r0100 r01FF r01FE rFFFC rFFFD f0600");
    EXPECT_EQ(rig.core->s(), 0xFD);
    EXPECT_EQ(rig.core->x(), 0x80);
    EXPECT_EQ(rig.core->flags(), 0x36);  // I and Z set, D clear
}

TEST(W65C02Sequence, HeldResetLineRepeatsTheResetProgram) {
    W65C02Rig rig;
    rig.vectors(kNmi, kReset, kIrq);
    rig.core->setResetLine(1);
    rig.run(14);
    EXPECT_EQ(rig.take(), "r0000 r0000 r0100 r01FF r01FE rFFFC rFFFD r0600 r0600 r01FD r01FC r01FB rFFFC rFFFD");
    // Released before the program's end: the processor starts at the vector.
    rig.core->setResetLine(0);
    rig.run(1);
    EXPECT_EQ(rig.take(), "f0600");
}

struct Action {
    int afterCycles;
    std::function<void(W65C02Core&)> apply;
};

struct SequenceCase {
    const char* name;
    std::uint16_t origin;
    std::uint8_t flags;
    std::vector<std::uint8_t> program;
    std::vector<Action> actions;
    int cycles;
    const char* trace;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

const auto irqHigh = [](W65C02Core& core) { core.setIrqLine(1); };
const auto nmi = [](W65C02Core& core) { core.raiseNmi(); };
const auto nmiRelease = [](W65C02Core& core) { core.releaseNmiLine(); };
const auto resetHigh = [](W65C02Core& core) { core.setResetLine(1); };
const auto resetLow = [](W65C02Core& core) { core.setResetLine(0); };

class W65C02Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(W65C02Sequences, Trace) {
    const SequenceCase& c = GetParam();
    W65C02Rig rig;
    rig.vectors(kNmi, kReset, kIrq);
    rig.poke(0x10FF, {0x34});  // JMP (0x10FF): the right high byte at 0x1100,
    rig.poke(0x1000, {0x56});  // the page-wrapped one at 0x1000
    rig.poke(0x1100, {0x12});
    std::uint16_t at = c.origin;
    for (std::uint8_t b : c.program) {
        rig.bus.ram[at++] = b;
    }
    rig.start(c.origin, c.flags);
    std::size_t next = 0;
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
        for (; next < c.actions.size() && c.actions[next].afterCycles == cycle; ++next) {
            c.actions[next].apply(*rig.core);
        }
        ASSERT_EQ(rig.core->run(), 1);
    }
    EXPECT_EQ(rig.take(), c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, W65C02Sequences,
    ::testing::Values(
        // LDA $0200 reads its own opcode (N set), then the IRQ pushes 0x0203.
        SequenceCase{"IrqAtInstructionEnd", 0x0200, 0x20, {0xAD, 0x00, 0x02}, {{2, irqHigh}}, 12,
                     "f0200 r0201 r0202 r0200 r0203 r0203 w01FF=02 w01FE=03 w01FD=A0 rFFFE rFFFF f0700"},
        SequenceCase{"NmiWithInterruptsDisabled", 0x0200, 0x24, {0xAD, 0x00, 0x02}, {{2, nmi}, {3, nmiRelease}}, 12,
                     "f0200 r0201 r0202 r0200 r0203 r0203 w01FF=02 w01FE=03 w01FD=A4 rFFFA rFFFB f0500"},
        // A rise just after an opcode fetch drops the opcode and pushes its address.
        SequenceCase{"IrqTakesOverFetchedOpcode", 0x9000, 0x20, {0xEA}, {{1, irqHigh}}, 8,
                     "f9000 r9000 w01FF=90 w01FE=00 w01FD=20 rFFFE rFFFF f0700"},
        // After a one-cycle no-op the interrupt and reset programs keep
        // both of their opening reads.
        SequenceCase{"IrqTakesOverOneCycleNoOp", 0x9000, 0x20, {0x03}, {{1, irqHigh}}, 8,
                     "f9000 r9000 w01FF=90 w01FE=00 w01FD=20 rFFFE rFFFF f0700"},
        SequenceCase{"NmiAfterOneCycleNoOp", 0x0200, 0x20, {0x03, 0xEA}, {{1, nmi}, {2, nmiRelease}}, 9,
                     "f0200 r0201 r0201 w01FF=02 w01FE=01 w01FD=20 rFFFA rFFFB f0500"},
        SequenceCase{"ResetAfterOneCycleNoOp", 0x0200, 0x20, {0x0B, 0xEA}, {{1, resetHigh}, {2, resetLow}}, 9,
                     "f0200 r0201 r0201 r01FF r01FE r01FD rFFFC rFFFD f0600"},
        // CLI: one more instruction runs before the waiting IRQ.
        SequenceCase{"CliLetsOneInstructionRun", 0x0200, 0x24, {0x58, 0xEA, 0xEA}, {{0, irqHigh}}, 12,
                     "f0200 r0201 f0201 r0202 r0202 r0202 w01FF=02 w01FE=02 w01FD=20 rFFFE rFFFF f0700"},
        // SEI: an IRQ that arrives in its last cycle is still taken, I set in the pushed flags.
        SequenceCase{"IrqDuringSeiIsTaken", 0x0200, 0x20, {0x78, 0xEA}, {{2, irqHigh}}, 10,
                     "f0200 r0201 r0201 r0201 w01FF=02 w01FE=01 w01FD=24 rFFFE rFFFF f0700"},
        // A taken branch within its page does not poll: the next instruction runs first.
        SequenceCase{"TakenBranchInPageDoesNotPoll", 0x0200, 0x20, {0x80, 0x00, 0xEA}, {{2, irqHigh}}, 13,
                     "f0200 r0201 r0202 f0202 r0203 r0203 r0203 w01FF=02 w01FE=03 w01FD=20 rFFFE rFFFF f0700"},
        SequenceCase{"TakenBranchAcrossPagePolls", 0x02FD, 0x20, {0x80, 0x01}, {{2, irqHigh}}, 12,
                     "f02FD r02FE r02FF r0200 r0300 r0300 w01FF=03 w01FE=00 w01FD=20 rFFFE rFFFF f0700"},
        // The no-ops of this variant: one cycle for x3 and xB, two (one byte) for CB, DB, x7 and xF.
        SequenceCase{"NoOp03", 0x0200, 0x20, {0x03, 0xEA}, {}, 2, "f0200 f0201"},
        SequenceCase{"NoOpCB", 0x0200, 0x20, {0xCB, 0xEA}, {}, 3, "f0200 r0201 f0201"},
        SequenceCase{"NoOpDB", 0x0200, 0x20, {0xDB, 0xEA}, {}, 3, "f0200 r0201 f0201"},
        SequenceCase{"NoOp07", 0x0200, 0x20, {0x07, 0xEA}, {}, 3, "f0200 r0201 f0201"},
        SequenceCase{"NoOpFF", 0x0200, 0x20, {0xFF, 0xEA}, {}, 3, "f0200 r0201 f0201"},
        SequenceCase{"NoOp5C", 0x0200, 0x20, {0x5C, 0x34, 0x12}, {}, 5, "f0200 r0201 r0202 r1234 f0203"},
        SequenceCase{"JumpIndirectAtPageEnd", 0x0200, 0x20, {0x6C, 0xFF, 0x10}, {}, 7,
                     "f0200 r0201 r0202 r10FF r1000 r1100 f1234"},
        // LDA $0410 leaves an I/O address behind; the decimal extra cycles of
        // ADC # and SBC # read their own fixed addresses instead.
        SequenceCase{"DecimalImmediateExtraCycle", 0x0200, 0x20, {0xAD, 0x10, 0x04, 0xF8, 0x69, 0x01, 0xE9, 0x01}, {},
                     13, "f0200 r0201 r0202 r0410 f0203 r0204 f0204 r0205 r007F f0206 r0207 r00B8 f0208"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
