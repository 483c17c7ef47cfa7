#pragma once
// How the settings dialogs' controls hold their texts: a binding button in
// the room it may take, and a column of text controls that grow downwards
// when a language's text needs more lines than the template gives.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/InputPicture.h"

namespace qira::tools {

// The widths of texts in a control's font, in pixels.
class TextWidths {
public:
    virtual ~TextWidths() = default;
    virtual int width(std::u16string_view text) = 0;
};

// What a push button takes around its text, in pixels: its frame and the
// inset of the text on both sides together, and the height of a line.
struct ButtonFrame {
    int horizontal = 0;
    int vertical = 0;
    int lineHeight = 0;
};

struct FittedButton {
    PictureRect rect;
    std::u16string text;
    bool twoLines = false;  // the text wraps after " /": key part above, controller part below
};

// A binding button reads "key / controller". It keeps at least its own size
// `base` and grows about the centre of `base` to hold its text, never out of
// `room` (it is moved inside the room when growing about its centre would
// leave it). The text goes on one line when the room is wide enough for it;
// else on two lines ("key /" above the controller part) when the room is
// high enough for two lines and wide enough for the longer of them; else
// the key name, then if need be the controller part, is shortened with an
// ellipsis until the text fits (on two lines when the room has the height).
FittedButton fitBindingButton(std::u16string_view keyPart, std::u16string_view controllerPart,
                              const PictureRect& base, const PictureRect& room, const ButtonFrame& frame,
                              TextWidths& widths);

// A binding button's frame at a dialog's dots per inch (10 x 6 pixels at 96,
// scaled as Windows' MulDiv does) with the line height of its font.
ButtonFrame bindingButtonFrame(int dpi, int lineHeight);

// The window style bit of a push button that wraps its text (BS_MULTILINE).
inline constexpr std::uint32_t kMultilineButtonStyle = 0x2000;

struct BindingButtonLayout {
    PictureRect rect;
    std::u16string text;
    std::uint32_t style = 0;
};

// A binding button as the dialogs show it: fitted into its room
// (fitBindingButton) with the frame of the dialog's dots per inch and font,
// and its window style `style` given the multi-line bit for a text on two
// lines and cleared for one line.
BindingButtonLayout layoutBindingButton(std::u16string_view keyPart, std::u16string_view controllerPart,
                                        const PictureRect& base, const PictureRect& room, int dpi, int lineHeight,
                                        std::uint32_t style, TextWidths& widths);

// The longest start of `text` that, followed by an ellipsis, is at most
// `width` wide; the ellipsis alone when no character fits. Unchanged when
// the whole text fits.
std::u16string shortenToWidth(std::u16string_view text, int width, TextWidths& widths);

// One control of a dialog's column: its rectangle and the height its text
// needs at its width.
struct ColumnControl {
    PictureRect rect;
    int neededHeight = 0;
};

// Each control that needs more height than it has grows to it, and every
// control that lies below it moves down by as much (the gaps between them
// are kept). Controls side by side (overlapping rows) do not push each
// other. Answers how much the column grew at its bottom: the dialog grows by
// as much.
int reflowColumn(std::span<ColumnControl> controls);

// A child control of a dialog as the reflow of its texts sees it.
struct DialogChild {
    PictureRect rect;      // in the dialog's client coordinates
    int clientHeight = 0;  // the height of its client area
    bool reflows = false;  // a text that wraps (reflowsText)
    int textHeight = 0;    // the height its text needs at its width, for a text that wraps
};

// Whether a control with this window class and style (WS_VISIBLE included)
// is a shown text that wraps its words: a "Static" control, left-aligned,
// centred or right-aligned.
bool reflowsText(std::u16string_view className, std::uint32_t style);

struct DialogReflow {
    std::vector<PictureRect> rects;  // each child's rectangle, in order
    int frameHeight = 0;             // the dialog's outer height
};

// Each text that wraps takes the height its text needs (never less than it
// has) and the controls below it move down (reflowColumn); the dialog, of
// outer height `frameHeight`, grows at its bottom by as much as the column.
DialogReflow reflowDialog(std::span<const DialogChild> children, int frameHeight);

// A label and the value beside it on one row: the label takes the width its
// text needs when that is more than it has, the value keeps its right edge
// and the gap between them and gives up the rest, down to half its width.
void shareRow(PictureRect& label, PictureRect& value, int labelNeeded);

}  // namespace qira::tools
