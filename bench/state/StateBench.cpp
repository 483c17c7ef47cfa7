// Saving and loading the whole machine while the busy test cartridge runs:
// capture (with its validation) and encoding, as save state does on the
// window thread; decoding, validation and the transactional restore, as
// load state does.

#include <benchmark/benchmark.h>

#include "StateRig.h"
#include "media/state/RuntimeStatePayload.h"

namespace {

using namespace qira;
using namespace qira::state;

std::unique_ptr<session::MachineSession> runningMachine() {
    auto machine = test::bootBusySession();
    for (int i = 0; machine && i < 10; ++i) test::runFrame(*machine);
    return machine;
}

void SaveState(benchmark::State& state) {
    auto machine = runningMachine();
    if (!machine) return state.SkipWithError("the busy cartridge did not boot");
    std::size_t bytes = 0;
    for (auto _ : state) {
        MachineSnapshot snapshot;
        initMachineSnapshot(snapshot);
        if (captureSnapshot(*machine, snapshot) != kCaptured) return state.SkipWithError("capture failed");
        const RuntimeStateBytes payload = encodeRuntimeStatePayload(snapshot);
        bytes = payload.bytes.size();
        benchmark::DoNotOptimize(payload.bytes.data());
    }
    state.counters["payload_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(SaveState)->Unit(benchmark::kMillisecond);

void LoadState(benchmark::State& state) {
    auto machine = runningMachine();
    if (!machine) return state.SkipWithError("the busy cartridge did not boot");
    const std::vector<std::uint8_t> payload = test::capturePayload(*machine);
    for (auto _ : state) {
        const DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload.data(), payload.size());
        if (decoded.code != 0 || !validateSnapshot(*machine, *decoded.snapshot) ||
            restoreSnapshot(*machine, *decoded.snapshot) != kRestored) {
            return state.SkipWithError("load failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(LoadState)->Unit(benchmark::kMillisecond);

}  // namespace
