/*
 * Checks FrameComposer, which builds a frame in batches of lines between beginFrame and endFrame,
 * against renderUm6618Frame rendering the same descriptor as one whole frame. The tests cover the
 * error codes each entry point returns and the rule that a batch writes only its own rows. They
 * also capture, check and restore VideoOutputSnapshot. Raster drives a Um6618Timing generator
 * under a Um6618Registers file so that a display start opens a frame, register writes compose the
 * lines the beam has passed, and the display end closes the frame.
 */
#include "machine/video/FrameComposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "machine/video/Um6618Registers.h"
#include "machine/video/Um6618Timing.h"
#include "tests/machine/video/RandomScenes.h"
#include "tests/machine/video/VideoScene.h"

namespace qira::hardware {
namespace {

using test::RandomScenes;
using test::VideoScene;

// Renders the whole descriptor into new frame and side buffers; the result is the reference the
// composed rows are compared with.
std::vector<std::uint32_t> fullRender(const PresentationDescriptor& d) {
    std::vector<std::uint32_t> frame(kFramePixels);
    std::vector<std::uint8_t> side(kSideBufferBytes);
    EXPECT_EQ(renderCode(renderUm6618Frame(d, frame.data(), frame.size(), side.data())), 0);
    return frame;
}

// Compares rows first up to but not including end, each row kFrameWidth pixels wide.
bool sameRows(const std::uint32_t* a, const std::uint32_t* b, int first, int end) {
    return std::equal(a + first * kFrameWidth, a + end * kFrameWidth, b + first * kFrameWidth);
}

// Same row range as sameRows, but checked against kOpaqueBlack.
bool allBlack(const std::uint32_t* frame, int first, int end) {
    return std::all_of(frame + first * kFrameWidth, frame + end * kFrameWidth,
                       [](std::uint32_t p) { return p == kOpaqueBlack; });
}

// A scene with one layer of 2-bit tiles whose colours change along x and y.
void stripedLayer(VideoScene& s) {
    s.d.layer[0] = {true, 0x0020, 0, 0, 0x4000, 0, 0, 0, 0};
    for (unsigned t = 1; t < 4; ++t) {
        // Tile t is filled with colour index t, for t = 1 to 3.
        s.fillTile(2, t, t);
    }
    for (int i = 0; i < 64; ++i) {
        // The low bits pick tile i % 3 + 1 and bits 12 and up take i % 5, so the 64 map words
        // repeat only every 15 entries.
        s.word(0x8000 + 2 * i, static_cast<std::uint16_t>((i % 3 + 1) | ((i % 5) << 12)));
    }
}

TEST(FrameComposer, ComposesLinesAndReportsEachFailure) {
    VideoScene s;
    stripedLayer(s);
    s.d.displayWindow = {0, 256, 8, 232};
    FrameComposer c;
    // Before a buffer set is attached, every entry point reports kComposeNoBuffers.
    EXPECT_EQ(c.beginFrame(1, s.d).code, kComposeNoBuffers);
    EXPECT_EQ(c.renderToLine(10, s.d).code, kComposeNoBuffers);
    EXPECT_EQ(c.endFrame(1, s.d).code, kComposeNoBuffers);
    c.buffers = allocateFrameBufferSet();
    ASSERT_TRUE(c.hasBuffers());
    EXPECT_TRUE(allBlack(c.buffers->lastCompletedFrame.data(), 0, 240));

    PresentationDescriptor bad = s.d;
    // x1 = 321 is past the 320-pixel limit, so beginFrame refuses the window.
    bad.displayWindow = {0, 321, 8, 232};
    EXPECT_EQ(c.beginFrame(5, bad).code, kComposeBadRect);
    ASSERT_EQ(c.beginFrame(5, s.d).code, 0);
    // beginFrame sets lineReached to the window's y0.
    EXPECT_EQ(c.lineReached, 8);
    // Rendering to the line already reached composes nothing: first and end are both 8, and
    // linesComposed stays 0.
    ComposeResult r = c.renderToLine(8, s.d);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.firstLine, 8);
    EXPECT_EQ(r.endLine, 8);
    EXPECT_EQ(c.linesComposed, 0);
    // 233 is past the window's y1 of 232.
    EXPECT_EQ(c.renderToLine(233, s.d).code, kComposeBadRect);
    bad.displayWindow = {0, 320, 8, 232};
    // A window different from the one the frame was opened with (x1 320 against 256) is refused
    // mid-frame.
    EXPECT_EQ(c.renderToLine(100, bad).code, kComposeBadRect);

