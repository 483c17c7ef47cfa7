#pragma once
// Tiny scenes for the renderer tests: a descriptor over synthetic video RAM
// and a palette whose 256 colours are all different, so a pixel of the
// picture tells which colour index was drawn.

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <cstdint>
#include <vector>

#include "machine/video/PresentationDescriptor.h"
#include "machine/video/Um6618Renderer.h"

namespace qira::hardware::test {

struct VideoScene {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(131'072);
    std::vector<std::uint16_t> palette = std::vector<std::uint16_t>(256);
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kFramePixels, 0x12345678u);
    std::vector<std::uint8_t> side = std::vector<std::uint8_t>(kSideBufferBytes);
    PresentationDescriptor d;

    VideoScene() {
        for (int i = 0; i < 256; ++i) {
            palette[i] = static_cast<std::uint16_t>(i | 0x0400);  // blue 1: never black
        }
        d.videoRam = vram.data();
        d.videoRamSize = vram.size();
        d.palette = palette.data();
        d.paletteSize = palette.size();
    }

    void word(std::uint32_t byte, std::uint16_t value) {
        vram[byte & 0x1FFFF] = static_cast<std::uint8_t>(value >> 8);
        vram[(byte + 1) & 0x1FFFF] = static_cast<std::uint8_t>(value);
    }

    // Sets pixel (px, py) of pattern `tile` at `depth` bits.
    void pixel(unsigned depth, std::uint32_t tile, unsigned px, unsigned py, unsigned value) {
        const std::uint32_t bit = px * depth;
        std::uint8_t& byte = vram[(tile * 8 * depth + py * depth + bit / 8) & 0x1FFFF];
        const unsigned shift = 8 - depth - (bit & 7);
        const unsigned mask = ((1u << depth) - 1) << shift;
        byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
    }

    void fillTile(unsigned depth, std::uint32_t tile, unsigned value) {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                pixel(depth, tile, x, y, value);
            }
        }
    }

    // One sprite attribute entry.
    void sprite(std::uint32_t index, std::uint16_t w0, std::uint16_t w1, std::uint16_t w2, std::uint16_t w3) {
        const std::uint32_t at = d.sprites.tableBase * 2 + 8 * index;
        word(at, w0);
        word(at + 2, w1);
        word(at + 4, w2);
        word(at + 6, w3);
    }

    std::uint64_t render() { return renderUm6618Frame(d, frame.data(), frame.size(), side.data()); }

    std::uint32_t colour(unsigned index) const {
        const auto expand = [](unsigned v) { return (v << 3) | (v >> 2); };
        const unsigned w = palette[index & 0xFF];
        return 0xFF000000u | (expand(w & 31) << 16) | (expand((w >> 5) & 31) << 8) | expand((w >> 10) & 31);
    }

    std::uint32_t at(int x, int y) const { return frame[y * 320 + x]; }

    // The colour index shown at (x, y): -1 for opaque black, -2 for a colour
    // that no palette entry gives.
    int index(int x, int y) const {
        const std::uint32_t p = at(x, y);
        if (p == kOpaqueBlack) {
            return -1;
        }
        for (unsigned i = 0; i < 256; ++i) {
            if (colour(i) == p) {
                return static_cast<int>(i);
            }
        }
        return -2;
    }
};

// A tiny scene and the colour indices expected at a few pixels (-1: opaque
// black).
struct Probe {
    int x, y;
    int index;
};

struct SceneCase {
    const char* name;
    void (*build)(VideoScene&);
    std::vector<Probe> probes;
};

inline void expectScenes(std::span<const SceneCase> scenes) {
    for (const SceneCase& scene : scenes) {
        VideoScene s;
        scene.build(s);
        ASSERT_EQ(renderCode(s.render()), 0) << scene.name;
        for (const Probe& p : scene.probes) {
            EXPECT_EQ(s.index(p.x, p.y), p.index) << scene.name << " at " << p.x << "," << p.y;
        }
    }
}

}  // namespace qira::hardware::test
