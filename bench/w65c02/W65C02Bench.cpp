// Cycles per second of the 65C02 core running the 6502 functional test
// (the console needs 4,474,431 a second).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "SingleStepSuite.h"

namespace {

using qira::w65c02suite::RamBus;

constexpr std::uint16_t kSuccessLoop = 0x3469;

struct Workload {
    RamBus bus;
    std::unique_ptr<qira::cpu::W65C02Core> core = qira::cpu::createW65C02Core(bus);
    std::vector<std::uint8_t> image;

    explicit Workload(bool direct) {
        std::ifstream in(ZORV_SHARED_DIR "/testdata/6502-functional/6502_functional_test.bin", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        image.resize(0x10000);
        bus.logging = false;
        if (direct) {
            core->connectDirectBus(bus);
        }
        restart();
    }
    void restart() {
        std::copy(image.begin(), image.end(), bus.ram.begin());
        core->loadRegistersAtBoundary(0x0400, 0, 0, 0, 0xFF, 0x24);
    }
};

void runCycles(benchmark::State& state, bool direct) {
    Workload w(direct);
    constexpr int kBatch = 100'000;
    std::int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            cycles += w.core->run();
        }
        if (static_cast<std::uint16_t>(w.core->pc() - kSuccessLoop) < 4) {
            w.restart();
        }
    }
    state.counters["cycles_per_second"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

void VirtualBus(benchmark::State& state) { runCycles(state, false); }
void DirectBus(benchmark::State& state) { runCycles(state, true); }
BENCHMARK(VirtualBus)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectBus)->Unit(benchmark::kMillisecond);

}  // namespace