    r = c.renderToLine(100, s.d);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.firstLine, 8);
    EXPECT_EQ(r.endLine, 100);
    // After one batch of 92 lines the value is 1, so it marks that lines were composed rather than
    // counting them.
    EXPECT_EQ(c.linesComposed, 1);
    const std::vector<std::uint32_t> expected = fullRender(s.d);
    // Rows above y0 are never composed and keep their black.
    EXPECT_TRUE(allBlack(c.buffers->composingFrame.data(), 0, 8));
    EXPECT_TRUE(sameRows(c.buffers->composingFrame.data(), expected.data(), 8, 100));

    // endFrame needs both the open frame number and the same window; otherwise it reports
    // kComposeNotOpen.
    EXPECT_EQ(c.endFrame(4, s.d).code, kComposeNotOpen);
    EXPECT_EQ(c.endFrame(5, bad).code, kComposeNotOpen);
    r = c.endFrame(5, s.d);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.firstLine, 100);
    EXPECT_EQ(r.endLine, 232);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c.buffers->lastCompletedFrame.begin()));
    EXPECT_EQ(c.previousRect, (DisplayRect{0, 256, 8, 232}));
    EXPECT_EQ(c.previousFrameNumber, 5u);
    EXPECT_EQ(c.lastFrameComposed, 1);
    EXPECT_EQ(c.frameOpen, 0);
    EXPECT_EQ(c.endFrame(5, s.d).code, kComposeNotOpen);

    // A frame without composed lines leaves the last completed frame alone.
    s.palette[1] = 0x7FFF;
    ASSERT_EQ(c.beginFrame(6, s.d).code, 0);
    r = c.endFrame(6, s.d);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(c.lastFrameComposed, 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c.buffers->lastCompletedFrame.begin()));

    // A failed render leaves the frame open with renderOk cleared.
    ASSERT_EQ(c.beginFrame(7, s.d).code, 0);
    PresentationDescriptor broken = s.d;
    // A video RAM size of 1 makes the renderer fail with kRenderVideoRamSize, which the composer
    // passes on as kComposeRenderFailed.
    broken.videoRamSize = 1;
    r = c.renderToLine(50, broken);
    EXPECT_EQ(r.code, kComposeRenderFailed);
    EXPECT_EQ(renderCode(r.rendererResult), kRenderVideoRamSize);
    EXPECT_EQ(c.renderOk, 0);
    EXPECT_EQ(c.frameOpen, 1);
    // With renderOk cleared, endFrame refuses to close this frame.
    EXPECT_EQ(c.endFrame(7, s.d).code, kComposeNotOpen);

    delete[] c.buffers->sideBuffer;
    c.buffers->sideBuffer = nullptr;
    // beginFrame checks the side buffer as well as the set itself.
    EXPECT_EQ(c.beginFrame(8, s.d).code, kComposeNoBuffers);
    freeFrameBufferSet(c.buffers);
    EXPECT_EQ(c.buffers, nullptr);
}

