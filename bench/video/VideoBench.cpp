// The UM6618 picture: one whole render, and one frame composed in a single
// batch against the same frame composed line by line (240 batches), as a
// game that writes video registers on every line makes the composer do.
// Host instructions per picture, counted by callgrind (one command line):
//   bench/count-instructions build/native/bench/video/bench_video WholePicture/0
//       '*BM_RenderWholePicture*' 'qira::hardware::renderUm6618Frame('
//   bench/count-instructions build/native/bench/video/bench_video ComposeFrame/240
//       '*BM_ComposeFrame*' '(anonymous namespace)::composeFrame('

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "machine/video/FrameComposer.h"
#include "machine/video/Um6618Registers.h"

namespace {

using namespace qira::hardware;

// Three 4-bit tilemap layers, the rotation/zoom layer, 128 sprites and the
// window span over random video RAM.
struct BusyScene {
    std::unique_ptr<Um6618Registers> chip = std::make_unique<Um6618Registers>();
    PresentationDescriptor d;

    BusyScene() {
        std::mt19937 random(5);
        for (std::uint8_t& b : chip->videoRam) {
            b = static_cast<std::uint8_t>(random());
        }
        for (std::uint16_t& p : chip->palette) {
            p = static_cast<std::uint16_t>(random());
        }
        d.videoRam = chip->videoRam.data();
        d.videoRamSize = chip->videoRam.size();
        d.palette = chip->palette.data();
        d.paletteSize = chip->palette.size();
        d.layerDepthMode = 1;
        for (int n = 0; n < 3; ++n) {
            d.layer[n] = {true, static_cast<std::uint16_t>(((n + 1) << 13) | (2 << 9) | 0x20), 0, 0,
                          static_cast<std::uint32_t>(0x8000 + 0x800 * n), static_cast<std::uint16_t>(n * 7), 0, 0, 0};
        }
        d.roz.enabled = true;
        d.roz.control = (5 << 13) | (2 << 9) | 0x22;
        d.roz.stepXX = 0xE0;
        d.roz.stepXY = 0x30;
        d.roz.stepYX = -0x30;
        d.roz.stepYY = 0xE0;
        d.roz.mapBase = 0xA000;
        d.sprites = {true, false, 0xF000, 128};
        for (std::uint32_t n = 0; n < 128; ++n) {
            std::uint8_t* e = chip->videoRam.data() + 0x1E000 + 8 * n;
            e[2] &= 0x0C;  // mode 0, keeping the flips
            e[3] &= 0x03;  // no mosaic, width up to 8 tiles
            e[0] = static_cast<std::uint8_t>((e[0] & 0x07) | 0x40);  // height up to 4 tiles, unscaled
            e[4] = static_cast<std::uint8_t>((e[4] & 0x07) | 0x28);
        }
        d.window.enabled = true;
        d.window.words = {0x2033, 0x1000, 0, 0};
    }
};

// Argument 1: the rotation/zoom layer only zoomed (axis-aligned), as games
// that scale a picture use it.
void BM_RenderWholePicture(benchmark::State& state) {
    BusyScene scene;
    if (state.range(0) == 1) {
        scene.d.roz.stepXY = 0;
        scene.d.roz.stepYX = 0;
    }
    auto buffers = allocateFrameBufferSet();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderUm6618Frame(scene.d, buffers->renderTarget.data(), kFramePixels, buffers->sideBuffer));
    }
}
BENCHMARK(BM_RenderWholePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One frame composed in `batches` equal batches of lines (out of line, so
// that bench/count-instructions can count one frame's instructions).
[[gnu::noinline]] ComposeResult composeFrame(FrameComposer& composer, const PresentationDescriptor& d,
                                             std::uint64_t frame, int batches) {
    composer.beginFrame(frame, d);
    for (int b = 1; b <= batches; ++b) {
        composer.renderToLine(static_cast<std::uint16_t>(240 * b / batches), d);
    }
    return composer.endFrame(frame, d);
}

void BM_ComposeFrame(benchmark::State& state) {
    BusyScene scene;
    FrameComposer composer;
    composer.buffers = allocateFrameBufferSet();
    const auto batches = static_cast<int>(state.range(0));
    std::uint64_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(composeFrame(composer, scene.d, frame, batches));
        ++frame;
    }
}
BENCHMARK(BM_ComposeFrame)->Arg(1)->Arg(240)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
