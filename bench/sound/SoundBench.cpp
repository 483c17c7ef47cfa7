// One emulated second of UM6619 sound with 16 channels playing: mixed in
// large steps, and one native sample per run as the scheduler calls it.

#include <benchmark/benchmark.h>

#include <vector>

#include "machine/sound/AudioSampleStream.h"
#include "machine/sound/Um6619.h"

namespace {

using namespace qira::hardware;

constexpr std::uint64_t kTicksPerSecond = 107'386'350;

struct Machine {
    Machine() : ram(kUm6619SoundRamBytes) {
        for (std::size_t i = 0; i < ram.size(); ++i) {
            ram[i] = static_cast<std::uint8_t>(1 + (i * 7) % 255);
        }
        for (std::uint8_t c = 0; c < 16; ++c) {
            const std::uint16_t pitch = static_cast<std::uint16_t>(0x200 + c * 0x91);
            chip.writeRegister(0x20 | c, static_cast<std::uint8_t>(pitch), false);
            chip.writeRegister(0x30 | c, static_cast<std::uint8_t>(pitch >> 8), false);
            chip.writeRegister(0x50 | c, static_cast<std::uint8_t>(2 * (c % 8)), false);  // looping
            chip.writeRegister(0x60 | c, 0, false);
            chip.writeRegister(0x70 | c, static_cast<std::uint8_t>(c * 8), false);
            chip.writeRegister(0xE0 | c, static_cast<std::uint8_t>(0x37 + c * 0x11), false);
            // Half of the channels with an attack and a slow decay.
            chip.writeRegister(0x40 | c, c % 2 ? 2 : 0, false);
            chip.writeRegister(0xA0 | c, 28, false);
            chip.writeRegister(0xB0 | c, 1, false);
            chip.writeRegister(0x17, static_cast<std::uint8_t>(0x10 | c), false);
        }
    }
    Um6619 chip;
    AudioSampleStream stream;
    std::vector<std::uint8_t> ram;
    std::vector<std::int16_t> sink = std::vector<std::int16_t>(2 * 65'536);
};

// Runs the stream over one emulated second in steps of `step` ticks, or,
// with step 0, as the scheduler does: pending ticks until a native sample is
// due, then a run of one tick.
void runSecond(benchmark::State& state, std::uint64_t step) {
    Machine m;
    for (auto _ : state) {
        for (std::uint64_t t = 0; t < kTicksPerSecond;) {
            std::uint64_t n = std::min(step, kTicksPerSecond - t);
            if (step == 0) {
                n = std::min(m.stream.ticksToNextSample(), kTicksPerSecond - t);
                m.stream.addPendingTicks(n - 1);
            }
            if (m.stream.run(step == 0 ? 1 : n, m.chip.synth(), m.ram.data(), m.ram.size()).code != 0) {
                state.SkipWithError("audio fault");
                return;
            }
            t += n;
        }
        m.stream.take(m.sink.data(), 65'536);
        benchmark::DoNotOptimize(m.sink.data());
    }
    state.counters["native_samples"] = benchmark::Counter(44'744.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// Steps of about 417 native samples.
void MixOneSecondInLargeSteps(benchmark::State& state) { runSecond(state, 1'000'000); }
// One run for every native sample.
void MixOneSecondSampleBySample(benchmark::State& state) { runSecond(state, 0); }

BENCHMARK(MixOneSecondInLargeSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(MixOneSecondSampleBySample)->Unit(benchmark::kMillisecond);

}  // namespace
