// The scheduler driven by hand-built synchronisation requests: interrupt
// sources, the level-7 latch, line requests, frame lengths, the 65C02's
// sound-clock edges, and the equality of one large request with many small.
#include <gtest/gtest.h>

#include <random>

#include "SessionHelpers.h"
#include "machine/SoundClock.h"
#include "tests/machine/sound/QueuedAudio.h"

namespace {

using namespace qira::session;
using qira::test::SyncDriver;

constexpr std::int32_t kCyclesPerLine342 = 684;  // 6,840 ticks

std::unique_ptr<MachineSession> resetMachine() {
    auto machine = std::make_unique<MachineSession>();
    resetSession(*machine);
    return machine;
}

TEST(Scheduler, LineInterruptsOnLines1To239Only) {
    auto machine = resetMachine();
    machine->bus.setInterruptEnable(0x10);
    SyncDriver driver(*machine);
    std::vector<int> raisedAt;
    int framesSeen = 0;
    std::uint16_t line = machine->videoTiming.line;
    // Three frames from line 232 take about 77,000 steps of 7 cycles.
    for (int steps = 0; framesSeen < 3; ++steps) {
        ASSERT_LT(steps, 120'000) << "frames seen " << framesSeen;
        ASSERT_EQ(driver.run(7).abort, 0);
        if (machine->videoTiming.line == line) continue;
        line = machine->videoTiming.line;
        if (line == 0) ++framesSeen;
        if ((machine->pendingMask & 0x10) != 0) {
            if (framesSeen >= 1) raisedAt.push_back(line);
            EXPECT_EQ(machine->cpu.impl().currentLevel, 4);
            EXPECT_EQ(machine->acknowledgeInterrupt(4), 0);
        }
    }
    ASSERT_EQ(raisedAt.size(), 2u * 239);
    for (std::size_t i = 0; i < raisedAt.size(); ++i) EXPECT_EQ(raisedAt[i], static_cast<int>(i % 239) + 1);
}

TEST(Scheduler, VerticalBlankLatchesLevel7) {
    auto machine = resetMachine();
    machine->bus.setInterruptEnable(0x80);
    SyncDriver driver(*machine);
    auto& impl = machine->cpu.impl();
    // From line 232: eight lines to the vertical blank.
    ASSERT_EQ(driver.run(8 * kCyclesPerLine342 - 1).abort, 0);
    EXPECT_EQ(machine->pendingMask, 0);
    ASSERT_EQ(driver.run(1).abort, 0);
    EXPECT_EQ(machine->videoTiming.line, 240);
    EXPECT_EQ(machine->pendingMask, 0x80);
    EXPECT_TRUE(impl.level7Latch);
    EXPECT_EQ(impl.interruptLevel(), 7);
    EXPECT_EQ(machine->soundBus.vblankCount(), 1u);

    // Reading the status register drops the request but not the latch.
    machine->onStatusRead();
    EXPECT_EQ(machine->pendingMask, 0);
    EXPECT_EQ(impl.currentLevel, 0);
    EXPECT_EQ(impl.interruptLevel(), 7);
    impl.onInterruptAcknowledge(7);
    EXPECT_FALSE(impl.level7Latch);
    EXPECT_EQ(impl.interruptLevel(), 0);
}

TEST(Scheduler, MaskLevelsAndAcknowledges) {
    auto machine = resetMachine();
    auto& impl = machine->cpu.impl();
    machine->pendingMask = 0x28;
    setInterruptLevelFromMask(machine->cpu, machine->pendingMask);
    EXPECT_EQ(impl.interruptLevel(), 5);
    EXPECT_EQ(machine->acknowledgeInterrupt(2), 5);  // not a source: nothing changes
    EXPECT_EQ(machine->pendingMask, 0x28);
    impl.onInterruptAcknowledge(5);
    EXPECT_EQ(machine->pendingMask, 0x08);
    EXPECT_EQ(impl.currentLevel, 3);
    EXPECT_EQ(impl.interruptLevel(), 3);
    machine->bus.timer.pending = true;
    EXPECT_EQ(machine->acknowledgeInterrupt(3), 0);
    EXPECT_FALSE(machine->bus.timer.pending);
}

TEST(Scheduler, IoTimerRaisesLevel3AtItsExpiry) {
    auto machine = resetMachine();
    SyncDriver driver(*machine);
    ASSERT_EQ(driver.run(100).abort, 0);
    machine->bus.write16(0xE90014, 0xA201);  // first expiry after 12,289 ticks
    ASSERT_EQ(driver.run(1228).abort, 0);
    EXPECT_EQ(machine->pendingMask, 0);
    ASSERT_EQ(driver.run(1).abort, 0);
    EXPECT_EQ(machine->pendingMask, 0x08);
    EXPECT_EQ(machine->cpu.impl().interruptLevel(), 3);
    EXPECT_EQ(machine->bus.timer.expiries, 1u);
}

TEST(Scheduler, LineRequestsRaiseAndDropLevel5) {
    struct Case {
        std::uint32_t firstRegister, secondRegister;
        bool raised;
    };
    for (const Case& c : {Case{0xF0000A, 0xF0000C, false}, Case{0xF0000C, 0xF0000A, true}}) {
        auto machine = resetMachine();
        SyncDriver driver(*machine);
        ASSERT_EQ(machine->bus.write16(c.firstRegister, 0x8000 | 100), 0);
        ASSERT_EQ(machine->bus.write16(c.secondRegister, 0x8000 | 100), 0);
        // Line 232 to line 100 of the next frame.
        ASSERT_EQ(driver.run((262 - 232 + 100) * kCyclesPerLine342).abort, 0);
        EXPECT_EQ(machine->videoTiming.line, 100);
        EXPECT_EQ(machine->lineRequests[0].armed, 0);
        EXPECT_EQ(machine->lineRequests[1].armed, 0);
        EXPECT_EQ((machine->pendingMask & 0x20) != 0, c.raised);
    }
    auto machine = resetMachine();
    ASSERT_EQ(machine->bus.write16(0xF0000A, 0x8105), 0);
    EXPECT_EQ(machine->lineRequests[0].line, 5);  // 8 bits: line 5, not 261
    ASSERT_EQ(machine->bus.write16(0xF0000A, 0x0105), 0);
    EXPECT_EQ(machine->lineRequests[0].armed, 0);
}

// Display starts fall exactly one frame apart: 262 line events a frame,
// 1,792,080 ticks in the 342-dot mode and 1,788,150 in the 455-dot mode.
TEST(Scheduler, FrameLengthsInBothLineModes) {
    auto machine = resetMachine();
    SyncDriver driver(*machine);
    std::vector<std::uint64_t> starts;
    std::vector<int> linesPerFrame;
    std::uint64_t displayStarts = 0;
    std::uint16_t line = machine->videoTiming.line;
    int lines = 0;
    // Nine display starts come within ten frames' cycles.
    for (int cycles = 0; starts.size() < 9; ++cycles) {
        ASSERT_LT(cycles, 10 * 262 * kCyclesPerLine342) << "display starts " << starts.size();
        ASSERT_EQ(driver.run(1).abort, 0);
        if (machine->videoTiming.line != line) {
            line = machine->videoTiming.line;
            ++lines;
        }
        if (machine->videoTiming.displayStartCount != displayStarts) {
            displayStarts = machine->videoTiming.displayStartCount;
            starts.push_back(machine->masterTick());
            linesPerFrame.push_back(lines);
            lines = 0;
            if (starts.size() == 4) {
                // The 455-dot set, taken at the next frame end.
                ASSERT_EQ(machine->bus.write16(0xF00008, 0x0100), 0);
            }
        }
    }
    EXPECT_EQ(starts[0], 300u * 6'840);  // line 232 round to line 8 of the next frame
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(starts[i] - starts[i - 1], 1'792'080u) << i;
        EXPECT_EQ(linesPerFrame[i], 262) << i;
    }
    EXPECT_EQ(machine->videoTiming.appliedMode & 0x0300, 0x0100);
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(starts[i] - starts[i - 1], 1'788'150u) << i;
        EXPECT_EQ(linesPerFrame[i], 262) << i;
    }
}

TEST(Scheduler, MalformedRequestsStopWithCode6) {
    auto machine = resetMachine();
    SyncDriver driver(*machine);
    ASSERT_EQ(driver.run(5).abort, 0);
    const qira::cpu::SyncAnswer off = machine->onCpuSync({driver.clock() + 1, 4, driver.clock() + 5});
    EXPECT_EQ(off.abort, 1);
    EXPECT_EQ(off.code, 6u);
    EXPECT_EQ(driver.run(4).code, 6u);  // every later request answers the same
    EXPECT_EQ(machine->masterTick(), 50u);

    auto other = resetMachine();
    EXPECT_EQ(other->onCpuSync({0, -1, -1}).code, 6u);
    auto third = resetMachine();
    EXPECT_EQ(third->onCpuSync({0, 4, 5}).code, 6u);
    auto fourth = resetMachine();
    fourth->tickLimit = 100;
    EXPECT_EQ(fourth->onCpuSync({0, 11, 11}).code, 7u);
}

// Every part of the scheduler's state after a run, for comparing two runs.
struct Observed {
    std::uint64_t tick, elapsed, inLine, raster, frames, starts, timerClock, timerExpiries, timerRemaining;
    std::uint64_t soundCycles, cpuCycles, edge;
    std::uint16_t line;
    std::uint8_t mask;
    int level;
    bool latch;
    bool operator==(const Observed&) const = default;
};

Observed observe(const MachineSession& m) {
    return {m.masterTick(), m.videoTiming.elapsedTicks, m.videoTiming.tickInLine, m.videoTiming.rasterTicks,
            m.videoTiming.frameCount, m.videoTiming.displayStartCount, m.bus.timer.clock, m.bus.timer.expiries,
            m.bus.timer.remaining, m.soundCycles, m.bus.soundCpuCycles, m.nextSoundEdge, m.videoTiming.line,
            m.pendingMask, m.cpu.impl().currentLevel, m.cpu.impl().level7Latch};
}

// A 65C02 program that loops for ever, reset vector 0xE000.
std::vector<std::uint8_t> loopingSoundImage() {
    std::vector<std::uint8_t> image(16'384, 0xEA);
    image[0x2000] = 0x4C;  // JMP 0xE000
    image[0x2001] = 0x00;
    image[0x2002] = 0xE0;
    image[0x3FFC] = 0x00;
    image[0x3FFD] = 0xE0;
    return image;
}

void prepare(MachineSession& machine) {
    machine.bus.setInterruptEnable(0x98);
    machine.bus.writeTimerReload(3);
    machine.bus.writeTimerControl(0xA201);
    machine.bus.write16(0xF0000A, 0x8000 | 20);
}

// While the sound clock runs, a request ends with every edge up to its end
// run and none after it: the next edge is the first after the master tick.
testing::AssertionResult edgesEndWithTheRequest(const MachineSession& machine) {
    if (!machine.soundClockRunning) return testing::AssertionSuccess();
    const std::uint64_t first = qira::session::nextSoundEdgeAfter(machine.masterTick()).tick;
    if (machine.nextSoundEdgeValid && machine.nextSoundEdge == first) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at tick " << machine.masterTick() << " the next edge is "
                                       << machine.nextSoundEdge << ", not " << first;
}

// Runs `total` cycles in requests of 0 to 39 cycles, each ending with the
// 65C02's edges; fails at the first request that aborts or does not.
testing::AssertionResult runInSmallRequests(MachineSession& machine, std::int32_t total, unsigned seed) {
    SyncDriver small(machine);
    std::mt19937 random(seed);
    for (std::int32_t done = 0; done < total;) {
        const std::int32_t cycles = std::min<std::int32_t>(total - done, static_cast<std::int32_t>(random() % 40));
        if (small.run(cycles).abort != 0) return testing::AssertionFailure() << "aborted after " << done << " cycles";
        if (testing::AssertionResult edges = edgesEndWithTheRequest(machine); !edges) return edges;
        done += cycles;
    }
    return testing::AssertionSuccess();
}

TEST(Scheduler, OneLargeRequestEqualsManySmall) {
    const std::int32_t total = 3 * 179'208 + 12'345;
    auto one = resetMachine();
    prepare(*one);
    SyncDriver big(*one);
    ASSERT_EQ(big.run(total).abort, 0);

    auto many = resetMachine();
    prepare(*many);
    ASSERT_TRUE(runInSmallRequests(*many, total, 7));
    EXPECT_TRUE(observe(*one) == observe(*many));
    EXPECT_EQ(one->pendingMask, 0xB8);  // timer, line, line request and vertical blank all raised
}

// The same with the 65C02 busy: the busy cartridge's sound program after its
// set-up takes timer, channel-end and vertical-blank interrupts, reads and
// writes the UM6619 and raises host attention, while two frames pass in one
// request on one machine and in requests of 0 to 39 cycles on the other.
// An edge run before its tick, past a request's end, changes the end state
// only when something the 65C02 reads changes in between, which is rare;
// so every request is also checked to end exactly with the 65C02's edges.
TEST(Scheduler, OneLargeRequestEqualsManySmallWithTheSoundProcessorBusy) {
    auto one = qira::test::bootedSession("boot_bios", "busy_cart");
    auto many = qira::test::bootedSession("boot_bios", "busy_cart");
    ASSERT_TRUE(one && many);
    for (int frame = 0; frame < 3; ++frame) {
        FrameResult result;
        runFrame(result, *one);
        ASSERT_EQ(result.outcome, kFrameCompleted);
        runFrame(result, *many);
        ASSERT_EQ(result.outcome, kFrameCompleted);
    }
    const std::uint64_t soundCyclesBefore = one->soundCycles;
    const auto drain = [](MachineSession& machine) {
        std::vector<std::int16_t> audio;
        qira::test::appendQueuedAudio(machine.audio, audio);
        return audio;
    };
    ASSERT_EQ(drain(*one), drain(*many));

    const std::int32_t total = 2 * 179'208 + 4'321;
    SyncDriver big(*one);
    ASSERT_EQ(big.run(total).abort, 0);
    EXPECT_TRUE(edgesEndWithTheRequest(*one));
    ASSERT_TRUE(runInSmallRequests(*many, total, 11));
    EXPECT_GT(one->soundCycles - soundCyclesBefore, 80'000u);
    EXPECT_TRUE(observe(*one) == observe(*many));
    EXPECT_TRUE(one->w65c02->captureState() == many->w65c02->captureState());
    EXPECT_TRUE(one->soundBus.captureState() == many->soundBus.captureState());
    EXPECT_TRUE(one->um6619.captureState() == many->um6619.captureState());
    EXPECT_TRUE(one->audio.captureState() == many->audio.captureState());
    EXPECT_TRUE(one->bus.soundRam == many->bus.soundRam);
    EXPECT_TRUE(one->checkpoints == many->checkpoints);
    EXPECT_EQ(one->lastSoundEdge, many->lastSoundEdge);
    const std::vector<std::int16_t> audio = drain(*one);
    EXPECT_GT(audio.size(), 2u * 1'500);
    EXPECT_EQ(audio, drain(*many));
}

// With the 65C02 running, it performs exactly one cycle at every sound-clock
// edge, ceil(k x 107,386,350 / 4,474,431) ticks, counted against brute force.
TEST(Scheduler, SoundProcessorRunsOneCyclePerEdge) {
    for (const std::int32_t chunk : {1, 3, 17, 250}) {
        auto machine = qira::test::loadedSession("boot_bios", "boot_cart", loopingSoundImage());
        ASSERT_TRUE(machine);
        machine->bus.coldReset();
        SyncDriver driver(*machine);
        ASSERT_EQ(driver.run(33).abort, 0);
        ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0001), 0);  // run line up
        const std::uint64_t start = machine->masterTick();
        for (int i = 0; i < 20'000 / chunk; ++i) ASSERT_EQ(driver.run(chunk).abort, 0);
        const std::uint64_t end = machine->masterTick();
        // One cycle at the start, then one per edge after the start tick, up
        // to and including the end tick.
        std::uint64_t edges = 0;
        for (std::uint64_t k = 0;; ++k) {
            const std::uint64_t tick = static_cast<std::uint64_t>(
                (static_cast<unsigned __int128>(k) * 107'386'350 + 4'474'430) / 4'474'431);
            if (tick > end) break;
            if (tick > start) ++edges;
        }
        EXPECT_EQ(machine->soundCycles, edges + 1) << chunk;
        EXPECT_EQ(machine->bus.soundCpuCycles, edges + 1) << chunk;
        EXPECT_EQ(machine->w65c02->cycleCount(), machine->soundCycles) << chunk;
        EXPECT_GT(machine->nextSoundEdge, end);
    }
}

// The cycle the 65C02 runs when it starts is counted at the edge 20 ticks
// before the synchronisation that starts it; the first edge stays recorded
// across a restart, the last one moves on.
TEST(Scheduler, TheStartingCycleIsRecordedAtTheEdge20TicksBack) {
    auto machine = qira::test::loadedSession("boot_bios", "boot_cart", loopingSoundImage());
    ASSERT_TRUE(machine);
    machine->bus.coldReset();
    SyncDriver driver(*machine);
    ASSERT_EQ(driver.run(33).abort, 0);  // tick 330: the edges at 289 and 313 lie before it
    ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0001), 0);
    ASSERT_EQ(driver.run(1).abort, 0);
    EXPECT_EQ(machine->firstSoundEdge, std::optional<std::uint64_t>(289));
    EXPECT_EQ(machine->lastSoundEdge, std::optional<std::uint64_t>(337));  // the edge run after it
    ASSERT_EQ(driver.run(100).abort, 0);
    ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0000), 0);
    ASSERT_EQ(driver.run(10).abort, 0);  // held: no edges
    ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0001), 0);
    const std::uint64_t restart = machine->masterTick();
    ASSERT_EQ(driver.run(0).abort, 0);  // the starting cycle alone
    EXPECT_EQ(machine->firstSoundEdge, std::optional<std::uint64_t>(289));
    EXPECT_EQ(machine->lastSoundEdge, qira::session::soundEdgeAtOrBefore(restart - 20).tick);
}