// Whatever batches the lines come in, and whatever changes between batches,
// every composed row is the row of a whole render of the state in force; and
// each batch renders only its own rows (the rest of the render target and of
// the side buffer stays as it was).
TEST(FrameComposer, BatchesOfLinesEqualWholeRendersAndRenderOnlyTheirRows) {
    // A fixed seed of 3 makes every round repeat the same way.
    RandomScenes scenes(3);
    FrameComposer c;
    c.buffers = allocateFrameBufferSet();
    for (int round = 0; round < 24; ++round) {
        VideoScene s;
        scenes.fillVideoRam(s);
        scenes.randomise(s.d);
        s.d.displayWindow = scenes.window();
        const int y0 = s.d.displayWindow[kWindowY0];
        const int y1 = s.d.displayWindow[kWindowY1];
        ASSERT_EQ(c.beginFrame(static_cast<std::uint64_t>(round), s.d).code, 0);
        // Rows outside the window stay kOpaqueBlack in the expected frame.
        std::vector<std::uint32_t> expected(kFramePixels, kOpaqueBlack);
        int line = y0;
        while (line < y1) {
            // Each batch is 1 plus scenes.below(...) lines, capped at y1; even rounds use below(4)
            // and odd rounds below(60).
            const int next = std::min(y1, line + 1 + scenes.below(round % 2 == 0 ? 4 : 60));
            if (scenes.below(3) == 0) {
                scenes.randomise(s.d);
            }
            // The whole render uses the state in force for this batch, and only the batch's rows
            // are copied into expected.
            const std::vector<std::uint32_t> whole = fullRender(s.d);
            std::copy(whole.begin() + line * kFrameWidth, whole.begin() + next * kFrameWidth,
                      expected.begin() + line * kFrameWidth);
            // In the rounds of long batches, what lies outside the batch is
            // marked first and must stay marked.
            const bool watch = round % 2 == 1;
            if (watch) {
                // The render target and the side buffer are filled with marker values so any row
                // written outside the batch shows up.
                c.buffers->renderTarget.fill(0x12345678u);
                std::fill_n(c.buffers->sideBuffer, kSideBufferBytes, std::uint8_t{0xA5});
            }
            ASSERT_EQ(c.renderToLine(static_cast<std::uint16_t>(next), s.d).code, 0);
            for (int y = 0; watch && y < kFrameHeight; ++y) {
                if (y >= line && y < next) continue;
                const std::uint32_t* target = c.buffers->renderTarget.data() + y * kFrameWidth;
                // The layer priority plane starts kLayerPriorityPlane bytes into the side buffer
                // and has one byte per pixel.
                const std::uint8_t* priority = c.buffers->sideBuffer + kLayerPriorityPlane + y * kFrameWidth;
                ASSERT_TRUE(std::all_of(target, target + kFrameWidth, [](std::uint32_t p) { return p == 0x12345678u; }) &&
                            std::all_of(priority, priority + kFrameWidth, [](std::uint8_t b) { return b == 0xA5; }))
                    << "round " << round << ": lines " << line << "-" << next << " rendered row " << y;
            }
            line = next;
        }
        ASSERT_EQ(c.endFrame(static_cast<std::uint64_t>(round), s.d).done, 1);
        for (int y = 0; y < kFrameHeight; ++y) {
            ASSERT_TRUE(sameRows(c.buffers->lastCompletedFrame.data(), expected.data(), y, y + 1))
                << "round " << round << " line " << y;
        }
    }
}

TEST(FrameComposer, SavedStateIsCheckedAndRestored) {
    VideoScene s;
    stripedLayer(s);
    s.d.displayWindow = {0, 320, 8, 232};
    FrameComposer live;
    live.buffers = allocateFrameBufferSet();
    ASSERT_EQ(live.beginFrame(9, s.d).code, 0);
    ASSERT_EQ(live.renderToLine(120, s.d).code, 0);
    auto saved = std::make_unique<VideoOutputSnapshot>();
    ASSERT_TRUE(captureVideoOutputSnapshot(live, *saved));

    FrameComposer copy;
    // Restoring needs a buffer set.
    EXPECT_FALSE(restoreVideoOutputSnapshot(copy, *saved));  // no buffers
    copy.buffers = allocateFrameBufferSet();
    ASSERT_TRUE(restoreVideoOutputSnapshot(copy, *saved));
    EXPECT_EQ(copy.linesComposed, 1);
    EXPECT_EQ(copy.lastFrameComposed, 0);
    ASSERT_EQ(copy.endFrame(9, s.d).done, 1);
    ASSERT_EQ(live.endFrame(9, s.d).done, 1);
    // The copy's buffers started black, so the equal frames show the snapshot carried the rows
    // composed before the capture.
    EXPECT_EQ(copy.buffers->lastCompletedFrame, live.buffers->lastCompletedFrame);

    using Mutation = void (*)(VideoOutputSnapshot&);
    struct Case {
        bool accepted;
        Mutation mutate;
    };
    const Case cases[] = {
        {true, [](VideoOutputSnapshot&) {}},
        {false, [](VideoOutputSnapshot& v) { v.version = 2; }},
        {false, [](VideoOutputSnapshot& v) { v.featureFlags = 256; }},
        {false, [](VideoOutputSnapshot& v) { v.previousFeatureFlags = 0x100; }},
        {false, [](VideoOutputSnapshot& v) { v.frameOpen = 0, v.renderOk = 1, v.lineReached = 0; }},
        {false, [](VideoOutputSnapshot& v) { v.frameOpen = 0, v.renderOk = 0, v.lineReached = 5; }},
        {true, [](VideoOutputSnapshot& v) { v.frameOpen = 0, v.renderOk = 0, v.lineReached = 0; }},
        {true, [](VideoOutputSnapshot& v) { v.displayRect = {0, 320, 8, 232}, v.lineReached = 232; }},
        {false, [](VideoOutputSnapshot& v) { v.displayRect = {0, 320, 8, 232}, v.lineReached = 233; }},
        {false, [](VideoOutputSnapshot& v) { v.displayRect = {0, 320, 8, 232}, v.lineReached = 7; }},
        {false, [](VideoOutputSnapshot& v) { v.displayRect = {0, 321, 8, 232}; }},
        {false, [](VideoOutputSnapshot& v) { v.frameCompleted = 1, v.previousRect = {5, 4, 0, 240}; }},
        {true, [](VideoOutputSnapshot& v) { v.frameCompleted = 0, v.previousRect = {5, 4, 0, 240}; }},
    };
    // saved is taken again after frame 9 ended; the cases below all start from the open frame 10
    // captured next.
    ASSERT_TRUE(captureVideoOutputSnapshot(live, *saved));  // frame closed, completed
    ASSERT_EQ(live.beginFrame(10, s.d).code, 0);
    auto open = std::make_unique<VideoOutputSnapshot>();
    ASSERT_TRUE(captureVideoOutputSnapshot(live, *open));
    int index = 0;
    for (const Case& c : cases) {
        auto v = std::make_unique<VideoOutputSnapshot>(*open);
        c.mutate(*v);
        EXPECT_EQ(checkVideoOutputSnapshot(*v), c.accepted) << index;
        // Accepted restores change copy as the loop goes on, so each refused case is checked
        // against whatever the last accepted one left.
        const std::uint64_t before = copy.frameNumber;
        EXPECT_EQ(restoreVideoOutputSnapshot(copy, *v), c.accepted) << index;
        if (!c.accepted) {
            EXPECT_EQ(copy.frameNumber, before) << index;
        }
        ++index;
    }
    // An open frame at its first line has composed nothing yet.
    ASSERT_TRUE(restoreVideoOutputSnapshot(copy, *open));
    EXPECT_EQ(copy.linesComposed, 0);
}

