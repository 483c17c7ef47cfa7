// The sound side as a whole: a 68000 program starts a 65C02 program through
// the run line and waits in STOP; the 65C02 plays square waves on four
// channels and raises host attention once. Over about one emulated second
// the ring fills with the 48 kHz frames that the elapsed ticks owe, and
// each side carries the pitch of its loud channel.
#include "WholeMachine.h"

#include "machine/MasterClock.h"

namespace qira::test {
namespace {

// Rising zero crossings of one side of interleaved stereo samples.
int risingCrossings(const std::vector<std::int16_t>& audio, int side) {
    int count = 0;
    for (std::size_t i = 2 + side; i < audio.size(); i += 2) {
        if (audio[i - 2] < 0 && audio[i] >= 0) ++count;
    }
    return count;
}

TEST(SoundIntegration, ToneOnSeveralChannelsWhileThe68000WaitsForHostAttention) {
    auto machine = bootedSession("boot_bios", "integration_tone_cart");
    ASSERT_NE(machine, nullptr);
    std::vector<std::int16_t> audio;
    runCompletedFrame(*machine);  // the 65C02 is started and keys its channels on
    if (HasFatalFailure()) return;
    drainAudio(*machine, audio);
    audio.clear();

    const std::uint64_t startTick = machine->masterTick();
    const std::uint64_t startProduced = machine->audio.producedTotal();
    for (int frame = 0; frame < 60; ++frame) {
        runCompletedFrame(*machine);
        if (HasFatalFailure()) return;
    }
    const std::uint64_t ticks = machine->masterTick() - startTick;
    const double owed = static_cast<double>(ticks) * session::kAudioOutputRate / session::kMasterTicksPerSecond;
    EXPECT_GT(owed, 47'000.0);
    // Nothing drained for a whole second: the ring holds all of it.
    EXPECT_NEAR(static_cast<double>(machine->audio.queued()), owed, 2.0);
    EXPECT_EQ(machine->audio.queued(), machine->audio.producedTotal() - startProduced);
    EXPECT_EQ(machine->audio.droppedTotal(), 0u);

    // One host attention, taken as level 6 by the waiting 68000.
    EXPECT_EQ(workRamLong(*machine, 0), 1u);
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0x000F);

    drainAudio(*machine, audio);
    const double seconds = static_cast<double>(audio.size() / 2) / session::kAudioOutputRate;
    // 64-byte square waves: pitch 1,024 plays 44,744 / 64 = 699.1 Hz; the
    // soft channels an octave above do not move the loud ones' crossings.
    EXPECT_NEAR(risingCrossings(audio, 0), 44'744.0 / 64 * seconds, 2.0) << "left";
    EXPECT_NEAR(risingCrossings(audio, 1), 44'744.0 / 128 * seconds, 2.0) << "right";
}

}  // namespace
}  // namespace qira::test
