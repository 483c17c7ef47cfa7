#pragma once
// Random pictures for comparing two ways of drawing one descriptor: every
// element with random controls, flags, scrolls, steps, line tables and
// sprite entries over video RAM that mixes random bytes with empty blocks,
// maps and tables placed where they fit, and now and then a smaller display
// window. Seeded, so a failing scene can be drawn again.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "machine/video/PresentationDescriptor.h"
#include "machine/video/Um6618Renderer.h"

namespace qira::hardware::test {

struct RandomScene {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(131'072);
    std::vector<std::uint16_t> palette = std::vector<std::uint16_t>(256);
    PresentationDescriptor d;

    explicit RandomScene(std::uint32_t seed) : random_(seed) {
        for (std::size_t i = 0; i < vram.size(); i += 4) {
            const std::uint32_t bytes = random_();
            std::memcpy(vram.data() + i, &bytes, 4);
        }
        // Empty blocks give transparent tiles, zero map entries and zero
        // sprite words.
        for (std::uint32_t block = 0; block < vram.size(); block += 64) {
            if (chance(30)) std::fill_n(vram.begin() + block, 64, std::uint8_t{0});
        }
        for (std::uint16_t& p : palette) p = static_cast<std::uint16_t>(random_());
        d.videoRam = vram.data();
        d.videoRamSize = vram.size();
        d.palette = palette.data();
        d.paletteSize = palette.size();
        d.layerDepthMode = static_cast<std::uint8_t>(below(8));
        d.rozBitmapSelect = chance(20) ? 8 : static_cast<std::uint8_t>(below(4) << 3);
        for (PresentationTilemapLayer& layer : d.layer) tilemapLayer(layer);
        rotationZoom();
        sprites();
        d.window.enabled = chance(40);
        d.window.words = {word(), word(), word(), word()};
        if (chance(50)) {
            // A span table of sensible columns at the window's table base.
            const std::uint32_t table = d.window.words[1] * 4u;
            for (std::uint32_t y = 0; y < 240; ++y) {
                setWord(table + 4 * y, static_cast<std::uint16_t>(below(340)));
                setWord(table + 4 * y + 2, static_cast<std::uint16_t>(below(340)));
            }
            d.window.words[2] = static_cast<std::uint16_t>(chance(50) ? 0 : below(0x400));
        }
        d.secondWindow.enabled = chance(10);
        if (chance(40)) {
            const auto x0 = static_cast<std::uint16_t>(below(320));
            const auto y0 = static_cast<std::uint16_t>(below(240));
            d.displayWindow = {x0, static_cast<std::uint16_t>(x0 + below(321 - x0)), y0,
                               static_cast<std::uint16_t>(y0 + below(241 - y0))};
        }
    }

    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::mt19937 random_;

    std::uint16_t word() { return static_cast<std::uint16_t>(random_()); }

    void setWord(std::uint32_t byte, std::uint16_t value) {
        vram[byte & 0x1FFFF] = static_cast<std::uint8_t>(value >> 8);
        vram[(byte + 1) & 0x1FFFF] = static_cast<std::uint8_t>(value);
    }

    // Mosaic (control bits 2-4) only now and then: most games leave it off.
    std::uint16_t control() {
        std::uint16_t c = word();
        if (!chance(25)) c &= static_cast<std::uint16_t>(~0x001C);
        return c;
    }

    // A map base (words) at which a map of the control's size fits.
    std::uint32_t mapBase(std::uint16_t c) {
        static constexpr std::uint32_t kTiles[8] = {64, 256, 1024, 2048, 1024, 4096, 4096, 1024};
        const std::uint32_t tiles = (c & 0x0100) != 0 ? 1024 : kTiles[(c >> 9) & 7];
        return below(0x10000 - tiles + 1);
    }

    void tilemapLayer(PresentationTilemapLayer& layer) {
        layer.enabled = chance(40);
        layer.control = control();
        layer.flags = static_cast<std::uint16_t>(word() & 0x4B00);
        layer.bank = word();
        layer.mapBase = mapBase(layer.control);
        layer.scrollX = word();
        layer.scrollY = word();
        layer.lineScrollXTable = word();
        layer.lineScrollYTable = word();
    }

    void rotationZoom() {
        PresentationRotationZoom& r = d.roz;
        r.enabled = chance(60);
        r.control = control();
        r.flags = chance(60) ? static_cast<std::uint16_t>(word() & 0x020F) : static_cast<std::uint16_t>(word() & 0xC34F);
        r.startX = random_() & 0xFFFFFF;
        r.startY = random_() & 0xFFFFFF;
        if (chance(50)) {
            // Near the map, where the wrap test matters.
            r.startX = static_cast<std::uint32_t>(static_cast<std::int32_t>(below(0x30000)) - 0x8000) & 0xFFFFFF;
            r.startY = static_cast<std::uint32_t>(static_cast<std::int32_t>(below(0x30000)) - 0x8000) & 0xFFFFFF;
        }
        // Whole source pixels and simple steps land exactly on the map's
        // edges.
        const bool exact = chance(50);
        if (exact) {
            r.startX = ((below(512) - 256) << 8) & 0xFFFFFF;
            r.startY = ((below(512) - 256) << 8) & 0xFFFFFF;
            r.flags &= 0x020F;
        }
        const auto step = [&]() -> std::int16_t {
            static constexpr std::int16_t kSimple[] = {0x100, -0x100, 0x80, -0x80, 0x200, -0x200, 0x40, 0};
            if (exact && chance(70)) return kSimple[below(8)];
            return static_cast<std::int16_t>(static_cast<std::int32_t>(below(0x600)) - 0x300);
        };
        r.stepXX = step();
        r.stepXY = step();
        r.stepYX = step();
        r.stepYY = step();
        switch (below(4)) {
            case 0:  // axis-aligned zoom
                r.stepXY = r.stepYX = 0;
                break;
            case 1:  // unscaled
                r.stepXX = r.stepYY = chance(50) ? 0x100 : -0x100;
                r.stepXY = r.stepYX = 0;
                break;
            default:  // rotated
                break;
        }
        r.mapBase = mapBase(r.control);
        r.bank = word();
        r.lineStepTable = below(0x10000);
        r.lineStartXTable = below(0x10000);
        r.lineStartYTable = below(0x10000);
    }

    void sprites() {
        PresentationSprites& s = d.sprites;
        s.enabled = chance(60);
        s.eightBit = chance(30);
        s.count = below(97);
        s.tableBase = below(0x10000 - 4 * s.count + 1);
        for (std::uint32_t n = 0; n < s.count; ++n) {
            const std::uint32_t at = s.tableBase * 2 + 8 * n;
            std::uint16_t w0 = word();
            std::uint16_t w1 = word();
            std::uint16_t w2 = word();
            if (chance(60)) {  // unscaled
                w0 = static_cast<std::uint16_t>((w0 & 0x1FFF) | 0x4000);
                w2 = static_cast<std::uint16_t>((w2 & 0x07FF) | 0x2800);
            }
            if (!chance(25)) w1 &= static_cast<std::uint16_t>(~0x0038);  // no mosaic
            if (chance(70)) w1 &= static_cast<std::uint16_t>(~0x0004);   // at most 8 tiles a row
            const std::uint16_t position = static_cast<std::uint16_t>(below(360)) - 24u;
            w0 = static_cast<std::uint16_t>((w0 & ~0x1FF) | (position & 0x1FF));
            w2 = static_cast<std::uint16_t>((w2 & ~0x1FF) | ((below(400) - 40u) & 0x1FF));
            setWord(at, w0);
            setWord(at + 2, w1);
            setWord(at + 4, w2);
            setWord(at + 6, chance(5) ? 0 : word());
        }
    }
};

}  // namespace qira::hardware::test
