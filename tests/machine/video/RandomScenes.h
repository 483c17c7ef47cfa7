#pragma once
// Random display states for the renderer and composer tests: random video
// RAM and palette, and descriptors that pass validation with every element
// drawn in random ways (line tables anywhere in the 128 KiB included).

#include <array>
#include <cstdint>
#include <random>

#include "tests/machine/video/VideoScene.h"

namespace qira::hardware::test {

// Random display states that pass validation, with sprites that are never
// masks (a mask pixel changes every sprite pixel of the rows rendered with it).
class RandomScenes {
public:
    explicit RandomScenes(unsigned seed) : random_(seed) {}

    void fillVideoRam(VideoScene& s) {
        for (std::uint8_t& b : s.vram) {
            b = static_cast<std::uint8_t>(random_() % 4 == 0 ? random_() : 0);
        }
        for (std::uint16_t& p : s.palette) {
            p = static_cast<std::uint16_t>(random_());
        }
        // The sprite table at word 0xF000: modes 0 and 1 only.
        for (std::uint32_t n = 0; n < 512; ++n) {
            s.vram[0x1E000 + 8 * n + 2] &= 0xFD;
        }
    }

    void randomise(PresentationDescriptor& d) {
        d.layerDepthMode = static_cast<std::uint8_t>(random_() % 8);
        d.rozBitmapSelect = static_cast<std::uint8_t>((random_() % 4) << 3);
        for (PresentationTilemapLayer& l : d.layer) {
            l.enabled = random_() % 2 == 0;
            l.control = static_cast<std::uint16_t>(random_());
            l.flags = static_cast<std::uint16_t>(random_());
            l.bank = static_cast<std::uint16_t>(random_());
            l.mapBase = random_() % 0xE001;
            l.scrollX = static_cast<std::uint16_t>(random_());
            l.scrollY = static_cast<std::uint16_t>(random_());
            l.lineScrollXTable = static_cast<std::uint16_t>(random_());
            l.lineScrollYTable = static_cast<std::uint16_t>(random_());
        }
        d.sprites = {random_() % 3 != 0, random_() % 2 == 0, 0xF000, static_cast<std::uint32_t>(random_() % 512)};
        PresentationRotationZoom& r = d.roz;
        r.enabled = random_() % 2 == 0;
        r.control = static_cast<std::uint16_t>(random_());
        r.flags = static_cast<std::uint16_t>(random_());
        r.startX = random_() & 0xFFFFFF;
        r.startY = random_() & 0xFFFFFF;
        r.stepXX = static_cast<std::int16_t>(random_());
        r.stepXY = static_cast<std::int16_t>(random_());
        r.stepYX = static_cast<std::int16_t>(random_());
        r.stepYY = static_cast<std::int16_t>(random_());
        r.mapBase = random_() % 0xE001;
        r.bank = static_cast<std::uint16_t>(random_());
        r.lineStepTable = random_() % 0x10000;
        r.lineStartXTable = random_() % 0x10000;
        r.lineStartYTable = random_() % 0x10000;
        d.window.enabled = random_() % 2 == 0;
        for (std::uint16_t& w : d.window.words) {
            w = static_cast<std::uint16_t>(random_());
        }
        d.secondWindow.enabled = random_() % 4 == 0;
    }

    std::array<std::uint16_t, 4> window() {
        const auto x0 = static_cast<std::uint16_t>(random_() % 40);
        const auto x1 = static_cast<std::uint16_t>(320 - random_() % 80);
        const auto y0 = static_cast<std::uint16_t>(random_() % 20);
        const auto y1 = static_cast<std::uint16_t>(240 - random_() % 20);
        return {x0, x1, y0, y1};
    }

    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

private:
    std::mt19937 random_;
};

}  // namespace qira::hardware::test
