// Whole-machine speed: one iteration is one emulated frame run through
// runFrame with the audio ring drained afterwards, as the frame driver does.
// items_per_second is emulated frames per second; real_time_x is emulated
// seconds per wall second (the console shows about 60 frames a second, so
// 3x real time is about 180 frames per second).
// - BootCartridge: the smallest cartridge, a two-instruction loop.
// - BusyCartridge: every chip working in every frame (tests/images/busy).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "machine/InstallMedia.h"
#include "machine/MachineSession.h"
#include "machine/MasterClock.h"
#include "support/TestFiles.h"

namespace {

using namespace qira::session;

std::unique_ptr<MachineSession> booted(const char* cartridge) {
    auto machine = std::make_unique<MachineSession>();
    const auto bios = qira::test::loadImage("boot_bios");
    const auto cart = qira::test::loadImage(cartridge);
    const auto sound = qira::test::loadImage("bios_sound_idle");
    std::vector<std::uint8_t> soundImage(sound);
    soundImage.insert(soundImage.end(), sound.begin(), sound.end());
    const auto table = qira::test::loadImage("bios_umc6650");
    MediaImages images;
    images.bios = bios;
    images.cartridge = cart;
    images.soundImage = soundImage;
    images.umc6650Table = table;
    if (!installMedia(*machine, images)) return nullptr;
    StepResult reset;
    coldReset68000(reset, *machine);
    ColdBootResult boot;
    verifyColdBoot(boot, *machine, 0x100);
    if (reset.sessionFault != 0 || boot.outcome != 0) return nullptr;
    return machine;
}

void runFrames(benchmark::State& state, const char* cartridge) {
    auto machine = booted(cartridge);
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
