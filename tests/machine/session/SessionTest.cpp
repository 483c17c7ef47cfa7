// The session's reset, cold boot, instruction step and fault records,
// running real 68000 programs assembled by the build.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionHelpers.h"

namespace {

using namespace qira::session;
using qira::test::loadedSession;

std::uint32_t cartridgeEntry(const MachineSession& machine) {
    const auto& cart = machine.bus.cartridge;
    return static_cast<std::uint32_t>(cart[4] << 24 | cart[5] << 16 | cart[6] << 8 | cart[7]);
}

struct BootCase {
    const char* name;
    const char* bios;
    const char* cartridge;
    std::int64_t entry;  // -1: the cartridge's reset vector
    std::uint8_t outcome;
    std::uint8_t sessionFault;
    std::uint64_t instructions, cycles, masterTick;  // 0: not checked
};

class ColdBoot : public ::testing::TestWithParam<BootCase> {};

TEST_P(ColdBoot, Outcome) {
    const BootCase& c = GetParam();
    auto machine = loadedSession(c.bios, c.cartridge);
    ASSERT_TRUE(machine);
    StepResult reset;
    coldReset68000(reset, *machine);
    ASSERT_EQ(reset.sessionFault, 0);
    EXPECT_EQ(reset.cycles, 34u);  // the reset sequence
    EXPECT_EQ(reset.masterTick, 340u);
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, c.entry < 0 ? cartridgeEntry(*machine) : static_cast<std::uint32_t>(c.entry));
    EXPECT_EQ(boot.outcome, c.outcome);
    EXPECT_EQ(boot.last.sessionFault, c.sessionFault);
    EXPECT_EQ(boot.instructions, c.instructions);
    if (c.cycles != 0) {
        EXPECT_EQ(boot.cycles, c.cycles);
    }
    if (c.masterTick != 0) {
        EXPECT_EQ(boot.last.masterTick, c.masterTick);
    }
    EXPECT_EQ(machine->stopped, false);
}

