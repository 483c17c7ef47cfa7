// Whole-machine speed: one iteration is one emulated frame run through
// runFrame with the audio ring drained afterwards, as the frame driver does.
// items_per_second is emulated frames per second; real_time_x is emulated
// seconds per wall second (the console shows about 60 frames a second, so
// 3x real time is about 180 frames per second).
// - BootCartridge: the smallest cartridge, a two-instruction loop.
// - BusyCartridge: every chip working in every frame (tests/images/busy).
#include <benchmark/benchmark.h>


#include "machine/MachineSession.h"
#include "machine/MasterClock.h"
#include "machine/session/SessionHelpers.h"

namespace {

using namespace qira::session;

void runFrames(benchmark::State& state, const char* cartridge) {
    auto machine = qira::test::bootedSession("boot_bios", cartridge);
    if (!machine) {
        state.SkipWithError("the cartridge did not boot");
        return;
    }
    std::int16_t block[2 * 256];
    FrameResult result;
    for (int frame = 0; frame < 4; ++frame) runFrame(result, *machine);  // past the cartridge's set-up
    std::uint64_t ticks = 0;
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        runFrame(result, *machine);
        while (machine->audio.take(block, 256) != 0) {
        }
        if (result.outcome != kFrameCompleted) {
            state.SkipWithError("the frame did not complete");
            break;
        }
        ticks += result.ticks;
        instructions += result.instructions;
    }
    state.SetItemsProcessed(state.iterations());
    const double emulated = static_cast<double>(ticks) / static_cast<double>(kMasterTicksPerSecond);
    state.counters["real_time_x"] = benchmark::Counter(emulated, benchmark::Counter::kIsRate);
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kAvgIterations);
}

void BM_BootCartridge(benchmark::State& state) { runFrames(state, "boot_cart"); }
BENCHMARK(BM_BootCartridge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BusyCartridge(benchmark::State& state) { runFrames(state, "busy_cart"); }
BENCHMARK(BM_BusyCartridge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
