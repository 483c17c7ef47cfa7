#include "tools/DialogFit.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace qira::tools {

namespace {

constexpr std::u16string_view kSeparator = u" / ";
// The end of the first line of a two-line binding text: the control's word
// wrap breaks the text at the space after the slash.
constexpr std::u16string_view kLineEnd = u" /";
constexpr std::u16string_view kEllipsis = u"\u2026";

// What a push button takes around its text at 96 dots per inch: its frame
// and the inset of the text, both sides together.
constexpr int kButtonFrameX = 10;
constexpr int kButtonFrameY = 6;

// Window styles: shown (WS_VISIBLE), and the kind of a "Static" control
// (SS_TYPEMASK; SS_LEFT, SS_CENTER, SS_RIGHT wrap their words).
constexpr std::uint32_t kVisibleStyle = 0x10000000;
constexpr std::uint32_t kStaticKindMask = 0x1F;
constexpr std::uint32_t kStaticLeft = 0;
constexpr std::uint32_t kStaticCentre = 1;
constexpr std::uint32_t kStaticRight = 2;

std::u16string joined(std::u16string_view keyPart, std::u16string_view controllerPart) {
    std::u16string text(keyPart);
    text += kSeparator;
    text += controllerPart;
    return text;
}

std::u16string withLineEnd(std::u16string_view keyPart) {
    std::u16string text(keyPart);
    text += kLineEnd;
    return text;
}

// A rectangle of at least `base`'s size and at most the room's, centred on
// `base`'s centre as far as the room allows.
PictureRect placeInRoom(const PictureRect& base, int width, int height, const PictureRect& room) {
    const int roomWidth = std::max(room.width, 0);
    const int roomHeight = std::max(room.height, 0);
    width = std::min(std::max(width, base.width), roomWidth);
    height = std::min(std::max(height, base.height), roomHeight);
    const int x = base.x + base.width / 2 - width / 2;
    const int y = base.y + base.height / 2 - height / 2;
    return {std::clamp(x, room.x, room.x + roomWidth - width), std::clamp(y, room.y, room.y + roomHeight - height),
            width, height};
}

}  // namespace

std::u16string shortenToWidth(std::u16string_view text, int width, TextWidths& widths) {
    if (widths.width(text) <= width) return std::u16string(text);
    for (std::size_t length = text.size(); length > 0; --length) {
        std::u16string_view start = text.substr(0, length - 1);
        // Never end between the two halves of a surrogate pair, nor on a space.
        if (!start.empty() && start.back() >= 0xD800 && start.back() <= 0xDBFF) continue;
        if (!start.empty() && start.back() == u' ') continue;
        std::u16string candidate(start);
        candidate += kEllipsis;
        if (widths.width(candidate) <= width) return candidate;
    }
    return std::u16string(kEllipsis);
}

FittedButton fitBindingButton(std::u16string_view keyPart, std::u16string_view controllerPart,
                              const PictureRect& base, const PictureRect& room, const ButtonFrame& frame,
                              TextWidths& widths) {
    const int textWidth = room.width - frame.horizontal;
    const int oneLine = frame.lineHeight + frame.vertical;
    const int twoLines = 2 * frame.lineHeight + frame.vertical;
    std::u16string whole = joined(keyPart, controllerPart);
    const int wholeWidth = widths.width(whole);
    if (wholeWidth <= textWidth) {
        return {placeInRoom(base, wholeWidth + frame.horizontal, oneLine, room), std::move(whole), false};
    }
    if (room.height >= twoLines) {
        // Each line shortened to the width, if need be: the key name with
        // " /" on the first, the controller part on the second.
        const std::u16string key = shortenToWidth(keyPart, textWidth - widths.width(kLineEnd), widths);
        const std::u16string controller = shortenToWidth(controllerPart, textWidth, widths);
        const int longer = std::max(widths.width(withLineEnd(key)), widths.width(controller));
        return {placeInRoom(base, longer + frame.horizontal, twoLines, room), joined(key, controller), true};
    }
    // One line: the key name gives way first; the controller part only when
    // it leaves the key name no room even for the ellipsis.
    const int separatorWidth = widths.width(kSeparator);
    const std::u16string controller =
        shortenToWidth(controllerPart, textWidth - separatorWidth - widths.width(kEllipsis), widths);
    const std::u16string key = shortenToWidth(keyPart, textWidth - separatorWidth - widths.width(controller), widths);
    std::u16string text = joined(key, controller);
    const int width = widths.width(text);
    return {placeInRoom(base, width + frame.horizontal, oneLine, room), std::move(text), false};
}

