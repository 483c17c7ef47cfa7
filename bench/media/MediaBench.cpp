// Reading a 4 MiB cartridge archive: the policy scan, the streamed inflate
// with its CRC check, and the reset-vector normaliser.

#include "media/RomNormalizer.h"
#include "media/ZipPolicy.h"

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qira::state;

void scanAndExtract(benchmark::State& state, bool deflate) {
    const auto image = qira::test::compressibleRom(0x400000, 3, 0x3F);
    const auto archive = qira::test::buildZip(
        {deflate ? qira::test::deflated("game.bin", image) : qira::test::stored("game.bin", image)});
    qira::test::MemoryMediaHost host;
    for (auto _ : state) {
        ZipArchiveHandle handle;
        CartridgeZipScan scan;
        MediaFailure failure;
        std::vector<std::uint8_t> output;
        if (!scanCartridgeZip(archive.data(), archive.size(), handle, scan, failure) ||
            !extractCartridgeParts(host, handle, scan.files, scan.total, output, failure)) {
            state.SkipWithError("archive rejected");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}

void BM_DeflatedCartridge(benchmark::State& state) {
    scanAndExtract(state, true);
}
BENCHMARK(BM_DeflatedCartridge)->Unit(benchmark::kMillisecond);

void BM_StoredCartridge(benchmark::State& state) {
    scanAndExtract(state, false);
}
BENCHMARK(BM_StoredCartridge)->Unit(benchmark::kMillisecond);

void BM_NormalizeSwappedCartridge(benchmark::State& state) {
    const auto image = qira::test::wordSwapped(qira::test::compressibleRom(0x400000, 3, 0x3F));
    for (auto _ : state) {
        NormalizedRomImage result = normalizeRomImage(image.data(), image.size(), RomImageKind::Cartridge);
        benchmark::DoNotOptimize(result.image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_NormalizeSwappedCartridge)->Unit(benchmark::kMillisecond);

}  // namespace
