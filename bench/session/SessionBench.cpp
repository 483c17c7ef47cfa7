// Speed of the machine session.
// - SyncOnly: hand-built 4-cycle synchronisations on a reset machine (the
//   scheduler's fast path with a video event every 6,840 ticks).
// - SyncWithSoundCpu: the same with the 65C02 running, one cycle per edge.
// - Frames: the boot BIOS and a cartridge taking 239 line interrupts and one
//   vertical blank a frame; items_per_second is emulated frames per second
//   (the console shows 59.92).
#include <benchmark/benchmark.h>

#include <memory>

#include "machine/InstallMedia.h"
#include "machine/MachineSession.h"
#include "support/TestFiles.h"

namespace {

using namespace qira::session;

std::unique_ptr<MachineSession> loaded(const char* cartridge) {
    auto machine = std::make_unique<MachineSession>();
    const auto bios = qira::test::loadImage("boot_bios");
    const auto cart = qira::test::loadImage(cartridge);
    std::vector<std::uint8_t> sound(16'384, 0xEA);  // NOPs from 0x0000 on
    MediaImages images;
    images.bios = bios;
    images.cartridge = cart;
    images.soundImage = sound;
    installMedia(*machine, images);
    return machine;
}

void runSyncs(benchmark::State& state, MachineSession& machine) {
    std::int64_t clock = machine.syncedClock;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const auto answer = machine.onCpuSync({clock, 4, clock + 4});
            benchmark::DoNotOptimize(answer);
            clock += 4;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_SyncOnly(benchmark::State& state) {
    auto machine = loaded("boot_cart");
    resetSession(*machine);
    runSyncs(state, *machine);
}
BENCHMARK(BM_SyncOnly);

void BM_SyncWithSoundCpu(benchmark::State& state) {
    auto machine = loaded("boot_cart");
    machine->bus.coldReset();
    machine->bus.write16(0xE9001C, 0x0001);
    runSyncs(state, *machine);
}
BENCHMARK(BM_SyncWithSoundCpu);

void BM_Frames(benchmark::State& state) {
    auto machine = loaded("session_cart_interrupts");
    StepResult result;
    coldReset68000(result, *machine);
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, 0x100);
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t frame = machine->videoTiming.displayStartCount;
        while (machine->videoTiming.displayStartCount == frame && result.sessionFault == 0) {
            stepInstruction(result, *machine);
        }
        ++frames;
    }
    if (result.sessionFault != 0) state.SkipWithError("the session stopped");
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_Frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
