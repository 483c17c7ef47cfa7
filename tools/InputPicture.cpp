#include "tools/InputPicture.h"

#include <algorithm>
#include <string>

namespace qira::tools {

int scaleForDpi(int value, int dpi) {
    if (dpi <= 0) dpi = 96;
    const std::int64_t product = static_cast<std::int64_t>(value) * dpi;
    const std::int64_t half = product >= 0 ? 48 : -48;
    return static_cast<int>((product + half) / 96);
}

PictureRect fitPicture(int areaWidth, int areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0) return {};
    const std::int64_t w = areaWidth;
    const std::int64_t h = areaHeight;
    std::int64_t width = w * 94 / 100;
    std::int64_t height = width * kPictureHeight / kPictureWidth;
    if (height > h * 90 / 100) {
        height = h * 90 / 100;
        width = height * kPictureWidth / kPictureHeight;
    }
    return {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2), static_cast<int>(width),
            static_cast<int>(height)};
}

PictureRect padButtonRect(std::size_t button, const PictureRect& drawn, int dpi) {
    if (button >= kPadButtonSpots.size()) return {};
    const bool small = button == shell::kPadStart || button == shell::kPadSelect;
    const int minimumWidth = scaleForDpi(small ? 22 : 26, dpi);
    const int minimumHeight = scaleForDpi(14, dpi);
    const std::int64_t dw = drawn.width;
    const std::int64_t dh = drawn.height;
    const int width = std::max(static_cast<int>(dw * (small ? 10 : 13) / 100), minimumWidth);
    const int height = std::max(static_cast<int>(dh / 10), minimumHeight);
    const PicturePoint point = kPadButtonSpots[button].point;
    const int centreX = drawn.x + static_cast<int>(point.x * dw / kPictureWidth);
    const int centreY = drawn.y + static_cast<int>(point.y * dh / kPictureHeight);
    return {centreX - width / 2, centreY - height / 2, width, height};
}

PictureRect captionBox(const PictureCaption& caption) {
    if (caption.button >= kPadButtonSpots.size()) return {};
    const PicturePoint point = kPadButtonSpots[caption.button].point;
    const int letters = static_cast<int>(std::char_traits<char>::length(caption.text));
    const int width = letters > 0 ? (6 * letters - 1) * caption.dot : 0;
    const int height = 7 * caption.dot;
    // The letters span centre - size / 2 .. centre + size / 2: in halves of
    // a pixel, halved rounding outwards (>> rounds towards minus infinity).
    const int centreX = point.x + caption.offset.x;
    const int centreY = point.y + caption.offset.y;
    const int left = (2 * centreX - width) >> 1;
    const int top = (2 * centreY - height) >> 1;
    const int right = -((-2 * centreX - width) >> 1);
    const int bottom = -((-2 * centreY - height) >> 1);
    return {left, top, right - left, bottom - top};
}

PictureRect padButtonRoom(std::size_t button, const PictureRect& drawn, const PictureRect& bounds) {
    if (button >= kPadButtonRooms.size()) return {};
    const PictureSpan span = kPadButtonRooms[button];
    const std::int64_t dw = drawn.width;
    const std::int64_t dh = drawn.height;
    // Scaled edges round down alike, so rooms that touch in the picture
    // still touch and never overlap.
    const int left = span.left == 0 ? bounds.x : drawn.x + static_cast<int>(span.left * dw / kPictureWidth);
    const int top = span.top == 0 ? bounds.y : drawn.y + static_cast<int>(span.top * dh / kPictureHeight);
    const int right = span.right == kPictureWidth ? bounds.x + bounds.width
                                                  : drawn.x + static_cast<int>(span.right * dw / kPictureWidth);
    const int bottom = span.bottom == kPictureHeight ? bounds.y + bounds.height
                                                     : drawn.y + static_cast<int>(span.bottom * dh / kPictureHeight);
    return {left, top, right - left, bottom - top};
}

}  // namespace qira::tools