// The hand-over: JMP (xxx).L 12 cycles, MOVE.W #,(xxx).L 20, MOVEA.L (xxx).W 16
// (the assembler picks the short form for address 4), MOVE.W #,(xxx).L 20,
// JMP (A0) 8: five instructions, 76 cycles; with the reset's 34 cycles the
// master tick is (34 + 76) x 10.
INSTANTIATE_TEST_SUITE_P(
    Table, ColdBoot,
    ::testing::Values(BootCase{"HandsOverToTheCartridge", "boot_bios", "boot_cart", -1, 0, 0, 5, 76, 1'100},
                      BootCase{"OnlyTheLowOverlayOff", "session_bios_low_only", "boot_cart", -1, 1, 0, 250'000, 0, 0},
                      BootCase{"EntryBeyond24Bits", "boot_bios", "boot_cart", 0x1000000, 2, 14, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BusFaultCase {
    const char* name;
    const char* bios;
    const char* cartridge;
    bool bootCompletes;
    std::uint8_t busFault;
    std::uint32_t address;
    std::uint8_t width, isWrite;
};

class BusFaults : public ::testing::TestWithParam<BusFaultCase> {};

TEST_P(BusFaults, StopTheSessionWithTheAccess) {
    const BusFaultCase& c = GetParam();
    auto machine = loadedSession(c.bios, c.cartridge);
    ASSERT_TRUE(machine);
    StepResult reset;
    coldReset68000(reset, *machine);
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, c.cartridge[0] ? cartridgeEntry(*machine) : 0x100);
    StepResult fault = boot.last;
    if (c.bootCompletes) {
        ASSERT_EQ(boot.outcome, 0);
        stepInstruction(fault, *machine);
    } else {
        EXPECT_EQ(boot.outcome, 2);
    }
    EXPECT_EQ(fault.sessionFault, 4);
    EXPECT_EQ(fault.cpuFault, 2);
    EXPECT_EQ(fault.busFault, c.busFault);
    EXPECT_EQ(fault.faultAddress, c.address);
    EXPECT_EQ(fault.faultWidth, c.width);
    EXPECT_EQ(fault.faultIsWrite, c.isWrite);
    EXPECT_EQ(fault.stopped, 1);
    EXPECT_TRUE(machine->stopped);
    EXPECT_FALSE(machine->coldResetDone);
    const std::uint64_t tick = machine->masterTick();
    StepResult again;
    stepInstruction(again, *machine);
    EXPECT_EQ(again.sessionFault, 4);
    EXPECT_EQ(again.busFault, c.busFault);
    EXPECT_EQ(again.faultAddress, c.address);
    EXPECT_EQ(again.faultWidth, c.width);
    EXPECT_EQ(again.cycles, 0u);
    EXPECT_EQ(again.ticks, 0u);
    EXPECT_EQ(again.masterTick, tick);
    EXPECT_EQ(machine->masterTick(), tick);  // nothing ran
    ColdBootResult late;
    verifyColdBoot(late, *machine, 0x100);
    EXPECT_EQ(late.outcome, 2);
    EXPECT_EQ(late.last.sessionFault, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BusFaults,
    ::testing::Values(BusFaultCase{"UnsupportedDmaControl", "boot_bios", "session_cart_dma_fault", true, 12, 0xE9002A, 2, 1},
                      BusFaultCase{"CartridgeReadWithoutCartridge", "session_bios_no_cart_read", "", false, 11, 0x001000, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Session, StepsBeforeLoadAndBeforeColdReset) {
    MachineSession machine;
    EXPECT_EQ(machine.readController(0), 0xFFFF);
    EXPECT_EQ(machine.readController(1), 0xFFFF);
    EXPECT_EQ(machine.readController(2), 0xFFFF);
    EXPECT_EQ(machine.beamPosition() >> 48, 12u);
    StepResult result;
    stepInstruction(result, machine);
    EXPECT_EQ(result.sessionFault, 1);
    EXPECT_FALSE(machine.stopped);
    coldReset68000(result, machine);
    EXPECT_EQ(result.sessionFault, 1);

    auto loaded = loadedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(loaded);
    stepInstruction(result, *loaded);
    EXPECT_EQ(result.sessionFault, 2);
    EXPECT_FALSE(loaded->stopped);
    ColdBootResult boot;
    verifyColdBoot(boot, *loaded, 0x100);
    EXPECT_EQ(boot.last.sessionFault, 2);
}

// Faults that arise inside one step, each reached through stepInstruction
// on a running machine: the step reports it and stops the session, and the
// next step returns the same record without running.
struct StepFaultCase {
    const char* name;
    const char* cartridge;
    int frames;  // run first, so that the sound processor is going
    void (*change)(MachineSession&);
    std::uint8_t sessionFault, cpuFault, syncDetail;
};

// An acknowledge sink that answers a level no 68000 has.
struct LevelEightAcknowledge : qira::cpu::MoiraM68000InterruptAcknowledgeSink {
    int acknowledgeInterrupt(int) override { return 8; }
};

class StepFaults : public ::testing::TestWithParam<StepFaultCase> {};

TEST_P(StepFaults, StopTheSessionWithTheirCode) {
    const StepFaultCase& c = GetParam();
    static LevelEightAcknowledge levelEight;
    auto machine = qira::test::bootedSession("boot_bios", c.cartridge);
    ASSERT_TRUE(machine);
    for (int frame = 0; frame < c.frames; ++frame) {
        FrameResult run;
        runFrame(run, *machine);
        ASSERT_EQ(run.outcome, kFrameCompleted);
    }
    if (c.sessionFault == kFaultInterruptLevel) machine->cpu.impl().acknowledgeSink = &levelEight;
    c.change(*machine);
    StepResult fault;
    stepInstruction(fault, *machine);
    EXPECT_EQ(fault.sessionFault, c.sessionFault);
    EXPECT_EQ(fault.cpuFault, c.cpuFault);
    EXPECT_EQ(fault.syncDetail, c.syncDetail);
    EXPECT_EQ(fault.stopped, 1);
    EXPECT_TRUE(machine->stopped);
    const std::uint64_t tick = machine->masterTick();
    StepResult again;
    stepInstruction(again, *machine);
    EXPECT_EQ(again.sessionFault, c.sessionFault);
    EXPECT_EQ(again.syncDetail, c.syncDetail);
    EXPECT_EQ(machine->masterTick(), tick);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StepFaults,
    ::testing::Values(
        StepFaultCase{"NotAtABoundary", "boot_cart", 0, [](MachineSession& m) { m.cpu.ready = false; },
                      kFaultNotAtBoundary, 1, 0},
        // The sound clock's next edge lies behind the master tick.
        StepFaultCase{"SoundEdgeBehind", "busy_cart", 2,
                      [](MachineSession& m) {
                          ASSERT_TRUE(m.soundClockRunning);
                          m.nextSoundEdge = m.masterTick() - 1;
                      },
                      kFaultNoProgress, 3, 1},
        // An I/O timer period with no ticks left to its expiry: no step can
        // be taken.
        StepFaultCase{"NoStepPossible", "boot_cart", 0,
                      [](MachineSession& m) {
                          m.bus.timer.numerator = 1000;
                          m.bus.timer.divisor = 1;
                          m.bus.timer.remaining = 0;
                      },
                      kFaultNoProgress, 3, 1},
        // The vertical blank (level 7) is taken and the acknowledge answers 8.
        StepFaultCase{"AcknowledgeAboveLevel7", "boot_cart", 0,
                      [](MachineSession& m) {
                          m.pendingMask |= 0x80;
                          setInterruptLevelFromMask(m.cpu, m.pendingMask);
                      },
                      kFaultInterruptLevel, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Installing media again replaces every image: an SRAM or UMC6650 table
// left out is blank (and clean), not the previous game's.
TEST(Session, InstallingAgainLeavesNothingOfThePreviousMedia) {
    auto machine = std::make_unique<MachineSession>();
    const auto bios = qira::test::loadImage("boot_bios");
    const std::vector<std::uint8_t> sram(32'768, 0x5A);
    const std::vector<std::uint8_t> table(16, 0xC3);
    MediaImages images;
    images.bios = bios;
    images.sram = sram;
    images.umc6650Table = table;
    ASSERT_TRUE(installMedia(*machine, images));
    EXPECT_EQ(machine->bus.sram[0x7FFF], 0x5A);
    EXPECT_EQ(machine->bus.umc6650Table[15], 0xC3);
    machine->bus.sramDirty = true;
    images.sram = {};
    images.umc6650Table = {};
    ASSERT_TRUE(installMedia(*machine, images));
    EXPECT_TRUE(std::all_of(machine->bus.sram.begin(), machine->bus.sram.end(), [](std::uint8_t v) { return v == 0xFF; }));
    EXPECT_FALSE(machine->bus.sramDirty);
    EXPECT_TRUE(std::all_of(machine->bus.umc6650Table.begin(), machine->bus.umc6650Table.end(),
                            [](std::uint8_t v) { return v == 0; }));
    EXPECT_FALSE(machine->bus.umc6650Present);
}

TEST(Session, ColdResetWithoutSoundImageStops) {
    auto machine = std::make_unique<MachineSession>();
    const auto bios = qira::test::loadImage("boot_bios");
    const auto cart = qira::test::loadImage("boot_cart");
    MediaImages images;
    images.bios = bios;
    images.cartridge = cart;
    ASSERT_TRUE(installMedia(*machine, images));
    StepResult result;
    coldReset68000(result, *machine);
    EXPECT_EQ(result.sessionFault, 11);
    EXPECT_EQ(result.soundBusFault, 2);
    EXPECT_TRUE(machine->stopped);
}

TEST(Session, ResetKeepsImagesAndRestartKeepsClocksInStep) {
    auto machine = loadedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(machine);
    machine->bus.sram[3] = 0x42;
    machine->controllers[1] = 0x1234;
    StepResult result;
    coldReset68000(result, *machine);
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, 0x100);
    ASSERT_EQ(boot.outcome, 0);
    for (int i = 0; i < 1000; ++i) stepInstruction(result, *machine);
    ASSERT_EQ(result.sessionFault, 0);
    EXPECT_EQ(machine->cyclesTotal, static_cast<std::uint64_t>(machine->cpu.impl().clock()));

    // Restart: the core's clock and the session's totals start from 0 together.
    coldReset68000(result, *machine);
    ASSERT_EQ(result.sessionFault, 0);
    EXPECT_EQ(machine->cpu.impl().clock(), 34);
    EXPECT_EQ(machine->cyclesTotal, 34u);
    EXPECT_EQ(machine->masterTick(), 340u);
    EXPECT_EQ(machine->bus.sram[3], 0x42);
    EXPECT_EQ(machine->controllers[1], 0x1234);
    EXPECT_EQ(machine->bus.cartridge, qira::test::loadImage("boot_cart"));
    EXPECT_EQ(machine->bus.bios[4], qira::test::loadImage("boot_bios")[4]);
    verifyColdBoot(boot, *machine, 0x100);
    EXPECT_EQ(boot.outcome, 0);
    EXPECT_EQ(boot.cycles, 76u);

    resetSession(*machine);
    EXPECT_EQ(machine->masterTick(), 0u);
    EXPECT_FALSE(machine->coldResetDone);
    EXPECT_EQ(machine->bus.sram[3], 0x42);
}

TEST(Session, HaltedProcessorStopsTheSession) {
    auto machine = qira::test::bootedSession("boot_bios", "session_cart_halt");
    ASSERT_TRUE(machine);
    StepResult result;
    stepInstruction(result, *machine);  // LEA
    ASSERT_EQ(result.sessionFault, 0);
    stepInstruction(result, *machine);  // TRAP: double fault
    EXPECT_EQ(result.sessionFault, 5);
    EXPECT_EQ(result.cpuFault, 0);
    EXPECT_EQ(result.stopped, 1);
    EXPECT_TRUE(machine->cpu.impl().halted());
    EXPECT_EQ(result.pc, machine->cpu.impl().instructionPc() & 0xFFFFFF);
    StepResult again;
    stepInstruction(again, *machine);
    EXPECT_EQ(again.sessionFault, 5);
    EXPECT_EQ(again.cycles, 0u);
}

// The cartridge's idle loop branches back to its entry from inside the
// cartridge: with the cold-boot watch on, that clears work RAM. The BIOS's
// own jump to the entry did not.
TEST(Session, ColdBootWatchClearsWorkRamOnAJumpBackToTheEntry) {
    auto machine = loadedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(machine);
    StepResult result;
    coldReset68000(result, *machine);
    machine->bus.workRam[0x1234] = 0x55;
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, 0x100);
    ASSERT_EQ(boot.outcome, 0);
    EXPECT_EQ(machine->bus.workRam[0x1234], 0x55);
    stepInstruction(result, *machine);  // ADDQ
    EXPECT_EQ(machine->bus.workRam[0x1234], 0x55);
    stepInstruction(result, *machine);  // BRA.S entry
    EXPECT_EQ(machine->bus.workRam[0x1234], 0);
}

// Line interrupts (level 4) at the end of lines 1-239 and one vertical blank
// (level 7) per frame, counted by the 68000 program itself.
TEST(Session, ProgramCountsLineAndVerticalBlankInterrupts) {
    auto machine = qira::test::bootedSession("boot_bios", "session_cart_interrupts");
    ASSERT_TRUE(machine);
    StepResult result;
    auto runFrame = [&] {
        const std::uint64_t frame = machine->videoTiming.displayStartCount;
        for (int i = 0; i < 250'000 && machine->videoTiming.displayStartCount == frame; ++i) {
            stepInstruction(result, *machine);
            if (result.sessionFault != 0) break;
        }
    };
    runFrame();  // the partial first frame
    ASSERT_EQ(result.sessionFault, 0);
    for (int frame = 0; frame < 3; ++frame) {
        const auto before = machine->cpu.impl().registers();
        runFrame();
        ASSERT_EQ(result.sessionFault, 0);
        const auto after = machine->cpu.impl().registers();
        EXPECT_EQ(after.d[1] - before.d[1], 239u) << frame;
        EXPECT_EQ(after.d[2] - before.d[2], 1u) << frame;
        EXPECT_EQ(after.d[3], 0u);
    }
    // Every frame was ended and its display state latched for the shell.
    EXPECT_TRUE(machine->video.latched);
    EXPECT_FALSE(machine->video.invalid);
    EXPECT_EQ(machine->video.composer.frameCompleted, 1);
}

}  // namespace

namespace {

// The store's last prefetch follows the write, but the period counts from
// the instruction boundary: the first expiry is a whole period after it.
TEST(Session, TimerProgrammedByAnInstructionCountsFromItsEnd) {
    auto machine = qira::test::bootedSession("boot_bios", "session_cart_timer");
    ASSERT_TRUE(machine);
    StepResult result;
    stepInstruction(result, *machine);
    ASSERT_EQ(result.sessionFault, 0);
    EXPECT_EQ(machine->bus.timer.mode, qira::hardware::kIoTimerReload1024);
    EXPECT_EQ(machine->bus.timer.elapsed, 0u);
    EXPECT_EQ(machine->bus.timer.remaining, 12'289u);
    const std::uint64_t boundary = machine->masterTick();
    // The expiry is about 120 instructions (of the idle loop) away.
    for (int i = 0; machine->pendingMask == 0; ++i) {
        ASSERT_LT(i, 10'000) << "no timer interrupt";
        stepInstruction(result, *machine);
        ASSERT_EQ(result.sessionFault, 0);
    }
    EXPECT_GE(machine->masterTick(), boundary + 12'289);
    EXPECT_LT(machine->masterTick(), boundary + 12'289 + 100);
    EXPECT_EQ(machine->bus.timer.expiries, 1u);
}

}  // namespace