// The look-back's checkpoints at the end of a request are those of its last
// two edges, however long the request: the second-last edge lies up to 47
// ticks before the end. Requests of 13 cycles end at every even distance
// from the edges; after each, the checkpoints equal those of the same time
// run in single cycles, where every edge is checkpointed.
TEST(Scheduler, LongRequestsEndWithTheCheckpointsOfTheirLastTwoEdges) {
    auto coarse = qira::test::loadedSession("boot_bios", "boot_cart", loopingSoundImage());
    auto fine = qira::test::loadedSession("boot_bios", "boot_cart", loopingSoundImage());
    ASSERT_TRUE(coarse && fine);
    for (MachineSession* machine : {coarse.get(), fine.get()}) {
        machine->bus.coldReset();
        ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0001), 0);
    }
    SyncDriver big(*coarse);
    SyncDriver small(*fine);
    int farthest = 0;  // ends whose second-last edge, 47 ticks back, holds B
    for (int request = 0; request < 240; ++request) {
        ASSERT_EQ(big.run(13).abort, 0);
        for (int i = 0; i < 13; ++i) ASSERT_EQ(small.run(1).abort, 0);
        ASSERT_EQ(coarse->lastSoundEdge, fine->lastSoundEdge);
        ASSERT_TRUE(coarse->checkpoints == fine->checkpoints)
            << "request " << request << " ending " << coarse->masterTick() - *coarse->lastSoundEdge
            << " ticks after its last edge";
        if (fine->checkpoints.b() != nullptr && fine->masterTick() - *fine->lastSoundEdge == 23) ++farthest;
    }
    EXPECT_GE(farthest, 5);
}

}  // namespace

