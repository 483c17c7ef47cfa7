// The micro-operation table's layout, the saved state's checks, and the
// boundary records that the scheduler's IRQ look-back takes and replays.
#include <gtest/gtest.h>

#include <functional>

#include "W65C02Rig.h"
#include "support/TestFiles.h"

namespace {

using qira::cpu::W65C02BoundaryRecord;
using qira::cpu::W65C02BusOperation;
using qira::cpu::W65C02Core;
using qira::cpu::W65C02MicroOpTable;
using qira::cpu::W65C02State;
using qira::test::W65C02Rig;
namespace uop = qira::cpu::uop;

// Each of the 263 programs must hold an End code, and every slot after its first End must be End
// too, so a step that moves past the end of a program still reads End.
TEST(W65C02Table, EveryProgramEndsAndItsUnusedSlotsEndToo) {
    W65C02Rig rig;
    const W65C02MicroOpTable& table = rig.core->table();
    // The count is fixed: the state check below refuses program 263 as past the table.
    ASSERT_EQ(table.programs.size(), 263u);
    for (std::size_t program = 0; program < table.programs.size(); ++program) {
        const auto& slots = table.programs[program];
        const auto end = std::find(slots.begin(), slots.end(), std::uint8_t{uop::End});
        ASSERT_NE(end, slots.end()) << program;
        EXPECT_TRUE(std::all_of(end, slots.end(), [](std::uint8_t code) { return code == uop::End; })) << program;
    }
    // Programs 261 and 262 end at their first slot; the state check refuses program 261 at step 0
    // as a position no program reaches.
    EXPECT_EQ(table.programs[261][0], uop::End);
    EXPECT_EQ(table.programs[262][0], uop::End);
}

// The mixed program at an instruction boundary after at least `cycles`.
void runToBoundary(W65C02Rig& rig, int cycles) {
    // The image is copied from address 0 before the vectors are written, so the vectors at 0xFFFA
    // to 0xFFFF come from the rig and not from the image. The core starts with its reset program,
    // which jumps to 0x0200.
    const auto image = qira::test::loadImage("w65c02_mixed");
    std::copy(image.begin(), image.end(), rig.bus.ram.begin());
    rig.vectors(0x0206, 0x0200, 0x0203);
    rig.run(cycles);
    // An instruction takes at most 7 cycles.
    for (int extra = 0; !rig.core->atInstructionBoundary(); ++extra) {
        ASSERT_LT(extra, 16) << "no instruction boundary";
        rig.run(1);
    }
    // Clears the log, so the callers' logs begin at the boundary.
    rig.take();
}

// The record is taken one cycle after the opcode fetch, when pc already points one byte past the
// opcode. Importing it undoes the cycle run since then. With the IRQ input asserted, the replayed
// cycles become the interrupt program: first the re-read of the dropped opcode, then pushes of its
// address, high byte first, and the read of the vector low byte at 0xFFFE.
TEST(W65C02Boundary, ImportedCheckpointTakesTheIrqAtItsInstruction) {
    W65C02Rig rig;
    runToBoundary(rig, 60);
    const auto record = rig.core->exportBoundaryRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->pc, static_cast<std::uint16_t>(record->opcodeAddress + 1));
    rig.run(1);
    EXPECT_FALSE(rig.core->exportBoundaryRecord().has_value());  // mid-instruction

    // Undo that cycle and replay it with the IRQ input asserted.
    ASSERT_TRUE(rig.core->importBoundaryRecord(*record));
    // After the import, the cycle count and the last bus operation match the record, so the
    // replayed cycle has the number of the undone one.
    EXPECT_EQ(rig.core->cycleCount(), record->cycleCount);
    EXPECT_EQ(rig.core->lastOperation(), record->lastOperation);
    rig.core->setIrqLine(1);
    rig.take();
    rig.run(6);
    const auto& log = rig.bus.log;
    EXPECT_EQ(log[0].address, record->opcodeAddress);
    // The first replayed cycle carries the record's cycle number.
    EXPECT_EQ(log[0].cycle, record->cycleCount);
    EXPECT_EQ(log[1].value, record->opcodeAddress >> 8);
    EXPECT_EQ(log[2].value, record->opcodeAddress & 0xFF);
    EXPECT_EQ(log[4].address, 0xFFFE);
}

// Each case spoils one field of a valid record, which the import must refuse.
struct RecordFault {
    const char* name;
    std::function<void(W65C02BoundaryRecord&)> spoil;
    friend void PrintTo(const RecordFault& c, std::ostream* os) { *os << c.name; }
};

class W65C02BoundaryRefusal : public ::testing::TestWithParam<RecordFault> {};

TEST_P(W65C02BoundaryRefusal, LeavesTheCoreUnchanged) {
    W65C02Rig rig;
    runToBoundary(rig, 60);
    auto record = rig.core->exportBoundaryRecord();
    ASSERT_TRUE(record.has_value());
    // Moving three cycles past the boundary makes any partial import show up as a changed captured
    // state.
    rig.run(3);
    const auto before = rig.core->captureState();
    GetParam().spoil(*record);
    EXPECT_FALSE(rig.core->importBoundaryRecord(*record));
    EXPECT_TRUE(rig.core->captureState() == before);
}

