// How the settings dialogs fit a binding button into its room, reflow a
// column of texts and share a row between a label and its value; each
// comparison at its edge.

#include "tools/DialogFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qira::tools {
namespace {

// Every code unit 6 pixels wide.
class SixPixels final : public TextWidths {
public:
    int width(std::u16string_view text) override { return 6 * static_cast<int>(text.size()); }
};

std::string narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) out += c == u'\u2026' ? std::string("...") : std::string(1, static_cast<char>(c));
    return out;
}

bool holds(const PictureRect& outer, const PictureRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(DialogFit, ABindingButtonGrowsInItsRoomThenWrapsThenShortensTheKeyName) {
    // Frame 10 x 6, lines of 14: one line needs 20, two lines 34. " /" is
    // 12 wide, " / " 18, the ellipsis 6.
    const ButtonFrame frame{10, 6, 14};
    const PictureRect base{100, 100, 40, 19};  // centre (120, 109)
    const PictureRect wide{40, 90, 160, 40};    // 150 for the text, two lines high
    const PictureRect low{40, 95, 160, 30};     // one line high
    const PictureRect narrow70{85, 80, 70, 60};
    const struct {
        const char16_t* key;
        const char16_t* controller;
        PictureRect room;
        const char* text;
        bool twoLines;
        PictureRect rect;
    } cases[] = {
        // Fits the base: the base's width, one line's height about its centre.
        {u"Q", u"L", wide, "Q / L", false, {100, 99, 40, 20}},
        // Wider than the base: grows about the centre.
        {u"Return", u"Start", wide, "Return / Start", false, {73, 99, 94, 20}},
        // Would leave the room on the left, or on the right: held at its edge.
        {u"Return", u"Start", {95, 90, 120, 40}, "Return / Start", false, {95, 99, 94, 20}},
        {u"Return", u"Start", {30, 90, 136, 40}, "Return / Start", false, {72, 99, 94, 20}},
        // The text (84) exactly as wide as the room leaves it: one line.
        {u"Return", u"Start", {73, 90, 94, 40}, "Return / Start", false, {73, 99, 94, 20}},
        // One pixel less: "Return /" over "Start".
        {u"Return", u"Start", {73, 90, 93, 40}, "Return / Start", true, {91, 92, 58, 34}},
        {u"Return", u"Start", narrow70, "Return / Start", true, {91, 92, 58, 34}},
        // A room exactly two lines high takes two lines; one less, one line
        // with the key name shortened.
        {u"Return", u"Start", {85, 92, 70, 34}, "Return / Start", true, {91, 92, 58, 34}},
        {u"Return", u"Start", {85, 92, 70, 33}, "R... / Start", false, {85, 99, 70, 20}},
        // "Return /" exactly as wide as the room leaves it (48): nothing
        // shortened.
        {u"Return", u"Select", {85, 80, 58, 60}, "Return / Select", true, {85, 92, 58, 34}},
        // Too wide for one line and too low for two: the key name gives way.
        {u"Hiragana_Katakana", u"Select", low, "Hiragana_Kataka... / Select", false, {40, 99, 160, 20}},
        {u"Hiragana_Katakana", u"Select", {40, 95, 100, 30}, "Hirag... / Select", false, {40, 99, 100, 20}},
        // Too wide even on two lines: the key name shortened on the first.
        {u"Hiragana_Katakana", u"Select", narrow70, "Hiragan... / Select", true, {85, 92, 70, 34}},
        // The controller part (36) wider than its line less " /" (40 - 12)
        // but no wider than the line (40), or exactly as wide: kept whole.
        {u"Hiragana_Katakana", u"Select", {90, 80, 50, 60}, "Hir... / Select", true, {94, 92, 46, 34}},
        {u"Hiragana_Katakana", u"Select", {92, 80, 46, 60}, "Hir... / Select", true, {92, 92, 46, 34}},
        // One pixel narrower: the controller part shortened too.
        {u"Hiragana_Katakana", u"Select", {92, 80, 45, 60}, "Hi... / Sele...", true, {97, 92, 40, 34}},
        // A room that leaves the key name nothing: the controller part too.
        {u"Hiragana_Katakana", u"Select", {90, 95, 60, 30}, "... / Sel...", false, {91, 99, 58, 20}},
        // The controller part exactly as wide as one line leaves it beside
        // " / " and an ellipsis (60 - 18 - 6 = 36): kept; one pixel less,
        // shortened.
        {u"Hiragana_Katakana", u"Select", {85, 95, 70, 30}, "... / Select", false, {85, 99, 70, 20}},
        {u"Hiragana_Katakana", u"Select", {85, 95, 69, 30}, "... / Sele...", false, {88, 99, 64, 20}},
        // Never a space before the ellipsis.
        {u"Scroll Lock", u"Up", {40, 95, 88, 30}, "Scroll... / Up", false, {46, 99, 82, 20}},
        // A room of no size holds a button of no size.
        {u"Q", u"L", {120, 109, 0, 0}, "... / ...", false, {120, 109, 0, 0}},
        {u"Q", u"L", {120, 109, -5, -5}, "... / ...", false, {120, 109, 0, 0}},
    };
    SixPixels widths;
    for (const auto& c : cases) {
        const FittedButton fitted = fitBindingButton(c.key, c.controller, base, c.room, frame, widths);
        const std::string what = std::string(c.text) + " in a room " + std::to_string(c.room.width) + " x " +
                                 std::to_string(c.room.height);
        EXPECT_EQ(narrow(fitted.text), c.text) << what;
        EXPECT_EQ(fitted.twoLines, c.twoLines) << what;
        EXPECT_EQ(fitted.rect, c.rect) << what;
        if (c.room.width >= 0) {
            EXPECT_TRUE(holds(c.room, fitted.rect)) << what;
        }
    }
}

TEST(DialogFit, TheDialogsButtonsTakeTheirFrameAtTheirDotsPerInchAndWrapOnlyOnTwoLines) {
    EXPECT_EQ(bindingButtonFrame(96, 14).horizontal, 10);
    EXPECT_EQ(bindingButtonFrame(96, 14).vertical, 6);
    EXPECT_EQ(bindingButtonFrame(96, 14).lineHeight, 14);
    EXPECT_EQ(bindingButtonFrame(120, 17).horizontal, 13);  // 12.5 rounds up
    EXPECT_EQ(bindingButtonFrame(120, 17).vertical, 8);     // 7.5 rounds up
    EXPECT_EQ(bindingButtonFrame(144, 20).horizontal, 15);
    EXPECT_EQ(bindingButtonFrame(144, 20).vertical, 9);

    SixPixels widths;
    const PictureRect base{100, 100, 40, 19};
    const std::uint32_t pushButton = 0x50010000;  // shown, a tab stop
    const struct {
        PictureRect room;
        int dpi;
        std::uint32_t style;
        std::uint32_t wanted;
        PictureRect rect;
    } cases[] = {
        // "Return / Start" (84) on one line: 94 x 20 at 96, 97 x 22 at 120.
        {{40, 80, 160, 60}, 96, pushButton, pushButton, {73, 99, 94, 20}},
        {{40, 80, 160, 60}, 96, pushButton | kMultilineButtonStyle, pushButton, {73, 99, 94, 20}},
        {{40, 80, 160, 60}, 120, pushButton | kMultilineButtonStyle, pushButton, {72, 98, 97, 22}},
        // On two lines: 58 x 34 at 96, 61 x 36 at 120.
        {{85, 80, 70, 60}, 96, pushButton, pushButton | kMultilineButtonStyle, {91, 92, 58, 34}},
        {{85, 80, 70, 60}, 96, pushButton | kMultilineButtonStyle, pushButton | kMultilineButtonStyle,
         {91, 92, 58, 34}},
        {{85, 80, 70, 60}, 120, pushButton, pushButton | kMultilineButtonStyle, {90, 91, 61, 36}},
    };
    for (const auto& c : cases) {
        const BindingButtonLayout layout =
            layoutBindingButton(u"Return", u"Start", base, c.room, c.dpi, 14, c.style, widths);
        EXPECT_EQ(layout.style, c.wanted) << c.room.width << " at " << c.dpi;
        EXPECT_EQ(layout.rect, c.rect) << c.room.width << " at " << c.dpi;
    }
}

TEST(DialogFit, AShortenedTextEndsInAnEllipsisAndFitsAndNeverSplitsASurrogatePair) {
    SixPixels widths;
    const struct {
        std::u16string_view text;
        int width;
        std::u16string_view shortened;
    } cases[] = {
        {u"Scroll", 36, u"Scroll"},       // exactly as wide: unchanged
        {u"Scroll", 35, u"Scro\u2026"},
        {u"Scroll", 30, u"Scro\u2026"},   // "Scro" and the ellipsis exactly as wide
        {u"Scroll", 29, u"Scr\u2026"},
        {u"Scroll", 6, u"\u2026"},
        {u"Scroll", 5, u"\u2026"},        // nothing fits: the ellipsis all the same
        {u"Scroll Lock", 42, u"Scroll\u2026"},  // not "Scroll \u2026"
        // A cut after the first half of a pair (U+10000 is D800 DC00,
        // U+10FFFF DBFF DFFF, U+1F600 D83D DE00) moves before the pair.
        {u"a\U00010000b", 23, u"a\u2026"},
        {u"a\U0010FFFFb", 23, u"a\u2026"},
        {u"a\U0001F600b", 18, u"a\u2026"},
        // A cut right after a whole pair keeps it; so does one after the
        // last code unit below the surrogates.
        {u"a\U0001F600bc", 24, u"a\U0001F600\u2026"},
        {u"a\U0010FFFFbc", 24, u"a\U0010FFFF\u2026"},
        {u"a\uD7FFbc", 18, u"a\uD7FF\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortenToWidth(c.text, c.width, widths), c.shortened) << narrow(c.shortened) << " " << c.width;
    }
}

TEST(DialogFit, AColumnOfTextsGrowsDownwardsAndKeepsItsGaps) {
    // The input dialog's column: title, instructions, label and name side
    // by side, hint, picture, Save beside Cancel.
    std::vector<ColumnControl> column{
        {{25, 53, 343, 25}, 25},   // 0 title
        {{25, 77, 343, 53}, 53},   // 1 instructions
        {{25, 135, 130, 21}, 21},  // 2 label
        {{158, 133, 210, 25}, 25}, // 3 name
        {{25, 159, 343, 21}, 42},  // 4 hint: a second line
        {{18, 182, 357, 219}, 0},  // 5 picture (needs less: keeps its height)
        {{151, 410, 105, 33}, 33}, // 6 Save
        {{270, 410, 105, 33}, 33}, // 7 Cancel
    };
    EXPECT_EQ(reflowColumn(column), 21);
    EXPECT_EQ(column[3].rect, (PictureRect{158, 133, 210, 25}));
    EXPECT_EQ(column[4].rect, (PictureRect{25, 159, 343, 42}));
    EXPECT_EQ(column[5].rect, (PictureRect{18, 203, 357, 219}));
    EXPECT_EQ(column[6].rect, (PictureRect{151, 431, 105, 33}));
    EXPECT_EQ(column[7].rect, (PictureRect{270, 431, 105, 33}));

    // Side by side: the label's and the name's growth do not add up; what
    // lies below moves by the larger. A hotkey row's button, beside its
    // label, stays; the next row moves.
    std::vector<ColumnControl> rows{
        {{30, 100, 200, 24}, 40},   // 0 label: grows by 16
        {{260, 95, 140, 31}, 31},   // 1 its button
        {{410, 100, 60, 24}, 54},   // 2 beside them: grows by 30
        {{30, 138, 200, 24}, 24},   // 3 next label
        {{260, 133, 140, 31}, 31},  // 4 next button
    };
    EXPECT_EQ(reflowColumn(rows), 30);
    EXPECT_EQ(rows[1].rect, (PictureRect{260, 95, 140, 31}));
    EXPECT_EQ(rows[3].rect, (PictureRect{30, 168, 200, 24}));
    EXPECT_EQ(rows[4].rect, (PictureRect{260, 163, 140, 31}));

    std::vector<ColumnControl> fits{{{0, 0, 10, 10}, 10}, {{0, 20, 10, 10}, 4}};
    EXPECT_EQ(reflowColumn(fits), 0);
    EXPECT_EQ(fits[1].rect, (PictureRect{0, 20, 10, 10}));
    EXPECT_EQ(reflowColumn(std::span<ColumnControl>{}), 0);
}

TEST(DialogFit, ControlsThatTouchPushEachOtherAndControlsThatOverlapByAPixelDoNot) {
    const struct {
        const char* what;
        std::vector<ColumnControl> column;
        int growth;
        std::vector<int> tops;
    } cases[] = {
        // The second begins where the first ends: it moves down by 6.
        {"touching", {{{0, 10, 50, 20}, 26}, {{0, 30, 50, 20}, 20}}, 6, {10, 36}},
        // Listed bottom first: the same.
        {"touching, listed upwards", {{{0, 30, 50, 20}, 20}, {{0, 10, 50, 20}, 26}}, 6, {36, 10}},
        // One pixel of the first's rows is the second's: side by side.
        {"overlapping", {{{0, 10, 50, 21}, 27}, {{0, 30, 50, 20}, 20}}, 0, {10, 30}},
        // A control of no height at the top of another pushes it; listed
        // either way round.
        {"no height first", {{{0, 30, 50, 0}, 12}, {{0, 30, 50, 20}, 20}}, 12, {30, 42}},
        {"no height second", {{{0, 30, 50, 20}, 20}, {{0, 30, 50, 0}, 12}}, 12, {42, 30}},
        // A column above the dialog's origin grows as any other.
        {"above the origin", {{{0, -60, 50, 20}, 30}, {{0, -40, 50, 20}, 20}}, 10, {-60, -30}},
        // A control that grows beside a lower one, less than the gap below
        // it: the column's bottom stays.
        {"growth within", {{{0, 10, 50, 20}, 30}, {{60, 10, 50, 80}, 80}}, 0, {10, 10}},
    };
    for (const auto& c : cases) {
        std::vector<ColumnControl> column = c.column;
        EXPECT_EQ(reflowColumn(column), c.growth) << c.what;
        for (std::size_t i = 0; i < column.size(); ++i) EXPECT_EQ(column[i].rect.y, c.tops[i]) << c.what << " " << i;
    }
}

TEST(DialogFit, OnlyShownTextsThatWrapReflowAndTheDialogGrowsToKeepItsButtonsInside) {
    const std::uint32_t shown = 0x10000000;
    const struct {
        std::u16string_view className;
        std::uint32_t style;
        bool reflows;
    } kinds[] = {
        {u"Static", shown | 0x0, true},      // left
        {u"Static", shown | 0x1, true},      // centred
        {u"Static", shown | 0x2, true},      // right
        {u"STATIC", shown | 0x80, true},     // any case; no prefix
        {u"Static", 0x0, false},             // hidden
        {u"Static", shown | 0x3, false},     // an icon
        {u"Static", shown | 0xC, false},     // one line, no word wrap
        {u"Static", shown | 0xD, false},     // owner-drawn: the picture
        {u"Button", shown | 0x0, false},
        {u"Statics", shown | 0x0, false},
        {u"Stati", shown | 0x0, false},
    };
    for (const auto& kind : kinds) {
        EXPECT_EQ(reflowsText(kind.className, kind.style), kind.reflows)
            << narrow(kind.className) << " " << std::hex << kind.style;
    }

    // The input dialog in a language whose hint needs a second line: the
    // hint grows by 21, the picture and Save move down, and the dialog grows
    // by as much. A button's text is never measured for the reflow, nor a
    // text that needs less than it has.
    const std::vector<DialogChild> children{
        {{25, 53, 343, 25}, 25, true, 14},     // title
        {{25, 159, 343, 21}, 21, true, 42},    // hint
        {{18, 182, 357, 219}, 219, false, 0},  // picture
        {{151, 410, 105, 33}, 31, false, 99},  // Save
    };
    const DialogReflow reflow = reflowDialog(children, 480);
    ASSERT_EQ(reflow.rects.size(), 4U);
    EXPECT_EQ(reflow.rects[0], (PictureRect{25, 53, 343, 25}));
    EXPECT_EQ(reflow.rects[1], (PictureRect{25, 159, 343, 42}));
    EXPECT_EQ(reflow.rects[2], (PictureRect{18, 203, 357, 219}));
    EXPECT_EQ(reflow.rects[3], (PictureRect{151, 431, 105, 33}));
    EXPECT_EQ(reflow.frameHeight, 501);

    // A text whose control has a border: its client area is smaller than
    // the control, and it grows by what its text needs beyond the client.
    const std::vector<DialogChild> framed{{{10, 10, 100, 24}, 20, true, 28}, {{10, 40, 100, 20}, 20, false, 0}};
    const DialogReflow grown = reflowDialog(framed, 100);
    EXPECT_EQ(grown.rects[0], (PictureRect{10, 10, 100, 32}));
    EXPECT_EQ(grown.rects[1], (PictureRect{10, 48, 100, 20}));
    EXPECT_EQ(grown.frameHeight, 108);
}

TEST(DialogFit, ALabelTakesTheWidthItsTextNeedsFromTheValueBesideIt) {
    const PictureRect label{25, 135, 130, 21};
    const PictureRect value{158, 133, 210, 25};  // keeps at least 105
    const struct {
        int needed;
        PictureRect label;
        PictureRect value;
    } cases[] = {
        {120, label, value},                                // fits: unchanged
        {130, label, value},                                // exactly as wide: unchanged
        {132, {25, 135, 132, 21}, {160, 133, 208, 25}},     // gap and right edge kept
        {235, {25, 135, 235, 21}, {263, 133, 105, 25}},     // the value down to half its width
        {236, {25, 135, 235, 21}, {263, 133, 105, 25}},     // and no further
        {300, {25, 135, 235, 21}, {263, 133, 105, 25}},
    };
    for (const auto& c : cases) {
        PictureRect l = label;
        PictureRect v = value;
        shareRow(l, v, c.needed);
        EXPECT_EQ(l, c.label) << c.needed;
        EXPECT_EQ(v, c.value) << c.needed;
    }
}

}  // namespace
}  // namespace qira::tools