namespace {

// The 65C02 loops on LDA $10 at `loop` with the host interrupt enabled; its
// IRQ handler stores the return address it finds on the stack at $20/$21.
void loadLookBackProgram(MachineSession& machine, std::uint16_t loop) {
    auto& ram = machine.bus.soundRam;
    const std::uint8_t start[] = {0x58, 0xA9, 0x20, 0x8D, 0x10, 0x04, 0x4C,
                                  static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)};
    std::copy(std::begin(start), std::end(start), ram.begin() + 0x0200);
    const std::uint8_t body[] = {0xA5, 0x10, 0x4C, static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)};
    std::copy(std::begin(body), std::end(body), ram.begin() + loop);
    const std::uint8_t handler[] = {0x68, 0x68, 0x85, 0x20, 0x68, 0x85, 0x21, 0x4C, 0x47, 0x02};
    std::copy(std::begin(handler), std::end(handler), ram.begin() + 0x0240);
    ram[0xFFFC] = 0x00;
    ram[0xFFFD] = 0x02;
    ram[0xFFFE] = 0x40;
    ram[0xFFFF] = 0x02;
}

// A machine running the look-back program (null when it cannot start).
std::unique_ptr<MachineSession> lookBackSession(std::uint16_t loop) {
    auto machine = qira::test::loadedSession("boot_bios", "boot_cart");
    if (!machine) return machine;
    machine->bus.coldReset();
    loadLookBackProgram(*machine, loop);
    if (machine->bus.write16(0xE9001C, 0x0001) != 0) machine.reset();
    return machine;
}

