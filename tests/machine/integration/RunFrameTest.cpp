// runFrame: the frame loop of the shell and the tools. A frame ends when the
// display-start count changes; a session that cannot run reports why
// without running; a beam that is not running stops the session; a frame
// that never ends stops at the instruction limit without stopping the
// session.
#include "WholeMachine.h"

namespace qira::test {
namespace {

using session::FrameResult;
using session::MachineSession;

TEST(RunFrame, EndsWhenTheDisplayStartCountChanges) {
    auto machine = bootedSession("boot_bios", "boot_cart");
    ASSERT_NE(machine, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint64_t before = machine->videoTiming.displayStartCount;
        const std::uint64_t tick = machine->masterTick();
        FrameResult result;
        session::runFrame(result, *machine);
        ASSERT_EQ(result.outcome, session::kFrameCompleted);
        EXPECT_EQ(machine->videoTiming.displayStartCount, before + 1);
        EXPECT_EQ(result.ticks, machine->masterTick() - tick);
        EXPECT_GT(result.instructions, 0u);
        // After the first frame each one is a whole frame of 262 lines of
        // 342 dots of 20 ticks, give or take one instruction.
        if (frame > 0) {
            EXPECT_NEAR(static_cast<double>(result.ticks), 1'792'080.0, 400.0);
        }
    }
}

struct RefusedCase {
    const char* name;
    void (*prepare)(MachineSession&);
    std::uint8_t sessionFault;
    std::uint8_t videoFault;
    bool stops;
};

TEST(RunFrame, SessionsThatCannotRunReportWhyWithoutRunning) {
    const RefusedCase cases[] = {
        {"no media", [](MachineSession&) {}, session::kFaultNotLoaded, 0, false},
        {"not cold-reset", [](MachineSession& m) { m.machineLoaded = true; }, session::kFaultNotColdReset, 0, false},
        {"beam not active", [](MachineSession& m) { m.videoTiming.active = 0; }, session::kFaultVideoTiming, 1, true},
        {"beam stuck after a fault",
         [](MachineSession& m) { m.videoTiming.state = hardware::kTimingPastEvent; }, session::kFaultVideoTiming,
         hardware::kTimingPastEvent, true},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool boots = c.sessionFault == session::kFaultVideoTiming;
        auto machine = boots ? bootedSession("boot_bios", "boot_cart") : std::make_unique<MachineSession>();
        ASSERT_NE(machine, nullptr);
        c.prepare(*machine);
        const std::uint64_t tick = machine->masterTick();
        FrameResult result;
        session::runFrame(result, *machine);
        EXPECT_EQ(result.outcome, session::kFrameFaulted);
        EXPECT_EQ(result.last.sessionFault, c.sessionFault);
        EXPECT_EQ(result.last.videoFault, c.videoFault);
        EXPECT_EQ(result.instructions, 0u);
        EXPECT_EQ(machine->masterTick(), tick);
        EXPECT_EQ(result.last.masterTick, tick);
        EXPECT_EQ(machine->stopped, c.stops);
        EXPECT_EQ(result.last.stopped, c.stops ? 1 : 0);
        if (c.stops) {
            EXPECT_FALSE(machine->coldResetDone);
            EXPECT_EQ(result.last.audioDetailByte, 0xFF);
            // From now on every frame answers the stored fault.
            FrameResult again;
            session::runFrame(again, *machine);
            EXPECT_EQ(again.outcome, session::kFrameFaulted);
            EXPECT_EQ(again.last.sessionFault, c.sessionFault);
            EXPECT_EQ(again.last.stopped, 1);
        }
    }
}

TEST(RunFrame, AFaultInsideTheFrameEndsItAndStopsTheSession) {
    auto machine = bootedSession("boot_bios", "session_cart_dma_fault");
    ASSERT_NE(machine, nullptr);
    FrameResult result;
    session::runFrame(result, *machine);
    EXPECT_EQ(result.outcome, session::kFrameFaulted);
    EXPECT_EQ(result.last.sessionFault, session::kFaultBus);
    EXPECT_EQ(result.last.stopped, 1);
    EXPECT_TRUE(machine->stopped);
}

TEST(RunFrame, AFrameThatNeverEndsStopsAtTheInstructionLimitAndKeepsTheSession) {
    auto machine = bootedSession("boot_bios", "boot_cart");
    ASSERT_NE(machine, nullptr);
    // A display end line the beam never reaches: the raster timer is never
    // armed, so the display never starts again.
    machine->videoTiming.timing[hardware::kDisplayEndLine] = 300;
    FrameResult result;
    session::runFrame(result, *machine);
    EXPECT_EQ(result.outcome, session::kFrameLimitReached);
    EXPECT_EQ(result.instructions, session::kFrameInstructionLimit);
    EXPECT_EQ(result.last.sessionFault, 0);
    EXPECT_EQ(result.last.masterTick, machine->masterTick());
    EXPECT_EQ(result.last.pc, machine->cpu.impl().instructionPc() & 0xFFFFFF);
    EXPECT_FALSE(machine->stopped);
    EXPECT_TRUE(machine->coldResetDone);
}

}  // namespace
}  // namespace qira::test