// The spoiled fields are pc against the opcode address, the kind and address of the last fetch,
// the opcode, the next cycle number, the bus address, unknown request bits, and the IRQ level and
// latch values.
INSTANTIATE_TEST_SUITE_P(
    Faults, W65C02BoundaryRefusal,
    ::testing::Values(RecordFault{"PcNotAfterOpcode", [](auto& r) { ++r.pc; }},
                      RecordFault{"LastNotAFetch", [](auto& r) { r.lastOperation.type = W65C02BusOperation::Read; }},
                      RecordFault{"FetchElsewhere", [](auto& r) { ++r.lastOperation.address; }},
                      RecordFault{"OtherOpcode", [](auto& r) { r.operation ^= 1; }},
                      RecordFault{"CycleNotNext", [](auto& r) { ++r.cycleCount; }},
                      RecordFault{"BusElsewhere", [](auto& r) { ++r.busAddress; }},
                      RecordFault{"UnknownRequest", [](auto& r) { r.requests |= 0x08; }},
                      RecordFault{"IrqLevelNotFour", [](auto& r) { r.irqLevel = 2; }},
                      RecordFault{"IrqLatchNotFour", [](auto& r) { r.irqLatch = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted field must agree with both isRestorable and restoreState.
struct StateCase {
    const char* name;
    std::function<void(W65C02State&)> change;
    bool accepted;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class W65C02StateCheck : public ::testing::TestWithParam<StateCase> {};

TEST_P(W65C02StateCheck, RestoresOnlyWhatTheCoreCanReach) {
    const StateCase& c = GetParam();
    W65C02Rig rig;
    runToBoundary(rig, 60);
    // Two cycles past the boundary, the captured state names a program and a step inside it.
    rig.run(2);  // inside an instruction's program
    auto state = rig.core->captureState();
    ASSERT_TRUE(state.has_value());
    ASSERT_NE(state->program, W65C02State::kNoProgram);
    c.change(*state);

    // A fresh core shows whether a refused restore left any change behind.
    W65C02Rig other;
    const auto before = other.core->captureState();
    EXPECT_EQ(W65C02Core::isRestorable(*state), c.accepted);
    EXPECT_EQ(other.core->restoreState(*state), c.accepted);
    if (c.accepted) {
        // When a restore is accepted, capturing the state again gives back exactly the state that
        // was restored.
        EXPECT_TRUE(other.core->captureState() == state);
    } else {
        EXPECT_TRUE(other.core->captureState() == before);
    }
}

// Program kNoProgram with step 0 stands for a boundary. lastOperationValid accepts 0 and 1, and is
// 0 only at cycle 0. For LDA # (program 0xA9), step 2 is accepted and step 3 is refused, so a step
// may stand at the program's last reachable slot but not beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, W65C02StateCheck,
    ::testing::Values(
        StateCase{"AsCaptured", [](auto&) {}, true},
        StateCase{"AtBoundary", [](auto& s) { s.program = W65C02State::kNoProgram, s.step = 0; }, true},
        StateCase{"Halted", [](auto& s) { s.halt = 1; }, true},
        StateCase{"NoLastOperationAtCycleZero",
                  [](auto& s) { s.lastOperationValid = 0, s.cycleCount = 0, s.lastOperation = {}; }, true},
        StateCase{"NotValid", [](auto& s) { s.valid = 0; }, false},
        StateCase{"LastOperationFlagTwo", [](auto& s) { s.lastOperationValid = 2; }, false},
        StateCase{"LastOperationKindFive", [](auto& s) { s.lastOperation.type = 5; }, false},
        StateCase{"CycleNotAfterLastOperation", [](auto& s) { ++s.cycleCount; }, false},
        StateCase{"CyclesWithoutLastOperation", [](auto& s) { s.lastOperationValid = 0; }, false},
        StateCase{"BoundaryWithStep", [](auto& s) { s.program = W65C02State::kNoProgram, s.step = 1; }, false},
        StateCase{"ProgramPastTable", [](auto& s) { s.program = 263, s.step = 0; }, false},
        StateCase{"StepPastProgram", [](auto& s) { s.step = 12; }, false},
        // Positions no program ever reaches.
        StateCase{"BitBranchProgram", [](auto& s) { s.program = 261, s.step = 0; }, false},
        StateCase{"PastTheEndOfLdaImmediate", [](auto& s) { s.program = 0xA9, s.step = 3; }, false},
        StateCase{"EndOfLdaImmediate", [](auto& s) { s.program = 0xA9, s.step = 2; }, true},
        StateCase{"UnknownRequest", [](auto& s) { s.requests |= 0x40; }, false},
        StateCase{"IrqLevelOne", [](auto& s) { s.irqLevel = 1; }, false},
        StateCase{"IrqLatchEight", [](auto& s) { s.irqLatch = 8; }, false},
        StateCase{"ReservedSet", [](auto& s) { s.reserved[1] = 1; }, false},
        // No WAI or STP on this 65C02: a waiting or stopped state is refused
        // instead of stopping the machine at its next cycle.
        StateCase{"Waiting", [](auto& s) { s.wait = 1; }, false},
        StateCase{"Stopped", [](auto& s) { s.stop = 1; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
