// The busy cartridge keeps every chip working in every frame; two runs of
// it give the same pictures and the same sound.
#include "WholeMachine.h"

namespace qira::test {
namespace {

constexpr int kFrames = 120;

// Work RAM counters of busy.s, and the 65C02's in sound RAM (sound.s).
enum BusyCounter : std::size_t { kFrameCount = 0x00, kLines = 0x04, kTimers = 0x08, kAnswers = 0x0C, kRequests = 0x10 };
constexpr std::size_t kSoundTicks = 0x0320, kSoundFrame = 0x0321, kSoundEnds = 0x0322, kSoundPads = 0x0324;

struct BusyRun {
    std::unique_ptr<session::MachineSession> machine;
    RunHash pictures;
    RunHash sound;
    std::uint64_t ticks = 0;
};

BusyRun runBusy() {
    BusyRun run;
    run.machine = bootedSession("boot_bios", "busy_cart");
    EXPECT_NE(run.machine, nullptr);
    if (!run.machine) return run;
    std::vector<std::int16_t> audio;
    for (int frame = 0; frame < kFrames; ++frame) {
        session::FrameResult result;
        session::runFrame(result, *run.machine);
        EXPECT_EQ(result.outcome, session::kFrameCompleted) << "frame " << frame;
        if (result.outcome != session::kFrameCompleted) return run;
        run.ticks += result.ticks;
        // Layer 2 is scrolled on every line, so every frame after the
        // set-up is composed.
        const Picture picture = composedPicture(*run.machine);
        EXPECT_TRUE(frame == 0 || !picture.empty()) << "frame " << frame;
        run.pictures.add(picture);
        drainAudio(*run.machine, audio);
    }
    run.sound.add(std::span<const std::int16_t>(audio));
    return run;
}

struct Counters {
    std::uint32_t frames, lines, timers, answers, requests;
    std::uint8_t soundFrame;
    std::uint64_t tick;
};

Counters countersOf(const session::MachineSession& m) {
    return {workRamLong(m, kFrameCount), workRamLong(m, kLines),    workRamLong(m, kTimers),
            workRamLong(m, kAnswers),    workRamLong(m, kRequests), m.bus.soundRam[kSoundFrame],
            m.masterTick()};
}

TEST(BusyCartridge, EveryChipKeepsWorking) {
    auto machine = bootedSession("boot_bios", "busy_cart");
    ASSERT_NE(machine, nullptr);
    // The set-up takes the first frame; the switch to the 320-dot timing set
    // takes effect at the end of the second, and the lines of the third
    // settle without interrupts.
    for (int frame = 0; frame < 3; ++frame) runCompletedFrame(*machine);
    const Counters before = countersOf(*machine);
    const int frames = 60;
    for (int frame = 0; frame < frames; ++frame) {
        runCompletedFrame(*machine);
        if (HasFatalFailure()) return;
    }
    const Counters after = countersOf(*machine);
    const double seconds = static_cast<double>(after.tick - before.tick) / session::kMasterTicksPerSecond;
    // Each frame: one vertical blank, one line request, 239 line interrupts,
    // a host interrupt the 65C02 answers, and one NMI for the 65C02.
    EXPECT_EQ(after.frames - before.frames, frames);
    EXPECT_EQ(after.requests - before.requests, frames);
    EXPECT_EQ(after.lines - before.lines, 239u * frames);
    EXPECT_EQ(after.answers - before.answers, frames);
    EXPECT_EQ(static_cast<std::uint8_t>(after.soundFrame - before.soundFrame), frames);
    // The I/O timer: every 16 x 1,024 periods of 8,948,862 Hz.
    EXPECT_NEAR(after.timers - before.timers, seconds * 8'948'862.0 / 16'384, 1.0);
    const auto& soundRam = machine->bus.soundRam;
    EXPECT_GT(soundRam[kSoundTicks] + 0, 0);                        // UM6619 timer interrupts
    EXPECT_GT(soundRam[kSoundEnds] | soundRam[kSoundEnds + 1], 0);  // channel ends
    EXPECT_EQ(soundRam[kSoundPads], 0xFF);  // released buttons shift in ones
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0xFFFF);
    EXPECT_EQ(machine->audio.droppedTotal(), 0u);
}

TEST(BusyCartridge, TwoRunsGiveTheSamePicturesAndSound) {
    const BusyRun first = runBusy();
    const BusyRun second = runBusy();
    if (HasFailure()) return;
    EXPECT_EQ(first.pictures.value(), second.pictures.value());
    EXPECT_EQ(first.sound.value(), second.sound.value());
    EXPECT_EQ(first.ticks, second.ticks);
}

}  // namespace
}  // namespace qira::test
