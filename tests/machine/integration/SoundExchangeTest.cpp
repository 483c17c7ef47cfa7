// On the console's own bus and session the 68000 adapter holds the cycles
// of an instruction back and hands them to the scheduler only before an
// access that something else can see. The exchange cartridge makes the
// 68000 and the 65C02 read each other's sound-RAM writes all the time, so
// an access to the sound bus made before the 65C02 has caught up changes
// what either side reads. Frame by frame, the whole machine must be the
// same as on a session whose 68000 hands every cycle over at once.
#include <algorithm>

#include "WholeMachine.h"

namespace qira::test {
namespace {

using session::MachineSession;

// Passes the adapter's requests on to the session. An adapter whose sink is
// not the session itself holds nothing back: every cycle the core reports
// reaches the scheduler before the next access.
class RelaySync final : public cpu::MoiraM68000SyncSink {
public:
    explicit RelaySync(MachineSession& machine) : machine_(machine) {}
    cpu::SyncAnswer onCpuSync(const cpu::SyncRequest& request) override { return machine_.onCpuSync(request); }

private:
    MachineSession& machine_;
};

struct ExchangeRun {
    std::unique_ptr<MachineSession> machine;
    std::unique_ptr<RelaySync> relay;  // declared after the machine: destroyed first
};

ExchangeRun bootExchange(bool everySyncAtOnce) {
    ExchangeRun run;
    run.machine = loadedSession("boot_bios", "exchange_cart");
    if (!run.machine) return run;
    if (everySyncAtOnce) {
        run.relay = std::make_unique<RelaySync>(*run.machine);
        run.machine->cpu.impl_ =
            std::make_unique<cpu::MoiraM68000::Impl>(run.machine->bus, run.relay.get(), run.machine.get());
    }
    if (!coldBoot(*run.machine)) run.machine.reset();
    return run;
}

std::size_t distinctValues(std::vector<std::uint32_t> values) {
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

TEST(SoundExchange, HeldBackCyclesChangeNothingThatEitherProcessorReads) {
    ExchangeRun held = bootExchange(false);
    ExchangeRun atOnce = bootExchange(true);
    ASSERT_TRUE(held.machine && atOnce.machine);
    MachineSession& a = *held.machine;
    MachineSession& b = *atOnce.machine;
    std::vector<std::int16_t> audioA, audioB;
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        runCompletedFrame(a);
        runCompletedFrame(b);
        if (HasFatalFailure()) return;
        ASSERT_EQ(a.masterTick(), b.masterTick());
        EXPECT_TRUE(cpu::capture68000State(a.cpu) == cpu::capture68000State(b.cpu));
        const Picture pictureA = composedPicture(a);
        const Picture pictureB = composedPicture(b);
        EXPECT_TRUE(frame == 0 || !pictureA.empty());
        if (pictureHash(pictureA) != pictureHash(pictureB)) {
            ADD_FAILURE() << "pictures differ: " << keepPicture("exchange_held", pictureA) << " and "
                          << keepPicture("exchange_at_once", pictureB);
        }
        EXPECT_TRUE(a.bus.workRam == b.bus.workRam);
        EXPECT_TRUE(a.bus.soundRam == b.bus.soundRam);
        EXPECT_TRUE(a.w65c02->captureState() == b.w65c02->captureState());
        EXPECT_TRUE(a.soundBus.captureState() == b.soundBus.captureState());
        EXPECT_TRUE(a.um6619.captureState() == b.um6619.captureState());
        EXPECT_TRUE(a.audio.captureState() == b.audio.captureState());
        drainAudio(a, audioA);
        drainAudio(b, audioB);
        ASSERT_EQ(audioA, audioB);
        if (HasFailure()) return;  // the first frame that differs says enough
    }
    // The exchange kept going: the 68000's value changed from line to line
    // of the last picture, the 65C02 logged many different results at
    // 0x2000, and channel 0 played the changing pitch.
    const Picture last = composedPicture(a);
    EXPECT_GT(distinctValues({last.begin(), last.end()}), 200u);
    EXPECT_GT(distinctValues({a.bus.soundRam.begin() + 0x2000, a.bus.soundRam.begin() + 0x2100}), 100u);
    EXPECT_EQ(a.um6619.synth().state().activeMask, 0x0001);
    EXPECT_GT(audioA.size(), 2u * 4'000);
    EXPECT_NE(*std::max_element(audioA.begin(), audioA.end()), 0);
}

}  // namespace
}  // namespace qira::test