// Raises the host interrupt, lets the 65C02 take it and answers the return
// address its handler stored (0 when a request aborted).
std::uint16_t returnAddressOfTheHostInterrupt(MachineSession& machine, SyncDriver& driver) {
    if (machine.bus.write16(0xE9000A, 0) != 0) return 0;
    for (int i = 0; i < 100; ++i) {
        if (driver.run(1).abort != 0) return 0;
    }
    return static_cast<std::uint16_t>(machine.bus.soundRam[0x20] | machine.bus.soundRam[0x21] << 8);
}

struct LookBackCase {
    const char* name;
    std::uint16_t loop;
    int cyclesIntoInstruction;  // 65C02 cycles run since the opcode fetch
    std::uint16_t returnAddress;
};

class HostInterruptLookBack : public ::testing::TestWithParam<LookBackCase> {};

TEST_P(HostInterruptLookBack, TakesTheInterruptFromTheInstructionJustBegun) {
    const LookBackCase& c = GetParam();
    auto machine = lookBackSession(c.loop);
    ASSERT_TRUE(machine);
    SyncDriver driver(*machine);
    // Run until the LDA's fetch lies one or two edges back and exactly those
    // edges fall within the last 44 ticks (the look-back window).
    bool armed = false;
    for (int i = 0; i < 20'000 && !armed; ++i) {
        ASSERT_EQ(driver.run(1).abort, 0);
        const auto* checkpoint = c.cyclesIntoInstruction == 1 ? machine->checkpoints.a() : machine->checkpoints.b();
        if (i < 200 || !checkpoint || checkpoint->opcodeAddress != c.loop || !machine->lastSoundEdge ||
            machine->w65c02->cycleCount() != checkpoint->cycleCount + c.cyclesIntoInstruction) {
            continue;
        }
        const std::uint64_t sinceEdge = machine->masterTick() - *machine->lastSoundEdge;
        armed = c.cyclesIntoInstruction == 1 ? sinceEdge >= 20 : sinceEdge < 19;
    }
    ASSERT_TRUE(armed);
    EXPECT_EQ(returnAddressOfTheHostInterrupt(*machine, driver), c.returnAddress);
}