// A session in miniature: the register file's timing source over a timing
// generator, with the picture composed as the beam advances.
class Raster : public Um6618TimingSource {
public:
    std::unique_ptr<Um6618Registers> chip = std::make_unique<Um6618Registers>();
    Um6618Timing timing;
    VideoOutput out;

    Raster() {
        // Register writes and status reads on the chip now call back into this object, so the
        // register file needs it before any write.
        chip->timingSource = this;
        out.composer.buffers = allocateFrameBufferSet();
        timing.reset();
        out.reset();
    }

    std::uint64_t beamPosition() override {
        if (!timing.isRunning()) {
            // While the timing generator is stopped, the position is the fixed value 12 << 48.
            return 12ull << 48;
        }
        return timing.line | ((timing.tickInLine / 30) << 16) | (std::uint64_t{timing.line >= 240} << 32) |
               ((timing.displayStartCount & 1) << 40);
    }
    std::uint8_t beforeRegisterWrite(std::uint16_t, std::uint16_t) override {
        out.beforeRegisterWrite(*chip, timing);
        return 0;
    }
    std::uint8_t setDisplayMode(std::uint16_t word) override {
        timing.requestedMode = word;
        // The mode is applied at once only when bits 8–9 (mask 0x0300) are unchanged; other
        // changes stay in requestedMode.
        if (((word ^ timing.appliedMode) & 0x0300) == 0) {
            timing.appliedMode = word;
        }
        return 0;
    }
    std::uint8_t postLineRequest(int, std::uint16_t) override { return 0; }
    void onStatusRead() override {}

    // Runs until the beam stands at the start of `line`, as the scheduler
    // does: display starts open frames, the display end closes them.
    void runToLine(std::uint16_t line) {
        int steps = 0;
        // do-while, so a call made while already at the target line runs a whole frame to reach it
        // again; the 1,000-step limit stops a line that is never reached.
        do {
            ASSERT_LT(steps++, 1000) << "line " << line << " not reached";
            // Advancing exactly to the next event lets each event's events bits be handled before
            // time moves on.
            const Um6618AdvanceResult r = timing.advance(timing.nextEvent().ticksToEvent);
            ASSERT_EQ(r.code, 0);
            if ((r.events & kEventDisplayStart) != 0) {
                out.onDisplayStart(*chip, timing);
            }
            if ((r.events & kEventDisplayEnd) != 0) {
                // The display end closes the frame opened at the matching display start,
                // identified by displayStartCount.
                out.endDeferredFrame(timing.displayStartCount, *chip, timing);
            }
        } while (!(timing.line == line && timing.tickInLine == 0));
    }

