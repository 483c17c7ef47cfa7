// Whole-machine speed: one iteration is one emulated frame run through
// runFrame with the audio ring drained afterwards, as the frame driver does.
// items_per_second is emulated frames per second; real_time_x is emulated
// seconds per wall second (the console shows about 60 frames a second, so
// 3x real time is about 180 frames per second); sound_cpu_hz is 65C02
// cycles run inside the machine per wall second (the emulated console runs
// 4,474,431 a second of its own time while the sound processor runs).
// - BootCartridge: the smallest cartridge, idle in a two-instruction loop
//   (tests/images/boot/idle_cart.s).
// - BusyCartridge: every chip working in every frame (tests/images/busy).
//
// Host instructions per emulated frame, counted by callgrind (repeatable on
// a loaded machine; times are not):
//   bench/count-instructions "build/native/bench/machine/bench_machine --frames=20"
//       Busy '*runMeasuredFrames*' 'qira::session::runFrame('
// (one command line).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "machine/MachineSession.h"
#include "machine/MasterClock.h"
#include "machine/session/SessionHelpers.h"

namespace {

using namespace qira::session;

struct FrameTotals {
    std::uint64_t ticks = 0;
    std::uint64_t instructions = 0;
    std::uint64_t soundCycles = 0;
};

// The measured frames, out of line so that callgrind can collect exactly
// these and nothing of the set-up.
[[gnu::noinline]] void runMeasuredFrames(benchmark::State& state, MachineSession& machine, FrameTotals& totals) {
    std::int16_t block[2 * 256];
    FrameResult result;
    const std::uint64_t soundCyclesBefore = machine.soundCycles;
    for (auto _ : state) {
        runFrame(result, machine);
        while (machine.audio.take(block, 256) != 0) {
        }
        if (result.outcome != kFrameCompleted) {
            state.SkipWithError("the frame did not complete");
            break;
        }
        totals.ticks += result.ticks;
        totals.instructions += result.instructions;
    }
    totals.soundCycles = machine.soundCycles - soundCyclesBefore;
}

void runFrames(benchmark::State& state, const char* cartridge) {
    auto machine = qira::test::bootedSession("boot_bios", cartridge);
    if (!machine) {
        state.SkipWithError("the cartridge did not boot");
        return;
    }
    FrameResult result;
    for (int frame = 0; frame < 4; ++frame) runFrame(result, *machine);  // past the cartridge's set-up
    FrameTotals totals;
    runMeasuredFrames(state, *machine, totals);
    state.SetItemsProcessed(state.iterations());
    const double emulated = static_cast<double>(totals.ticks) / static_cast<double>(kMasterTicksPerSecond);
    state.counters["real_time_x"] = benchmark::Counter(emulated, benchmark::Counter::kIsRate);
    state.counters["sound_cpu_hz"] =
        benchmark::Counter(static_cast<double>(totals.soundCycles), benchmark::Counter::kIsRate);
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(totals.instructions), benchmark::Counter::kAvgIterations);
}

}  // namespace

// --frames=N measures exactly N frames of each cartridge (the same frames
// every run, for instruction counts); otherwise at least two seconds.
int main(int argc, char** argv) {
    long frames = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--frames=")) {
            frames = std::strtol(argv[i] + 9, nullptr, 10);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    const std::pair<const char*, const char*> cartridges[] = {{"BM_BootCartridge", "boot_idle_cart"},
                                                              {"BM_BusyCartridge", "busy_cart"}};
    for (const auto& [name, cartridge] : cartridges) {
        auto* bench = benchmark::RegisterBenchmark(
            name, [cartridge = cartridge](benchmark::State& state) { runFrames(state, cartridge); });
        bench->Unit(benchmark::kMillisecond);
        if (frames > 0) {
            bench->Iterations(frames);
        } else {
            bench->MinTime(2.0);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
