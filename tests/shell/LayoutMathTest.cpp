// The window layout's arithmetic: strip, picture, FPS overlay, GDI
// destination, seven-segment digits and the fullscreen menu overlay.

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <map>
#include <set>

#include "shell/LayoutMath.h"

namespace qira::shell {
namespace {

const output::CaptureAperture kFull{0, 0, 320, 240};

TEST(LayoutMath, StatusStripCoversTheBottom30RowsOrLess) {
    EXPECT_EQ(statusStripRect(640, 480), (Rect{0, 450, 640, 480}));
    EXPECT_EQ(statusStripRect(640, 31), (Rect{0, 1, 640, 31}));
    EXPECT_EQ(statusStripRect(640, 30), (Rect{0, 0, 640, 30}));
    EXPECT_EQ(statusStripRect(640, 0), (Rect{0, 0, 640, 0}));
    EXPECT_EQ(statusStripRect(640, -5), (Rect{0, 0, 640, 0}));
}

TEST(LayoutMath, FpsOverlaySitsInThePicturesCornerAndGrowsWithIt) {
    struct Case {
        std::int32_t w, h;
        bool fourThree;
        output::CaptureAperture aperture;
        Rect expected;
    };
    const Case cases[] = {
        {320, 240, true, kFull, {280, 4, 316, 18}},       // 36 x 14, margin 4
        {640, 480, true, kFull, {560, 8, 632, 36}},       // 72 x 28, margin 8
        {200, 150, true, kFull, {160, 4, 196, 18}},       // never smaller than at 1x
        {1000, 600, true, kFull, {800, 10, 890, 45}},     // pillarboxed 800x600 picture at x 100
        {640, 480, false, {32, 0, 288, 240}, {513, 6, 570, 28}},  // 512x480 picture at x 64
        {0, 0, true, kFull, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fpsOverlayRect(c.w, c.h, c.fourThree, c.aperture), c.expected) << c.w << "x" << c.h;
    }
}

TEST(LayoutMath, GdiDestinationKeepsTheAspect) {
    EXPECT_EQ(gdiDestination(640, 480, true, kFull), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(gdiDestination(1000, 600, true, kFull), (Rect{100, 0, 900, 600}));
    EXPECT_EQ(gdiDestination(800, 700, true, kFull), (Rect{0, 50, 800, 650}));
    // Without 4:3 the aperture's own shape: 256x240 in 640x480.
    EXPECT_EQ(gdiDestination(640, 480, false, {32, 0, 288, 240}), (Rect{64, 0, 576, 480}));
    EXPECT_EQ(gdiDestination(0, 0, true, kFull), (Rect{0, 0, 1, 0}));
    EXPECT_EQ(gdiDestination(640, 480, false, {10, 0, 10, 240}), (Rect{}));
}

TEST(LayoutMath, AMessageAddedToOneOnShowReadsAsASecondMessage) {
    const struct {
        const char16_t* shown;
        const char16_t* added;
        const char16_t* line;  // as the strip shows it
    } cases[] = {
        {u"Verified cold boot: a.bin | .cht could not be loaded; using an empty cheat list",
         u"ROM running | native 320x240 video",
         u"Verified cold boot: a.bin | .cht could not be loaded; using an empty cheat list | ROM running | native "
         u"320x240 video"},
        {u"Game restarted.\r\n", u"ROM running", u"Game restarted. | ROM running"},
        // Line breaks inside a message still read as spaces.
        {u"Recording saved:\nZ:\\a.avi", u"ROM running", u"Recording saved: Z:\\a.avi | ROM running"},
        {u"", u"ROM running", u"ROM running"},
        {u"Game restarted.", u"", u"Game restarted."},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(flattenStatusText(joinStatusMessages(cases[i].shown, cases[i].added)), cases[i].line) << "case " << i;
    }
}

TEST(LayoutMath, TheFirstFramesNoteJoinsAMessageOnlyWhileThatOneIsOnShow) {
    // The strip's clock: never shown, shown at 1,000 ms, shown and hidden
    // again by the timer tick 3 s later, shown again after that.
    StatusStripClock never;
    StatusStripClock onShow;
    onShow.shown(1'000);
    StatusStripClock hidden = onShow;
    ASSERT_TRUE(hidden.tick(4'000));
    StatusStripClock shownAgain = hidden;
    shownAgain.shown(9'000);
    const struct {
        const StatusStripClock& clock;
        const char16_t* shown;
        const char16_t* expected;
    } cases[] = {
        {never, u"Ready. Place your BIOS files in bios\\, then choose File / Load ROM.", u"ROM running"},
        {onShow, u"Game restarted.", u"Game restarted. | ROM running"},
        {hidden, u"Game restarted.", u"ROM running"},
        {shownAgain, u"Save-state slot: 2", u"Save-state slot: 2 | ROM running"},
        {onShow, u"", u"ROM running"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(addStatusMessage(cases[i].clock, cases[i].shown, u"ROM running"), cases[i].expected) << "case " << i;
    }
}

TEST(LayoutMath, StatusTextIsShownOnOneLineFor3Seconds) {
    EXPECT_EQ(flattenStatusText(u"a\r\nb\nc"), u"a  b c");
    EXPECT_EQ(flattenStatusText(u""), u"");
    StatusStripClock clock;
    EXPECT_FALSE(clock.tick(50));  // nothing shown: nothing to hide
    clock.shown(1'000);
    EXPECT_FALSE(clock.tick(3'999));
    clock.shown(2'000);  // a newer message restarts the 3 seconds
    EXPECT_FALSE(clock.tick(4'999));
    EXPECT_TRUE(clock.tick(5'000));
    EXPECT_FALSE(clock.tick(6'000));  // hidden once
}

TEST(LayoutMath, SevenSegmentDigits) {
    // "59.9" is 24 units wide: in 36x14 the cell is one pixel, the text
    // starts at 36 - 25 = 11 and the glyphs' tops are 2 pixels down.
    const auto rects = sevenSegmentRects(u"59.9", 36, 14);
    // 5: a c d f g (5 bars), 9: a b c d f g (6), the dot, 9 again.
    ASSERT_EQ(rects.size(), 5u + 6u + 1u + 6u);
    EXPECT_EQ(rects[0], (Rect{12, 2, 16, 3}));   // the 5's top bar
    EXPECT_EQ(rects[11], (Rect{25, 10, 27, 12}));  // the dot
    std::int32_t right = 0;
    for (const Rect& r : rects) right = std::max(right, r.right);
    EXPECT_EQ(right, 34);

    const auto dashes = sevenSegmentRects(u"--.-", 36, 14);
    ASSERT_EQ(dashes.size(), 4u);  // three middle bars and a dot
    EXPECT_EQ(dashes[0].height(), 1);
    EXPECT_EQ(dashes[2].width(), 2);
    // Letters leave blank cells; the cell grows with the window.
    EXPECT_TRUE(sevenSegmentRects(u"ab", 36, 14).empty());
    const auto big = sevenSegmentRects(u"8", 72, 28);
    EXPECT_EQ(big.size(), 7u);
    EXPECT_EQ(big[0].height(), 2);
}

// Each digit's segments, decoded from its glyph bits (a = 1 ... g = 64):
// 0x3F abcdef, 0x06 bc, 0x5B abdeg, 0x4F abcdg, 0x66 bcfg, 0x6D acdfg,
// 0x7D acdefg, 0x07 abc, 0x7F abcdefg, 0x6F abcdfg. One digit in 16 x 22
// has 2-pixel cells (min(14 / 7, 20 / 10)), starts at 16 - 8 x 2 = 0 and
// 1 pixel down.
TEST(LayoutMath, EachDigitLightsItsOwnSegments) {
    const std::map<char, Rect> segments = {
        {'a', {1, 0, 5, 1}}, {'b', {5, 1, 6, 4}}, {'c', {5, 6, 6, 9}}, {'d', {1, 9, 5, 10}},
        {'e', {0, 6, 1, 9}}, {'f', {0, 1, 1, 4}}, {'g', {1, 4, 5, 5}},
    };
    const char* const lit[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    const auto key = [](const Rect& r) { return std::array<std::int32_t, 4>{r.left, r.top, r.right, r.bottom}; };
    for (int digit = 0; digit < 10; ++digit) {
        std::set<std::array<std::int32_t, 4>> expected;
        for (const char* s = lit[digit]; *s != 0; ++s) {
            const Rect& cells = segments.at(*s);
            expected.insert({2 * cells.left, 1 + 2 * cells.top, 2 * cells.right, 1 + 2 * cells.bottom});
        }
        std::set<std::array<std::int32_t, 4>> drawn;
        const std::u16string text(1, static_cast<char16_t>(u'0' + digit));
        for (const Rect& r : sevenSegmentRects(text, 16, 22)) drawn.insert(key(r));
        EXPECT_EQ(drawn, expected) << digit;
    }
}

TEST(LayoutMath, MenuOverlayItemsHitTestAndVisibility) {
    const auto items = layoutMenuOverlay({30, 0, 50}, 0, 0, 20);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].right, 54);
    EXPECT_EQ(items[1].left, 54);
    EXPECT_EQ(items[1].right, 102);  // an empty string counts as 24
    EXPECT_EQ(hitMenuOverlay(items, 60, 5), 1);
    EXPECT_EQ(hitMenuOverlay(items, 300, 5), -1);  // right of the last item
    EXPECT_EQ(layoutMenuOverlay(std::vector<std::int32_t>(20, 10), 0, 0, 20).size(), 16u);

    OverlayFacts f;
    f.fullscreen = true;
    f.window = {0, 0, 1280, 1024};
    f.menuHeight = 19;
    f.cursorX = 100;
    f.cursorY = 3;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::Show);
    f.cursorY = 4;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::None);
    f.visible = true;
    f.cursorY = 31;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::None);
    f.cursorY = 32;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::Hide);
    f.inMenuLoop = true;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::None);
    f.inMenuLoop = false;
    f.cursorX = 1280;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::None);
    f.cursorX = 100;
    f.fullscreen = false;
    EXPECT_EQ(decideMenuOverlay(f), OverlayChange::None);
}

}  // namespace
}  // namespace qira::shell
