// The renderer's fast paths (lines without mosaic, elements alone at their
// priority level, rotation/zoom lines cut to the map) against its general
// per-pixel code: on random scenes both draw the same picture and leave the
// same planes, whole and in batches of rows as the frame composer asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/video/RendererInternals.h"
#include "tests/machine/video/RandomScene.h"

namespace qira::hardware {
namespace {

using render::RenderPaths;
using test::RandomScene;

struct Target {
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kFramePixels);
    std::vector<std::uint8_t> side = std::vector<std::uint8_t>(kSideBufferBytes);

    void clear() {
        std::fill(frame.begin(), frame.end(), 0x12345678u);
        std::fill(side.begin(), side.end(), std::uint8_t{0xA5});
    }
    std::uint64_t draw(const PresentationDescriptor& d, bool rowsOnly, RenderPaths paths) {
        return render::renderPicture(d, frame.data(), frame.size(), side.data(), rowsOnly, paths);
    }
};

// Draws the scene whole and then again in random batches of rows (each
// batch draws only its rows, so a difference stays until the end) along
// both paths.
void expectSamePaths(RandomScene& scene, std::uint32_t seed, Target& fast, Target& general) {
    fast.clear();
    general.clear();
    const auto same = [&](const char* what) {
        EXPECT_TRUE(fast.frame == general.frame) << what << ": pictures differ, seed " << seed;
        EXPECT_TRUE(fast.side == general.side) << what << ": planes differ, seed " << seed;
    };
    ASSERT_EQ(fast.draw(scene.d, false, RenderPaths::kFast), general.draw(scene.d, false, RenderPaths::kGeneral))
        << "seed " << seed;
    same("whole");
    PresentationDescriptor rows = scene.d;
    for (int y = scene.d.displayWindow[kWindowY0]; y < scene.d.displayWindow[kWindowY1];) {
        const int end = std::min<int>(scene.d.displayWindow[kWindowY1], y + 1 + static_cast<int>(scene.below(40)));
        rows.displayWindow[kWindowY0] = static_cast<std::uint16_t>(y);
        rows.displayWindow[kWindowY1] = static_cast<std::uint16_t>(end);
        ASSERT_EQ(fast.draw(rows, true, RenderPaths::kFast), general.draw(rows, true, RenderPaths::kGeneral))
            << "seed " << seed;
        y = end;
    }
    same("rows");
}

struct SceneFamily {
    const char* name;
    void (*shape)(RandomScene&);
    std::uint32_t scenes;
};

const SceneFamily kFamilies[] = {
    {"everything at random", [](RandomScene&) {}, 150},
    // Every element at one level: the tilemap layers after the first, the
    // rotation/zoom layer and the window all meet drawn pixels of their
    // level (and the high flag decides between the tilemap layers).
    {"one level for all",
     [](RandomScene& s) {
         const auto level = static_cast<std::uint16_t>(s.below(4) << 13);
         for (PresentationTilemapLayer& layer : s.d.layer) {
             layer.enabled = s.chance(80);
             layer.control = static_cast<std::uint16_t>((layer.control & 0x1FFF) | level);
         }
         s.d.roz.control = static_cast<std::uint16_t>((s.d.roz.control & 0x1FFF) | level);
         s.d.window.enabled = true;
         s.d.window.words[0] = static_cast<std::uint16_t>((s.d.window.words[0] & 0x9FFF) | level);
     },
     80},
    // The rotation/zoom layer alone without wrap, starting on whole source
    // pixels with simple steps: its source crosses the map's edges exactly
    // on columns, where the fast path cuts the line.
    {"rotation/zoom edges",
     [](RandomScene& s) {
         for (PresentationTilemapLayer& layer : s.d.layer) layer.enabled = false;
         s.d.sprites.enabled = false;
         PresentationRotationZoom& r = s.d.roz;
         r.enabled = true;
         r.control = static_cast<std::uint16_t>((r.control & ~0x003F) | (1 + s.below(3)));
         r.flags &= 0x020F;
         r.startX = ((s.below(512) - 256) << 8) & 0xFFFFFF;
         r.startY = ((s.below(512) - 256) << 8) & 0xFFFFFF;
         static constexpr std::int16_t kSteps[] = {0x100, -0x100, 0x80, -0x80, 0x200, -0x200, 0x40, 0, 0x155};
         r.stepXX = kSteps[s.below(9)];
         r.stepXY = kSteps[s.below(9)];
         r.stepYX = s.chance(50) ? 0 : kSteps[s.below(9)];
         r.stepYY = kSteps[s.below(9)];
     },
     120},
};

TEST(RendererPaths, FastPathsDrawWhatTheGeneralCodeDraws) {
    Target fast;
    Target general;
    for (const SceneFamily& family : kFamilies) {
        SCOPED_TRACE(family.name);
        for (std::uint32_t seed = 1; seed <= family.scenes; ++seed) {
            RandomScene scene(seed);
            family.shape(scene);
            expectSamePaths(scene, seed, fast, general);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace qira::hardware
