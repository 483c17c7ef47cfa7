// Golden frames of the golden-frame cartridge (every layer, sprites loaded
// by sprite DMA, rotation/zoom, the window span and a scroll change from a
// line request in mid-frame), composed line by line as the beam runs. A
// changed picture fails with the path of a PPM file to look at.
#include "WholeMachine.h"

namespace qira::test {
namespace {

// The cartridge sets the chip up during the first frames: frame 3 is the
// first with the layers on (from line 64, where the set-up ends), frame 4
// the first of the steady picture that every later frame repeats.
struct GoldenFrame {
    int frame;
    std::uint64_t hash;
};
constexpr GoldenFrame kGolden[] = {
    {3, 0x29288d50aef405bcull},
    {4, 0x9f2518bd4e46da6full},
};
constexpr int kFrames = 6;

// The cartridge booted and run to its first steady frame (frame 4); null
// when a frame did not complete.
std::unique_ptr<session::MachineSession> atSteadyFrame() {
    auto machine = bootedSession("boot_bios", "video_golden_cart");
    for (int frame = 1; machine && frame <= 4; ++frame) {
        runCompletedFrame(*machine);
        if (::testing::Test::HasFatalFailure()) return nullptr;
    }
    return machine;
}

TEST(GoldenFrames, ComposedFramesKeepTheirHashes) {
    auto machine = bootedSession("boot_bios", "video_golden_cart");
    ASSERT_NE(machine, nullptr);
    std::uint64_t steady = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        runCompletedFrame(*machine);
        if (HasFatalFailure()) return;
        if (frame < 3) continue;  // set-up, nothing shown yet
        const Picture picture = composedPicture(*machine);
        ASSERT_FALSE(picture.empty()) << "frame " << frame << " was not composed";
        const std::uint64_t hash = pictureHash(picture);
        for (const GoldenFrame& golden : kGolden) {
            if (golden.frame == frame) {
                EXPECT_EQ(hash, golden.hash) << "frame " << frame << " changed (hash 0x" << std::hex << hash
                                             << "); look at " << keepPicture("golden_frame_" + std::to_string(frame), picture);
            }
        }
        if (frame == 4) steady = hash;
        if (frame > 4) {
            EXPECT_EQ(hash, steady) << "frame " << frame << " differs from frame 4; look at "
                                    << keepPicture("golden_frame_" + std::to_string(frame), picture);
        }
    }
}

// A region of the steady frame worked out by hand from the cartridge and
// the chip's rules, not from a hash the code produced. The display window of
// timing set A is columns 0-255 of lines 8-231; outside it the picture is
// opaque black. The window colour span draws colour 0x21 over columns
// 200-259 at level 3, in front of every layer (levels 4-7); no sprite lies
// right of column 207. Palette entry 0x21 is 0x21 x 0x0123 = 0x2583: red 3,
// green 12, blue 9, each 5-bit v widened to (v << 3) | (v >> 2): 0x18,
// 0x63, 0x4A, so columns 208-255 of lines 8-231 are 0xFF18634A.
TEST(GoldenFrames, ARegionWorkedOutByHand) {
    auto machine = atSteadyFrame();
    ASSERT_NE(machine, nullptr);
    const Picture picture = composedPicture(*machine);
    ASSERT_FALSE(picture.empty());
    int wrongSpan = 0;
    int wrongBlack = 0;
    for (int y = 0; y < hardware::kFrameHeight; ++y) {
        for (int x = 0; x < hardware::kFrameWidth; ++x) {
            const std::uint32_t pixel = picture[static_cast<std::size_t>(y) * hardware::kFrameWidth + x];
            const bool outside = x >= 256 || y < 8 || y >= 232;
            if (outside && pixel != 0xFF000000u) ++wrongBlack;
            if (!outside && x >= 208 && pixel != 0xFF18634Au) ++wrongSpan;
        }
    }
    EXPECT_EQ(wrongSpan, 0) << "look at " << keepPicture("golden_region", picture);
    EXPECT_EQ(wrongBlack, 0) << "look at " << keepPicture("golden_region", picture);
}

// The steady frame against whole renders of the chip's state: lines 8-120
// as drawn with layer 0 unscrolled, lines 121-231 with layer 0 scrolled by
// 48 from the line request's handler (which writes during line 120).
TEST(GoldenFrames, TheLineRequestSplitsTheFrameAtLine121) {
    auto machine = atSteadyFrame();
    ASSERT_NE(machine, nullptr);
    const Picture composed = composedPicture(*machine);
    ASSERT_FALSE(composed.empty());
    // The next frame has just started: layer 0 is back at scroll 0.
    hardware::PresentationDescriptor descriptor = session::buildPresentationDescriptor(*machine);
    ASSERT_EQ(descriptor.layer[0].scrollX, 0);
    std::vector<std::uint32_t> top(hardware::kFramePixels);
    std::vector<std::uint32_t> bottom(hardware::kFramePixels);
    std::vector<std::uint8_t> side(hardware::kSideBufferBytes);
    ASSERT_EQ(hardware::renderCode(hardware::renderUm6618Frame(descriptor, top.data(), top.size(), side.data())), 0);
    descriptor.layer[0].scrollX = 48;
    ASSERT_EQ(hardware::renderCode(hardware::renderUm6618Frame(descriptor, bottom.data(), bottom.size(), side.data())),
              0);
    int wrongTop = 0;
    int wrongBottom = 0;
    for (int y = 0; y < hardware::kFrameHeight; ++y) {
        for (int x = 0; x < hardware::kFrameWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * hardware::kFrameWidth + x;
            if (y <= 120 && composed[at] != top[at]) ++wrongTop;
            if (y >= 121 && composed[at] != bottom[at]) ++wrongBottom;
        }
    }
    EXPECT_EQ(wrongTop, 0) << "look at " << keepPicture("golden_split_composed", composed) << " and "
                           << keepPicture("golden_split_unscrolled", top);
    EXPECT_EQ(wrongBottom, 0) << "look at " << keepPicture("golden_split_composed", composed) << " and "
                              << keepPicture("golden_split_scrolled", bottom);
    // The two renders really differ below line 120, or the check proves nothing.
    EXPECT_NE(std::vector<std::uint32_t>(top.begin() + 121 * 320, top.end()),
              std::vector<std::uint32_t>(bottom.begin() + 121 * 320, bottom.end()));
}

}  // namespace
}  // namespace qira::test
