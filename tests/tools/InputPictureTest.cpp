// The controller picture of the input settings dialog: the points of its
// buttons, its drawn size, the binding buttons' shares and rooms, and its
// captions, which no binding button may cover.

#include "tools/InputPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tools/DialogFit.h"

namespace qira::tools {
namespace {

bool overlap(const PictureRect& a, const PictureRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Two rectangles touch when they overlap or share an edge.
bool touch(const PictureRect& a, const PictureRect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

bool holds(const PictureRect& outer, const PictureRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string describe(const PictureRect& r) {
    // Appending (rather than adding to a literal) keeps GCC 12's overlap
    // warning quiet.
    std::string text;
    for (const int value : {r.x, r.y, r.width, r.height}) {
        text += text.empty() ? "{" : ", ";
        text += std::to_string(value);
    }
    return text + "}";
}

TEST(InputPicture, ThePadButtonsSitOnTheirPointsOfThePicture) {
    EXPECT_EQ(kPictureWidth, 580);
    EXPECT_EQ(kPictureHeight, 354);
    // The binding index, the pad button of that index, its button's control
    // id and the point of the picture's button.
    const struct {
        std::size_t index;
        std::size_t button;
        int controlId;
        int x;
        int y;
    } table[] = {
        {0, shell::kPadUp, 1111, 136, 142},     {1, shell::kPadDown, 1113, 136, 250},
        {2, shell::kPadLeft, 1115, 72, 196},    {3, shell::kPadRight, 1117, 200, 196},
        {4, shell::kPadStart, 1131, 326, 258},  {5, shell::kPadSelect, 1133, 244, 258},
        {6, shell::kPadA, 1119, 452, 270},      {7, shell::kPadB, 1121, 526, 199},
        {8, shell::kPadC, 1123, 374, 200},      {9, shell::kPadX, 1125, 449, 128},
        {10, shell::kPadY, 1127, 127, 78},      {11, shell::kPadZ, 1129, 442, 78},
    };
    ASSERT_EQ(kPadButtonSpots.size(), std::size(table));
    for (const auto& row : table) {
        EXPECT_EQ(row.button, row.index);
        EXPECT_EQ(kPadButtonSpots[row.index].controlId, row.controlId) << row.index;
        EXPECT_EQ(kPadButtonSpots[row.index].point.x, row.x) << row.index;
        EXPECT_EQ(kPadButtonSpots[row.index].point.y, row.y) << row.index;
    }
}

TEST(InputPicture, ThePictureIsDrawnAtTheWidthOrTheHeightThatLimitsIt) {
    // 94 % of the width and the height of the picture's proportions (580 x
    // 354), unless that height is more than 90 % of the area's: then 90 % of
    // the height and the width that follows; truncated, centred.
    const struct {
        int width;
        int height;
        PictureRect drawn;
    } cases[] = {
        // Width-limited: 470 wide, 470 * 354 / 580 = 286.9 high.
        {500, 1000, {15, 357, 470, 286}},
        // Where the regimes meet: 90 % of 318 is 286, as high as the width
        // gives; the width still limits.
        {500, 318, {15, 16, 470, 286}},
        // One less: 90 % of 317 is 285; 285 * 580 / 354 = 466.9 wide.
        {500, 317, {17, 16, 466, 285}},
        // Height-limited: 180 high, 180 * 580 / 354 = 294.9 wide.
        {1000, 200, {353, 10, 294, 180}},
        // The dialog's picture control at 96 dots per inch under Wine:
        // 335 x 204.5 is higher than 197.1, so 197 high, 322.8 wide.
        {357, 219, {17, 11, 322, 197}},
        // Width-limited, odd margins rounding down.
        {306, 203, {9, 14, 287, 175}},
        {1, 1, {0, 0, 0, 0}},
        {0, 100, {}},
        {100, 0, {}},
        {-5, 100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitPicture(c.width, c.height), c.drawn) << c.width << " x " << c.height;
    }
}

TEST(InputPicture, EachButtonTakesItsShareOfTheDrawnPictureAtLeastTheMinimum) {
    const PictureRect drawn{10, 20, 580, 354};
    // At full size each button is 13 % (start and select 10 %) of the
    // width, a tenth of the height, centred on its point.
    EXPECT_EQ(padButtonRect(shell::kPadA, drawn, 96), (PictureRect{10 + 452 - 37, 20 + 270 - 17, 75, 35}));
    EXPECT_EQ(padButtonRect(shell::kPadStart, drawn, 96), (PictureRect{10 + 326 - 29, 20 + 258 - 17, 58, 35}));
    // Small pictures keep the minimum size, scaled with the dots per inch.
    const PictureRect tiny{0, 0, 116, 70};
    EXPECT_EQ(padButtonRect(shell::kPadUp, tiny, 96).width, 26);
    EXPECT_EQ(padButtonRect(shell::kPadUp, tiny, 96).height, 14);
    EXPECT_EQ(padButtonRect(shell::kPadSelect, tiny, 144).width, 33);
    EXPECT_EQ(padButtonRect(shell::kPadUp, tiny, 144).height, 21);
    EXPECT_EQ(padButtonRect(12, drawn, 96), PictureRect{});
    EXPECT_EQ(scaleForDpi(26, 120), 33);  // 32.5 rounds up, as MulDiv does
}

TEST(InputPicture, ACaptionsBoxIsWhatItsLettersCoverRoundedOutwards) {
    // SELECT: 6 letters of 5 dots and 5 gaps of one, 2 pixels a dot: 70 x
    // 14, centred 41 below select's point (244, 258).
    EXPECT_EQ(captionBox(kPictureCaptions[2]), (PictureRect{209, 292, 70, 14}));
    // A: one letter of 3 pixels a dot, 15 x 21, centred 46 above A's point
    // (452, 270): 444.5 .. 459.5 x 213.5 .. 234.5.
    EXPECT_EQ(captionBox(kPictureCaptions[4]), (PictureRect{444, 213, 16, 22}));
    EXPECT_EQ(captionBox({12, "L", {0, 0}, 2}), PictureRect{});
}

// Liberation Sans, which Wine draws for the dialogs' "Segoe UI" at 9 points,
// as Wine measures it at 96, 120 and 144 dots per inch: the widths of the
// characters 32-126, of the em dash and the ellipsis, and the line height.
struct MeasuredFont {
    int dpi;
    std::array<int, 95> ascii;
    int dash;
    int ellipsis;
    int lineHeight;
};

constexpr MeasuredFont kWineFonts[] = {
    {96,
     {3, 3, 4, 7, 7, 11, 8, 2, 4, 4, 5, 7, 3, 4, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 3, 3, 7, 7, 7, 7,
      12, 8, 8, 9, 9, 8, 7, 9, 9, 3, 6, 8, 7, 10, 9, 9, 8, 9, 9, 8, 7, 9, 8, 11, 8, 8, 7, 3, 3, 3, 6, 7,
      4, 7, 7, 6, 7, 7, 3, 7, 7, 3, 3, 6, 3, 10, 7, 7, 7, 7, 4, 6, 3, 7, 6, 9, 6, 6, 6, 4, 3, 4, 7},
     12, 12, 14},
    {120,
     {4, 4, 5, 8, 8, 13, 10, 3, 5, 5, 6, 9, 4, 5, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 9, 9, 9, 8,
      15, 10, 10, 11, 11, 10, 9, 12, 11, 4, 8, 10, 8, 13, 11, 12, 10, 12, 11, 10, 9, 11, 10, 14, 10, 10, 9, 4, 4, 4, 7, 8,
      5, 8, 8, 8, 8, 8, 4, 8, 8, 3, 3, 8, 3, 13, 8, 8, 8, 8, 5, 8, 4, 8, 8, 11, 8, 8, 8, 5, 4, 5, 9},
     15, 15, 17},
    {144,
     {5, 5, 6, 10, 10, 16, 12, 3, 6, 6, 7, 11, 5, 6, 5, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 11, 11, 11, 10,
      18, 12, 12, 13, 13, 12, 11, 14, 13, 5, 9, 12, 10, 15, 13, 14, 12, 14, 13, 12, 11, 13, 12, 17, 12, 12, 11, 5, 5, 5, 8, 10,
      6, 10, 10, 9, 10, 10, 5, 10, 10, 4, 4, 9, 4, 15, 10, 10, 10, 10, 6, 9, 5, 10, 9, 13, 9, 9, 9, 6, 5, 6, 11},
     18, 18, 20},
};

class MeasuredWidths final : public TextWidths {
public:
    explicit MeasuredWidths(const MeasuredFont& font) : font_(font) {}
    int width(std::u16string_view text) override {
        int total = 0;
        for (const char16_t c : text) {
            if (c >= 32 && c <= 126) {
                total += font_.ascii[c - 32];
            } else if (c == u'\u2014') {
                total += font_.dash;
            } else if (c == u'\u2026') {
                total += font_.ellipsis;
            } else {
                ADD_FAILURE() << "no width measured for U+" << std::hex << static_cast<int>(c);
            }
        }
        return total;
    }

private:
    const MeasuredFont& font_;
};

// The picture's control in the dialog under Wine at 96, 120 and 144 dots per
// inch (204 x 125 dialog units in the dialog units of the fonts above), and
// the picture at its own size within a control of 617 x 394.
struct DialogSize {
    PictureRect bounds;
    const MeasuredFont& font;
};

const DialogSize kSizes[] = {
    {{18, 182, 357, 219}, kWineFonts[0]},
    {{22, 212, 459, 266}, kWineFonts[1]},
    {{26, 242, 561, 313}, kWineFonts[2]},
    {{0, 0, 617, 394}, kWineFonts[0]},
};

PictureRect drawnIn(const PictureRect& bounds) {
    PictureRect drawn = fitPicture(bounds.width, bounds.height);
    drawn.x += bounds.x;
    drawn.y += bounds.y;
    return drawn;
}

// A caption's box on the drawn picture, rounded outwards.
PictureRect drawnCaption(const PictureCaption& caption, const PictureRect& drawn) {
    const PictureRect box = captionBox(caption);
    const std::int64_t dw = drawn.width;
    const std::int64_t dh = drawn.height;
    const int left = drawn.x + static_cast<int>(box.x * dw / kPictureWidth);
    const int top = drawn.y + static_cast<int>(box.y * dh / kPictureHeight);
    const int right = drawn.x + static_cast<int>(((box.x + box.width) * dw + kPictureWidth - 1) / kPictureWidth);
    const int bottom = drawn.y + static_cast<int>(((box.y + box.height) * dh + kPictureHeight - 1) / kPictureHeight);
    return {left, top, right - left, bottom - top};
}

TEST(InputPicture, EachButtonHasARoomThatHoldsItsShareAndTouchesNoOtherRoomNorACaption) {
    // In the picture, no two rooms come closer than 4 pixels: two pixels or
    // more on the dialog's smallest picture.
    for (std::size_t i = 0; i < kPadButtonRooms.size(); ++i) {
        for (std::size_t j = i + 1; j < kPadButtonRooms.size(); ++j) {
            const PictureSpan a = kPadButtonRooms[i];
            const PictureSpan b = kPadButtonRooms[j];
            const bool apart = a.right + 4 <= b.left || b.right + 4 <= a.left || a.bottom + 4 <= b.top ||
                               b.bottom + 4 <= a.top;
            EXPECT_TRUE(apart) << "rooms " << i << " and " << j;
        }
    }
    for (const DialogSize& size : kSizes) {
        const PictureRect drawn = drawnIn(size.bounds);
        const int dpi = size.font.dpi;
        for (std::size_t i = 0; i < shell::kPadButtonCount; ++i) {
            const PictureRect room = padButtonRoom(i, drawn, size.bounds);
            EXPECT_TRUE(holds(size.bounds, room)) << i << " at " << dpi;
            EXPECT_TRUE(holds(room, padButtonRect(i, drawn, dpi))) << i << " at " << dpi;
            for (std::size_t j = i + 1; j < shell::kPadButtonCount; ++j) {
                EXPECT_FALSE(touch(room, padButtonRoom(j, drawn, size.bounds)))
                    << i << " " << j << " at " << dpi << ", " << size.bounds.width;
            }
            // However far a button grows for its text, it stays in its room.
            for (const PictureCaption& caption : kPictureCaptions) {
                EXPECT_GT(drawnCaption(caption, drawn).width, 0) << caption.text;
                EXPECT_FALSE(overlap(drawnCaption(caption, drawn), room))
                    << caption.text << " in the room of " << i << " at " << dpi << ", " << size.bounds.width;
            }
        }
    }
    // Rooms at the picture's edges reach the control's edges; the others
    // scale with the picture, rounding down.
    const PictureRect bounds{18, 182, 357, 219};
    const PictureRect drawn{35, 193, 322, 197};
    // Left: 0 .. 128 x 174 .. 218 of 580 x 354 at 322 x 197.
    EXPECT_EQ(padButtonRoom(shell::kPadLeft, drawn, bounds), (PictureRect{18, 193 + 96, 35 + 71 - 18, 121 - 96}));
    // A: 412 .. 580 x 238 .. 354.
    EXPECT_EQ(padButtonRoom(shell::kPadA, drawn, bounds), (PictureRect{35 + 228, 193 + 132, 375 - 263, 401 - 325}));
    // Start: 288 .. 408 x 224 .. 288.
    EXPECT_EQ(padButtonRoom(shell::kPadStart, drawn, bounds), (PictureRect{35 + 159, 193 + 124, 226 - 159, 160 - 124}));
    EXPECT_EQ(padButtonRoom(12, drawn, bounds), PictureRect{});
}

// The binding buttons as the dialog finally places them, grown for their
// texts (on two lines where they wrap), in the measured font: none covers a
// caption of the picture and no two touch, with the default keyboard
// bindings, the default controller bindings and the longest key names.
TEST(InputPicture, NoBindingButtonCoversACaptionOrTouchesAnotherButton) {
    using Texts = std::array<std::array<std::u16string_view, 2>, shell::kPadButtonCount>;
    const std::u16string_view dash = u"\u2014";
    const struct {
        const char* name;
        Texts texts;
        std::vector<std::size_t> twoLines;  // buttons whose text must wrap at 96 dots per inch
    } sets[] = {
        {"keyboard",
         {{{u"Up", dash}, {u"Down", dash}, {u"Left", dash}, {u"Right", dash}, {u"1", dash}, {u"5", dash},
           {u"Z", dash}, {u"X", dash}, {u"A", dash}, {u"S", dash}, {u"Q", dash}, {u"W", dash}}},
         {}},
        {"controller",
         {{{u"Up", u"Up"}, {u"Down", u"Down"}, {u"Left", u"Left"}, {u"Right", u"Right"}, {u"Return", u"Start"},
           {u"Shift", u"Select"}, {u"Z", u"A"}, {u"X", u"B"}, {u"A", u"X"}, {u"S", u"Y"}, {u"Q", u"L"},
           {u"W", u"R"}}},
         {shell::kPadStart, shell::kPadSelect}},
        {"longest",
         {{{u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"},
           {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"},
           {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"},
           {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"}, {u"Hiragana_Katakana", u"Select"}}},
         {shell::kPadUp, shell::kPadDown, shell::kPadStart, shell::kPadSelect, shell::kPadA, shell::kPadB,
          shell::kPadY, shell::kPadZ}},
    };
    for (const DialogSize& size : kSizes) {
        const PictureRect drawn = drawnIn(size.bounds);
        MeasuredWidths widths(size.font);
        for (const auto& set : sets) {
            std::vector<PictureRect> placed;
            for (std::size_t i = 0; i < shell::kPadButtonCount; ++i) {
                const BindingButtonLayout button = layoutBindingButton(
                    set.texts[i][0], set.texts[i][1], padButtonRect(i, drawn, size.font.dpi),
                    padButtonRoom(i, drawn, size.bounds), size.font.dpi, size.font.lineHeight, 0, widths);
                if (size.bounds.width == 357) {
                    const bool wraps = std::find(set.twoLines.begin(), set.twoLines.end(), i) != set.twoLines.end();
                    EXPECT_EQ((button.style & kMultilineButtonStyle) != 0, wraps) << set.name << " " << i;
                }
                placed.push_back(button.rect);
            }
            for (std::size_t i = 0; i < placed.size(); ++i) {
                for (const PictureCaption& caption : kPictureCaptions) {
                    EXPECT_FALSE(overlap(placed[i], drawnCaption(caption, drawn)))
                        << set.name << ": " << caption.text << " under button " << i << " " << describe(placed[i])
                        << " at " << size.font.dpi << ", " << size.bounds.width;
                }
                for (std::size_t j = i + 1; j < placed.size(); ++j) {
                    EXPECT_FALSE(touch(placed[i], placed[j]))
                        << set.name << ": buttons " << i << " " << describe(placed[i]) << " and " << j << " "
                        << describe(placed[j]) << " at " << size.font.dpi << ", " << size.bounds.width;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qira::tools
