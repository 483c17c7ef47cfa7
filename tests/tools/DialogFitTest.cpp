// How the settings dialogs fit a binding button into its room and reflow a
// column of texts.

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
    // Frame 10 x 6, lines of 14: one line needs 20, two lines 34.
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
        // Would leave the room on the left: held at its edge.
        {u"Return", u"Start", {95, 90, 120, 40}, "Return / Start", false, {95, 99, 94, 20}},
        // Too wide for one line in 70: "Return /" over "Start".
        {u"Return", u"Start", narrow70, "Return / Start", true, {91, 92, 58, 34}},
        // Too wide for one line and too low for two: the key name gives way.
        {u"Hiragana_Katakana", u"Select", low, "Hiragana_Kataka... / Select", false, {40, 99, 160, 20}},
        {u"Hiragana_Katakana", u"Select", {40, 95, 100, 30}, "Hirag... / Select", false, {40, 99, 100, 20}},
        // Too wide even on two lines: the key name shortened on the first.
        {u"Hiragana_Katakana", u"Select", narrow70, "Hiragan... / Select", true, {85, 92, 70, 34}},
        // A room that leaves the key name nothing: the controller part too.
        {u"Hiragana_Katakana", u"Select", {90, 95, 60, 30}, "... / Sel...", false, {91, 99, 58, 20}},
        // Never a space before the ellipsis.
        {u"Scroll Lock", u"Up", {40, 95, 88, 30}, "Scroll... / Up", false, {46, 99, 82, 20}},
    };
    SixPixels widths;
    for (const auto& c : cases) {
        const FittedButton fitted = fitBindingButton(c.key, c.controller, base, c.room, frame, widths);
        EXPECT_EQ(narrow(fitted.text), c.text) << c.text;
        EXPECT_EQ(fitted.twoLines, c.twoLines) << c.text;
        EXPECT_EQ(fitted.rect, c.rect) << c.text;
        EXPECT_TRUE(holds(c.room, fitted.rect)) << c.text;
    }
}

TEST(DialogFit, AShortenedTextEndsInAnEllipsisAndFits) {
    SixPixels widths;
    EXPECT_EQ(shortenToWidth(u"Scroll", 36, widths), u"Scroll");
    EXPECT_EQ(shortenToWidth(u"Scroll", 35, widths), u"Scro\u2026");
    EXPECT_EQ(shortenToWidth(u"Scroll", 5, widths), u"\u2026");
    // A surrogate pair is never split.
    EXPECT_EQ(shortenToWidth(u"a\U0001F600b", 18, widths), u"a\u2026");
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
}

TEST(DialogFit, ALabelTakesTheWidthItsTextNeedsFromTheValueBesideIt) {
    const PictureRect label{25, 135, 130, 21};
    const PictureRect value{158, 133, 210, 25};
    const struct {
        int needed;
        int minimumValue;
        PictureRect label;
        PictureRect value;
    } cases[] = {
        {120, 105, label, value},                                   // fits: unchanged
        {132, 105, {25, 135, 132, 21}, {160, 133, 208, 25}},        // gap and right edge kept
        {300, 105, {25, 135, 235, 21}, {263, 133, 105, 25}},        // the value keeps its minimum
    };
    for (const auto& c : cases) {
        PictureRect l = label;
        PictureRect v = value;
        shareRow(l, v, c.needed, c.minimumValue);
        EXPECT_EQ(l, c.label) << c.needed;
        EXPECT_EQ(v, c.value) << c.needed;
    }
}

}  // namespace
}  // namespace qira::tools
