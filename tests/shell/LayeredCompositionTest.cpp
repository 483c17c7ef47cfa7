// The layered windows' pixels over the picture beneath, as the system shows
// them: the status strip at alpha 218, the FPS overlay with black as its
// colour key, and a layer put over part of a frame.

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

#include "shell/LayeredComposition.h"

namespace qira::shell {
namespace {

TEST(LayeredComposition, TheStripsPixelsAre218PartsOfItselfAnd37OfThePictureRoundedToNearest) {
    // Worked by hand: (218 x strip + 37 x picture) / 255, rounded to the
    // nearest integer (floor would give the second value where they differ).
    const struct {
        std::uint8_t strip, picture, shown;
    } cases[] = {
        {0, 0x10, 2},      // 592 / 255 = 2.32
        {0, 0x15, 3},      // 777 / 255 = 3.05
        {0, 0x28, 6},      // 1480 / 255 = 5.80 (floor 5)
        {0, 255, 37},      // 9435 / 255 = 37 exactly
        {255, 0, 218},     // 55590 / 255 = 218 exactly
        {255, 0x28, 224},  // 57070 / 255 = 223.80 (floor 223)
        {255, 255, 255},
        {128, 100, 124},   // 31604 / 255 = 123.94 (floor 123)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blendChannel(c.strip, c.picture, kStatusStripLook.alpha), c.shown)
            << int(c.strip) << " over " << int(c.picture);
    }
    // Whole pixels, each channel apart (0x00RRGGBB); the top byte is not
    // colour.
    EXPECT_EQ(layeredPixel(0x00000000, 0xFF101528, kStatusStripLook), 0x00020306u);
    EXPECT_EQ(layeredPixel(0x00FFFFFF, 0x00101528, kStatusStripLook), 0x00DCDDE0u);
    EXPECT_EQ(layeredPixel(0xFFFFFFFF, 0x00000000, kStatusStripLook), 0x00DADADAu);
    // The ends of the alpha range: nothing of the layer, all of it.
    EXPECT_EQ(blendChannel(200, 17, 0), 17);
    EXPECT_EQ(blendChannel(200, 17, 255), 200);
}

TEST(LayeredComposition, TheFpsOverlaysBlackLetsThePictureThroughAndItsDigitsCover) {
    const struct {
        std::uint32_t overlay, picture, shown;
    } cases[] = {
        {0x00000000, 0xFF3C7DF0, 0x003C7DF0},  // black: the picture
        {0xFF000000, 0x003C7DF0, 0x003C7DF0},  // still black whatever the top byte
        {0x0040FF40, 0x003C7DF0, 0x0040FF40},  // the digits' green, opaque
        {0x00000001, 0x00FFFFFF, 0x00000001},  // next to black is a colour
        {0x00010000, 0x00FFFFFF, 0x00010000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layeredPixel(c.overlay, c.picture, kFpsOverlayLook), c.shown) << std::hex << c.overlay;
    }
}

// A frame of 4 x 3 pixels in rows of 5 (the fifth column lies outside the
// frame), each pixel its own value.
std::vector<std::uint32_t> numberedFrame() {
    std::vector<std::uint32_t> frame(15);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = 0x00100000u * static_cast<std::uint32_t>(i);
    return frame;
}

TEST(LayeredComposition, ALayerCoversOnlyWhatOfItLiesOnTheFrame) {
    // A 2 x 2 layer of keyed black and green (0x0000FF00).
    const std::array<std::uint32_t, 4> layer{0x0000FF00, 0x00000000, 0x00000000, 0x0000FF00};
    const LayerPixels layerRows{layer, 2, 2, 2};
    const struct {
        std::int32_t left, top;
        std::vector<std::size_t> green;  // frame indices that turn green
    } cases[] = {
        {0, 0, {0, 6}},
        {1, 1, {6, 12}},
        {3, 1, {8}},    // the right column is off the frame, not in the padding
        {-1, 0, {5}},   // the left column is off the frame
        {2, 2, {12}},   // the bottom row is off the frame
        {-1, -1, {0}},
        {4, 0, {}},     // entirely beside the frame
        {0, -2, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> frame = numberedFrame();
        ASSERT_TRUE(composeLayer(FramePixels{frame, 4, 3, 5}, c.left, c.top, layerRows, kFpsOverlayLook));
        std::vector<std::uint32_t> expected = numberedFrame();
        for (std::size_t i : c.green) expected[i] = 0x0000FF00;
        EXPECT_EQ(frame, expected) << c.left << "," << c.top;
    }
}

TEST(LayeredComposition, RowsOutsideTheirBufferAreRefusedAndNothingIsTouched) {
    const std::array<std::uint32_t, 4> layer{};
    std::vector<std::uint32_t> frame = numberedFrame();
    const struct {
        std::int32_t width, height, stride;
        std::size_t size;
    } frames[] = {
        {4, 3, 5, 13},  // the last row ends one pixel past the buffer
        {4, 3, 3, 15},  // rows shorter than the width
        {0, 3, 5, 15},
        {4, 0, 5, 15},
        {-4, 3, 5, 15},
    };
    for (const auto& f : frames) {
        EXPECT_FALSE(composeLayer(FramePixels{std::span(frame).first(f.size), f.width, f.height, f.stride}, 0, 0,
                                  LayerPixels{layer, 2, 2, 2}, kStatusStripLook))
            << f.width << "x" << f.height << " in rows of " << f.stride;
    }
    EXPECT_FALSE(composeLayer(FramePixels{frame, 4, 3, 5}, 0, 0, LayerPixels{layer, 2, 3, 2}, kStatusStripLook));
    EXPECT_FALSE(composeLayer(FramePixels{frame, 4, 3, 5}, 0, 0, LayerPixels{layer, 3, 1, 2}, kStatusStripLook));
    // The last row may end where the buffer ends, short of a whole stride.
    EXPECT_TRUE(composeLayer(FramePixels{std::span(frame).first(14), 4, 3, 5}, 0, 0, LayerPixels{layer, 2, 2, 2},
                             kFpsOverlayLook));
    EXPECT_EQ(frame, numberedFrame());
}

}  // namespace
}  // namespace qira::shell
