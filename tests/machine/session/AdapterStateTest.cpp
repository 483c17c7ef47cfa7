// The 68000 adapter's hooks and saved state, the bus snapshot check, and the
// scheduler's sync faults.
#include <gtest/gtest.h>

#include <functional>

#include "SessionHelpers.h"

namespace {

using namespace qira::session;
using qira::cpu::M68000State;
using qira::cpu::MoiraM68000;

class InertBus final : public qira::core::AddressBus {
public:
    std::uint16_t read8(std::uint32_t) override { return 0; }
    std::uint32_t read16(std::uint32_t) override { return 0; }
    std::uint8_t write8(std::uint32_t, std::uint8_t) override { return 0; }
    std::uint8_t write16(std::uint32_t, std::uint16_t) override { return 0; }
};

class FixedAcknowledge final : public qira::cpu::MoiraM68000InterruptAcknowledgeSink {
public:
    explicit FixedAcknowledge(int answer) : answer_(answer) {}
    int acknowledgeInterrupt(int) override { return answer_; }

private:
    int answer_;
};

TEST(Adapter, AcknowledgeWaitFollowsTheEClock) {
    InertBus bus;
    MoiraM68000 cpu(bus, nullptr, nullptr);
    const std::pair<std::int64_t, int> cases[] = {{0, 11}, {40, 11}, {6, 5}, {7, 14}, {9, 12}, {13, 8}};
    for (const auto& [clock, wait] : cases) EXPECT_EQ(cpu.impl().interruptAckWait(clock), wait) << clock;
}

TEST(Adapter, AcknowledgeAboveLevel7Aborts) {
    InertBus bus;
    FixedAcknowledge sink(9);
    MoiraM68000 cpu(bus, nullptr, &sink);
    EXPECT_ANY_THROW(cpu.impl().onInterruptAcknowledge(4));
    EXPECT_TRUE(cpu.impl().interruptAbort.seen);
    EXPECT_EQ(cpu.impl().interruptAbort.level, 4);
    EXPECT_EQ(cpu.impl().interruptAbort.answer, 9);

    // Without a sink only level 7 is acted on: the latch drops.
    MoiraM68000 bare(bus, nullptr, nullptr);
    bare.impl().level7Latch = true;
    bare.impl().currentLevel = 3;
    bare.impl().presentLevel(3);
    EXPECT_EQ(bare.impl().interruptLevel(), 7);
    bare.impl().onInterruptAcknowledge(7);
    EXPECT_FALSE(bare.impl().level7Latch);
    EXPECT_EQ(bare.impl().interruptLevel(), 3);
}

struct StateCase {
    const char* name;
    std::function<void(M68000State&)> change;
    bool accepted;
};

class RestoreState : public ::testing::TestWithParam<StateCase> {};

TEST_P(RestoreState, Check) {
    InertBus bus;
    MoiraM68000 cpu(bus, nullptr, nullptr);
    M68000State state = qira::cpu::capture68000State(cpu);
    state.d[3] = 0x12345678;
    state.clock = 1000;
    state.interruptLevel = 4;
    state.ready = 1;
    GetParam().change(state);
    ASSERT_EQ(qira::cpu::restore68000State(cpu, state), GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_FALSE(cpu.ready);
        EXPECT_EQ(cpu.impl().clock(), 0);
        return;
    }
    // Loaded exactly as saved: the capture gives it back field for field.
    EXPECT_TRUE(cpu.ready);
    EXPECT_TRUE(qira::cpu::capture68000State(cpu) == state);
    EXPECT_EQ(cpu.impl().interruptLevel(), (state.flags & 0x8000) ? 7 : state.interruptLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestoreState,
    ::testing::Values(StateCase{"Plain", [](M68000State&) {}, true},
                      StateCase{"LatchPresentsLevel7", [](M68000State& s) { s.flags = 0x8000; }, true},
                      StateCase{"NegativeClock", [](M68000State& s) { s.clock = -1; }, false},
                      StateCase{"StatusBit11", [](M68000State& s) { s.sr |= 0x0800; }, false},
                      StateCase{"StatusBit5", [](M68000State& s) { s.sr |= 0x0020; }, false},
                      StateCase{"TraceT1", [](M68000State& s) { s.sr |= 0x8000; }, true},
                      // T0 and M: the plain 68000 has neither.
                      StateCase{"StatusT0", [](M68000State& s) { s.sr |= 0x4000; }, false},
                      StateCase{"StatusM", [](M68000State& s) { s.sr |= 0x1000; }, false},
                      StateCase{"UnusedCoreFlags", [](M68000State& s) { s.flags |= 0x03E8; }, true},
                      // A7 is the stack pointer of the mode the status register selects.
                      StateCase{"SupervisorStackApartFromA7", [](M68000State& s) { s.ssp = s.a[7] + 4; }, false},
                      StateCase{"UserModeStacks",
                                [](M68000State& s) {
                                    s.sr &= 0xDFFF;
                                    s.a[7] = s.usp = 0x4000;
                                    s.ssp = 0x8000;
                                },
                                true},
                      StateCase{"UserStackApartFromA7",
                                [](M68000State& s) {
                                    s.sr &= 0xDFFF;
                                    s.usp = s.a[7] + 2;
                                },
                                false},
                      StateCase{"FlagBit10", [](M68000State& s) { s.flags |= 0x0400; }, false},
                      StateCase{"SampledLevel8", [](M68000State& s) { s.sampledLevel = 8; }, false},
                      StateCase{"FunctionCode", [](M68000State& s) { s.functionCodeState[1] = 3; }, false},
                      StateCase{"VectorMode", [](M68000State& s) { s.vectorMode = 4; }, false},
                      StateCase{"ControlRegister", [](M68000State& s) { s.control[2] = 8; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SnapshotCase {
    const char* name;
    std::function<void(qira::hardware::SystemBusSnapshot&)> change;
    bool accepted;
};

class BusSnapshot : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(BusSnapshot, Check) {
    auto machine = qira::test::loadedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(machine);
    machine->bus.workRam[5] = 0x77;
    machine->bus.writeTimerControl(0xA201);
    auto record = std::make_unique<qira::hardware::SystemBusSnapshot>();
    qira::hardware::captureSystemBusSnapshot(machine->bus, *record);
    GetParam().change(*record);
    machine->bus.workRam[5] = 0;
    EXPECT_EQ(qira::hardware::applySystemBusSnapshot(machine->bus, *record), GetParam().accepted);
    EXPECT_EQ(machine->bus.workRam[5], GetParam().accepted ? 0x77 : 0);
}

using Record = qira::hardware::SystemBusSnapshot;
INSTANTIATE_TEST_SUITE_P(
    Table, BusSnapshot,
    ::testing::Values(SnapshotCase{"AsCaptured", [](Record&) {}, true},
                      SnapshotCase{"Version", [](Record& r) { r.version = 2; }, false},
                      SnapshotCase{"CartridgeSize", [](Record& r) { r.cartridgeSize = 0x2000; }, false},
                      SnapshotCase{"NoCartridge", [](Record& r) { r.cartridgePresent = 0; }, false},
                      SnapshotCase{"EnableCopy", [](Record& r) { r.interruptEnable = 0x10; }, false},
                      SnapshotCase{"LowOverlayRequest", [](Record& r) { r.systemControl = 0x0002; }, false},
                      SnapshotCase{"LowOverlayRequestAndFlag",
                                   [](Record& r) {
                                       r.systemControl = 0x0002;
                                       r.lowOverlayOff = 1;
                                   },
                                   true},
                      SnapshotCase{"HighOverlayRequest", [](Record& r) { r.systemControl = 0x0008; }, false},
                      SnapshotCase{"TimerPosition", [](Record& r) { r.timer.position = (1ull << 63) | ~0ull >> 2; }, false},
                      SnapshotCase{"Umc6650Index", [](Record& r) { r.umc6650Index = 0x80; }, false},
                      SnapshotCase{"Umc6650Present", [](Record& r) { r.umc6650Present = 1; }, false},
                      SnapshotCase{"VideoVersion", [](Record& r) { r.videoVersion = 2; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SyncFaultCase {
    const char* name;
    std::function<void(MachineSession&)> change;
    std::uint32_t code;
    std::uint8_t videoFault, ioTimerFault, syncDetail;
};

class SyncFaults : public ::testing::TestWithParam<SyncFaultCase> {};

TEST_P(SyncFaults, StopTheScheduler) {
    const SyncFaultCase& c = GetParam();
    auto machine = std::make_unique<MachineSession>();
    resetSession(*machine);
    qira::test::SyncDriver driver(*machine);
    ASSERT_EQ(driver.run(100).abort, 0);
    c.change(*machine);
    const qira::cpu::SyncAnswer answer = driver.run(10);
    EXPECT_EQ(answer.abort, 1);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(machine->syncFault.videoFault, c.videoFault);
    EXPECT_EQ(machine->syncFault.ioTimerFault, c.ioTimerFault);
    EXPECT_EQ(machine->syncFault.syncDetail, c.syncDetail);
    EXPECT_EQ(driver.run(1).code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncFaults,
    ::testing::Values(
        SyncFaultCase{"TimerClockBehind", [](MachineSession& m) { m.bus.timer.clock -= 1; }, 10, 0, 2, 0},
        SyncFaultCase{"VideoTickAhead", [](MachineSession& m) { m.videoTiming.elapsedTicks += 1; }, 9, 3, 0, 0},
        SyncFaultCase{"VideoNotStarted", [](MachineSession& m) { m.videoTiming.active = 0; }, 9, 1, 0, 0},
        SyncFaultCase{"VideoStuck", [](MachineSession& m) { m.videoTiming.state = 4; }, 9, 4, 0, 0},
        SyncFaultCase{"TickLimit", [](MachineSession& m) { m.tickLimit = m.masterTick() + 99; }, 7, 0, 0, 0},
        SyncFaultCase{"CycleTotal", [](MachineSession& m) { m.cyclesTotal = ~0ull - 5; }, 7, 0, 0, 0},
        SyncFaultCase{"MasterTickAtTheEnd",
                      [](MachineSession& m) {
                          m.bus.timer.clock = ~0ull - 5;
                          m.videoTiming.elapsedTicks = ~0ull - 5;
                          m.events.currentTick = ~0ull - 5;
                      },
                      7, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Session, StepWhoseCyclesDisagreeWithTheClockFails) {
    auto machine = qira::test::bootedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(machine);
    machine->cyclesThisStep = 7;
    StepResult result;
    EXPECT_FALSE(finishInstructionBoundary(*machine, 8, result));
    EXPECT_EQ(result.sessionFault, 6);
    EXPECT_FALSE(finishInstructionBoundary(*machine, 1ull << 32, result));
    EXPECT_EQ(result.sessionFault, 6);
    EXPECT_TRUE(finishInstructionBoundary(*machine, 7, result));
}

TEST(Session, DisplayModeAndLineRequestHooks) {
    MachineSession machine;
    EXPECT_EQ(machine.setDisplayMode(0x0100), 12);  // never reset: no beam
    EXPECT_EQ(machine.syncFault.videoFault, 1);
    resetSession(machine);
    EXPECT_EQ(machine.setDisplayMode(0x0080), 0);  // bits 8-9 unchanged: at once
    EXPECT_EQ(machine.videoTiming.appliedMode, 0x0080);
    EXPECT_EQ(machine.setDisplayMode(0x0300), 0);  // another timing set: waits for a frame end
    EXPECT_EQ(machine.videoTiming.appliedMode, 0x0080);
    EXPECT_EQ(machine.videoTiming.requestedMode, 0x0300);

    // Sequence numbers that run out start again after the armed requests.
    machine.postLineRequest(1, 0x8010);
    machine.postLineRequest(0, 0x8011);
    machine.lineSequence = ~0ull;
    machine.postLineRequest(1, 0x8012);
    EXPECT_EQ(machine.lineRequests[0].sequence, 2u);
    EXPECT_EQ(machine.lineRequests[1].sequence, 3u);
    EXPECT_EQ(machine.lineSequence, 3u);
}

}  // namespace