    void write(std::uint32_t offset, std::uint16_t value) { ASSERT_EQ(writeUm6618Word(*chip, offset, value), 0); }
};

TEST(FrameComposer, FramesAreComposedAsTheRasterAdvances) {
    Raster raster;
    Um6618Registers& chip = *raster.chip;
    for (unsigned t = 1; t < 4; ++t) {
        for (unsigned i = 0; i < 16; ++i) {
            // t * 0x55 repeats the 2-bit value t in all four pixels of a byte: 0x55, 0xAA and
            // 0xFF.
            chip.videoRam[t * 16 + i] = static_cast<std::uint8_t>(t * 0x55);
        }
    }
    for (unsigned i = 0; i < 64; ++i) {
        // Each odd byte of a map word holds tile index i % 3 + 1.
        chip.videoRam[0x8000 + 2 * i + 1] = static_cast<std::uint8_t>(i % 3 + 1);
    }
    for (unsigned i = 0; i < 256; ++i) {
        chip.palette[i] = static_cast<std::uint16_t>(i * 97);
    }
    raster.write(0x100, 0x0020);  // layer 0: wrap
    raster.write(0x108, 0x2000);  // map at word 0x4000
    raster.write(0x08, 0x0280);   // set A, layer 0 on

    raster.runToLine(8);
    raster.runToLine(8);  // 300 lines after reset the first display start opens frame 1
    ASSERT_EQ(raster.out.composer.frameOpen, 1);
    ASSERT_EQ(raster.out.composer.frameNumber, 1u);
    const PresentationDescriptor before = buildPresentationDescriptor(chip, raster.timing);
    const std::vector<std::uint32_t> oldPicture = fullRender(before);
    raster.runToLine(100);
    raster.write(0x104, 3);  // scroll 3 pixels from line 101 on
    EXPECT_EQ(raster.out.composer.lineReached, 101);
    const PresentationDescriptor after = buildPresentationDescriptor(chip, raster.timing);
    const std::vector<std::uint32_t> newPicture = fullRender(after);
    ASSERT_NE(oldPicture, newPicture);
    // Reaching 233 passes the display end at 232, which closes frame 1.
    raster.runToLine(233);

    const std::uint32_t* done = raster.out.composer.buffers->lastCompletedFrame.data();
    EXPECT_EQ(raster.out.composer.frameOpen, 0);
    EXPECT_EQ(raster.out.composer.lastFrameComposed, 1);
    EXPECT_TRUE(allBlack(done, 0, 8));
    EXPECT_TRUE(sameRows(done, oldPicture.data(), 8, 101));
    EXPECT_TRUE(sameRows(done, newPicture.data(), 101, 232));
    EXPECT_TRUE(allBlack(done, 232, 240));
    EXPECT_TRUE(raster.out.latched);
    EXPECT_EQ(raster.out.latchedDescriptor, after);
    EXPECT_FALSE(raster.out.invalid);

    // A frame without register writes ends without touching the picture.
    const std::vector<std::uint32_t> kept(done, done + kFramePixels);
    // The palette is changed directly rather than through a register write, so nothing is composed
    // before the display end and frame 2 publishes nothing.
    chip.palette[1] ^= 0x7FFF;
    raster.runToLine(233);
    EXPECT_EQ(raster.out.composer.previousFrameNumber, 2u);
    EXPECT_EQ(raster.out.composer.lastFrameComposed, 0);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), done));

    // A write while the beam is stopped marks the output invalid.
    raster.runToLine(20);
    // Forcing kTimingPastEvent puts the beam in a stopped state, so this write cannot be placed on
    // the raster.
    raster.timing.state = kTimingPastEvent;
    EXPECT_EQ(writeUm6618Word(chip, 0x104, 0), 0);
    EXPECT_TRUE(raster.out.invalid);
    raster.timing.state = kTimingRunning;
    // reset clears both the invalid and latched flags; timing goes back to running first so later
    // writes are placed normally.
    raster.out.reset();
    EXPECT_FALSE(raster.out.invalid);
    EXPECT_FALSE(raster.out.latched);
}

}  // namespace
}  // namespace qira::hardware