// In plain RAM the interrupt is taken before the LDA just begun; run from
// the I/O page (its operand fetch reads the I/O page), the LDA completes
// first and the interrupt follows it, and so it does when only the first of
// the two cycles to undo read the I/O page (the operand at 0x04FF, then the
// zero page).
INSTANTIATE_TEST_SUITE_P(Table, HostInterruptLookBack,
                         ::testing::Values(LookBackCase{"OneEdgeIntoPlainRam", 0x0206, 1, 0x0206},
                                           LookBackCase{"TwoEdgesIntoPlainRam", 0x0206, 2, 0x0206},
                                           LookBackCase{"OneEdgeIntoIoPage", 0x0480, 1, 0x0482},
                                           LookBackCase{"TwoEdgesIntoAnOperandAtTheIoPageEnd", 0x04FE, 2, 0x0500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The replay when the request that brought the 65C02 two edges into the LDA
// was long, so that the LDA began at its second-last edge a few dozen ticks
// before its end. Single-cycle requests find how many requests lead there;
// a second machine runs the last 40 cycles as one request. Up to the tick
// 17,897,713 the edges fall 24 ticks apart on odd ticks, and the farthest
// second-last edge within the look-back is 43 ticks back; later they fall on
// even ticks, and one lies exactly 44 ticks back, just out of reach: the
// LDA then completes before the interrupt.
struct LongRequestCase {
    const char* name;
    std::int32_t lead;     // cycles run in one request before the search
    std::uint64_t behind;  // ticks from the second-last edge to the request's end
    std::uint16_t returnAddress;
};

class LookBackAfterALongRequest : public ::testing::TestWithParam<LongRequestCase> {};

TEST_P(LookBackAfterALongRequest, ReplaysOnlyWithinReach) {
    const LongRequestCase& c = GetParam();
    const auto start = [&c] {
        auto machine = lookBackSession(0x0206);
        if (machine && SyncDriver(*machine).run(c.lead).abort != 0) machine.reset();
        return machine;
    };
    auto probe = start();
    ASSERT_TRUE(probe);
    SyncDriver probing(*probe);
    int requests = 0;
    for (bool found = false; !found;) {
        ASSERT_LT(requests, 20'000);
        ASSERT_EQ(probing.run(1).abort, 0);
        ++requests;
        const auto* b = probe->checkpoints.b();
        found = requests > 200 && b != nullptr && b->opcodeAddress == 0x0206 &&
                probe->w65c02->cycleCount() == b->cycleCount + 2 &&
                probe->masterTick() - *probe->lastSoundEdge + 24 == c.behind;
    }
    auto machine = start();
    ASSERT_TRUE(machine);
    SyncDriver driver(*machine);
    for (int i = 0; i < requests - 40; ++i) ASSERT_EQ(driver.run(1).abort, 0);
    ASSERT_EQ(driver.run(40).abort, 0);
    ASSERT_EQ(machine->masterTick(), probe->masterTick());
    EXPECT_EQ(returnAddressOfTheHostInterrupt(*machine, driver), c.returnAddress);
}

INSTANTIATE_TEST_SUITE_P(Table, LookBackAfterALongRequest,
                         ::testing::Values(LongRequestCase{"SecondLastEdge43TicksBack", 1, 43, 0x0206},
                                           LongRequestCase{"SecondLastEdge44TicksBack", 1'800'000, 44, 0x0208}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The 65C02 asks for the 68000's attention (level 6) and counts the NMIs
// that every vertical blank brings it.
TEST(Scheduler, SoundProcessorAttentionAndVerticalBlankNmi) {
    auto machine = qira::test::loadedSession("boot_bios", "boot_cart");
    ASSERT_TRUE(machine);
    machine->bus.coldReset();
    auto& ram = machine->bus.soundRam;
    const std::uint8_t program[] = {0xA9, 0x01, 0x8D, 0x0A, 0x04, 0x4C, 0x05, 0x02};
    std::copy(std::begin(program), std::end(program), ram.begin() + 0x0200);
    const std::uint8_t nmi[] = {0xE6, 0x30, 0x40};  // INC $30; RTI
    std::copy(std::begin(nmi), std::end(nmi), ram.begin() + 0x0260);
    ram[0xFFFA] = 0x60;
    ram[0xFFFB] = 0x02;
    ram[0xFFFC] = 0x00;
    ram[0xFFFD] = 0x02;
    machine->bus.setInterruptEnable(0x80);
    SyncDriver driver(*machine);
    ASSERT_EQ(machine->bus.write16(0xE9001C, 0x0001), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(driver.run(4).abort, 0);
    EXPECT_EQ(machine->pendingMask & 0x40, 0x40);
    EXPECT_EQ(machine->cpu.impl().currentLevel, 6);
    EXPECT_EQ(machine->acknowledgeInterrupt(6), 0);
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 179'208 / 8; ++i) ASSERT_EQ(driver.run(8).abort, 0);
    }
    EXPECT_EQ(machine->soundBus.vblankCount(), 2u);
    EXPECT_EQ(machine->nmiServed, 2u);
    EXPECT_EQ(ram[0x30], 2);
}

}  // namespace