ButtonFrame bindingButtonFrame(int dpi, int lineHeight) {
    return {scaleForDpi(kButtonFrameX, dpi), scaleForDpi(kButtonFrameY, dpi), lineHeight};
}

BindingButtonLayout layoutBindingButton(std::u16string_view keyPart, std::u16string_view controllerPart,
                                        const PictureRect& base, const PictureRect& room, int dpi, int lineHeight,
                                        std::uint32_t style, TextWidths& widths) {
    FittedButton fitted =
        fitBindingButton(keyPart, controllerPart, base, room, bindingButtonFrame(dpi, lineHeight), widths);
    style = fitted.twoLines ? (style | kMultilineButtonStyle) : (style & ~kMultilineButtonStyle);
    return {fitted.rect, std::move(fitted.text), style};
}

int reflowColumn(std::span<ColumnControl> controls) {
    const std::size_t count = controls.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // From the top; of two controls with the same top the lower one first,
    // so that a control of no height comes before one it pushes.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (controls[a].rect.y != controls[b].rect.y) return controls[a].rect.y < controls[b].rect.y;
        return controls[a].rect.height < controls[b].rect.height;
    });
    std::vector<int> shift(count, 0);
    std::vector<int> growth(count, 0);
    int oldBottom = 0;
    int newBottom = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = order[n];
        const PictureRect& r = controls[i].rect;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t j = order[m];
            if (controls[j].rect.y + controls[j].rect.height <= r.y) {
                shift[i] = std::max(shift[i], shift[j] + growth[j]);
            }
        }
        growth[i] = std::max(controls[i].neededHeight - r.height, 0);
        oldBottom = n == 0 ? r.y + r.height : std::max(oldBottom, r.y + r.height);
        newBottom = n == 0 ? r.y + r.height + shift[i] + growth[i]
                           : std::max(newBottom, r.y + r.height + shift[i] + growth[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        controls[i].rect.y += shift[i];
        controls[i].rect.height += growth[i];
    }
    // Nothing moves up: the bottom only stays or moves down.
    return newBottom - oldBottom;
}

bool reflowsText(std::u16string_view className, std::uint32_t style) {
    constexpr std::u16string_view kStatic = u"static";
    if (className.size() != kStatic.size() || (style & kVisibleStyle) == 0) return false;
    for (std::size_t i = 0; i < className.size(); ++i) {
        const char16_t c = className[i];
        if ((c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c) != kStatic[i]) return false;
    }
    const std::uint32_t kind = style & kStaticKindMask;
    return kind == kStaticLeft || kind == kStaticCentre || kind == kStaticRight;
}

DialogReflow reflowDialog(std::span<const DialogChild> children, int frameHeight) {
    std::vector<ColumnControl> column;
    column.reserve(children.size());
    for (const DialogChild& child : children) {
        const int more = child.reflows ? std::max(child.textHeight - child.clientHeight, 0) : 0;
        column.push_back({child.rect, child.rect.height + more});
    }
    const int growth = reflowColumn(column);
    DialogReflow reflow;
    reflow.rects.reserve(column.size());
    for (const ColumnControl& control : column) reflow.rects.push_back(control.rect);
    reflow.frameHeight = frameHeight + growth;
    return reflow;
}

void shareRow(PictureRect& label, PictureRect& value, int labelNeeded) {
    const int gap = value.x - (label.x + label.width);
    const int right = value.x + value.width;
    const int widest = right - value.width / 2 - gap - label.x;
    label.width = std::max(label.width, std::min(labelNeeded, widest));
    value.x = label.x + label.width + gap;
    value.width = right - value.x;
}

}  // namespace qira::tools
