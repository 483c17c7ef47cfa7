#include "shell/LayoutMath.h"

#include "output/CaptureFrame.h"

#include <algorithm>

namespace qira::shell {

namespace {

constexpr std::uint8_t kGlyphs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
// Segments a-g as (x0, y0, x1, y1) in cells.
constexpr std::int32_t kSegments[7][4] = {{1, 0, 5, 1}, {5, 1, 6, 4}, {5, 6, 6, 9}, {1, 9, 5, 10},
                                          {0, 6, 1, 9}, {0, 1, 1, 4}, {1, 4, 5, 5}};

}  // namespace

Rect statusStripRect(std::int32_t w, std::int32_t h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    const std::int32_t s = std::min(h, 30);
    return {0, h - s, w, h};
}

Rect pictureRect(std::int32_t w, std::int32_t h, bool fourThree, const output::CaptureAperture& aperture) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    const Rect whole{0, 0, w, h};
    if (w == 0 || h == 0) return whole;
    std::int64_t pw = w;
    std::int64_t ph = 0;
    if (fourThree) {
        ph = 3LL * w / 4;
        if (ph > h) {
            ph = h;
            pw = 4LL * h / 3;
        }
    } else {
        const std::int64_t aw = aperture.right > aperture.left ? aperture.right - aperture.left : 0;
        const std::int64_t ah = aperture.bottom > aperture.top ? aperture.bottom - aperture.top : 0;
        if (aw == 0 || ah == 0) return whole;
        ph = static_cast<std::int64_t>(w) * ah / aw;
        if (ph > h) {
            ph = h;
            pw = static_cast<std::int64_t>(h) * aw / ah;
        }
    }
    if (pw == 0 || ph == 0) return whole;
    const auto px = static_cast<std::int32_t>((w - pw) / 2);
    const auto py = static_cast<std::int32_t>((h - ph) / 2);
    return {px, py, px + static_cast<std::int32_t>(pw), py + static_cast<std::int32_t>(ph)};
}

Rect fpsOverlayRect(std::int32_t w, std::int32_t h, bool fourThree, const output::CaptureAperture& aperture) {
    const Rect p = pictureRect(w, h, fourThree, aperture);
    const std::int64_t pw = p.width();
    const std::int64_t ph = p.height();
    const std::int64_t kx = pw > 0 ? pw * 1000 / 320 : 1000;
    const std::int64_t ky = ph > 0 ? ph * 1000 / 240 : 1000;
    std::int64_t k = std::min(kx, ky);
    if (k <= 1000) k = 1000;
    const auto width = static_cast<std::int32_t>(std::min(36 * k / 1000, pw));
    const auto height = static_cast<std::int32_t>(std::min(14 * k / 1000, ph));
    const auto m = static_cast<std::int32_t>(k / 250);
    const std::int32_t left = std::max(p.left, p.left + p.width() - m - width);
    const std::int32_t top = std::min(std::max(p.top, p.top + p.height() - height), p.top + m);
    return {left, top, left + width, top + height};
}

Rect gdiDestination(std::int32_t w, std::int32_t h, bool fourThree, const output::CaptureAperture& aperture) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (fourThree) {
        std::int32_t width = w;
        std::int32_t height = 3 * w / 4;
        if (height > h) {
            height = h;
            width = 4 * height / 3;
        }
        const std::int32_t x = (w - width) / 2;
        const std::int32_t y = (h - height) / 2;
        return {x, y, x + width, y + height};
    }
    const std::uint32_t aw = aperture.right > aperture.left ? aperture.right - aperture.left : 0;
    const std::uint32_t ah = aperture.bottom > aperture.top ? aperture.bottom - aperture.top : 0;
    const output::FittedRect fit =
        output::fitAspectRect(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), aw, ah);
    const auto x = static_cast<std::int32_t>(fit.x);
    const auto y = static_cast<std::int32_t>(fit.y);
    return {x, y, x + static_cast<std::int32_t>(fit.width), y + static_cast<std::int32_t>(fit.height)};
}

std::u16string flattenStatusText(std::u16string text) {
    std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return text;
}

std::u16string joinStatusMessages(std::u16string_view shown, std::u16string_view added) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
    while (!shown.empty() && blank(shown.back())) shown.remove_suffix(1);
    while (!added.empty() && blank(added.front())) added.remove_prefix(1);
    std::u16string joined(shown);
    if (!shown.empty() && !added.empty()) joined += u" | ";
    joined += added;
    return joined;
}

std::u16string addStatusMessage(const StatusStripClock& clock, std::u16string_view shown,
                                std::u16string_view added) {
    if (clock.hideTime == 0) return std::u16string(added);
    return joinStatusMessages(shown, added);
}

std::vector<Rect> sevenSegmentRects(std::u16string_view text, std::int32_t w, std::int32_t h) {
    if (text.size() > 15) text = text.substr(0, 15);
    std::int32_t units = 0;
    for (char16_t c : text) units += c == u'.' ? 3 : 7;
    std::vector<Rect> rects;
    if (units == 0) return rects;
    const std::int32_t usableW = w < 4 ? 1 : w - 2;
    const std::int32_t usableH = h < 4 ? 1 : h - 2;
    const std::int32_t c = std::max(1, std::min(usableW / units, usableH / 10));
    std::int32_t x = w - (units + 1) * c;
    const std::int32_t y = (h - 10 * c) / 2;
    for (char16_t ch : text) {
        if (ch == u'.') {
            rects.push_back({x, y + 8 * c, x + 2 * c, y + 10 * c});
            x += 3 * c;
            continue;
        }
        std::uint8_t bits = 0;
        if (ch >= u'0' && ch <= u'9') bits = kGlyphs[ch - u'0'];
        else if (ch == u'-') bits = 0x40;
        for (int s = 0; s < 7; ++s) {
            if ((bits >> s) & 1) {
                const auto& g = kSegments[s];
                rects.push_back({x + g[0] * c, y + g[1] * c, x + g[2] * c, y + g[3] * c});
            }
        }
        x += 7 * c;
    }
    return rects;
}

std::vector<MenuOverlayItem> layoutMenuOverlay(const std::vector<std::int32_t>& textWidths, std::int32_t clientLeft,
                                               std::int32_t clientTop, std::int32_t clientBottom) {
    std::vector<MenuOverlayItem> items;
    std::int32_t x = clientLeft;
    for (std::size_t i = 0; i < textWidths.size() && i < 16; ++i) {
        const std::int32_t width = std::max(textWidths[i], 24);
        items.push_back({x, clientTop, x + width + 24, clientBottom, static_cast<std::int32_t>(i)});
        x += width + 24;
    }
    return items;
}

std::int32_t hitMenuOverlay(const std::vector<MenuOverlayItem>& items, std::int32_t x, std::int32_t y) {
    for (const MenuOverlayItem& item : items) {
        if (x >= item.left && x < item.right && y >= item.top && y < item.bottom) return item.position;
    }
    return -1;
}

OverlayChange decideMenuOverlay(const OverlayFacts& f) {
    if (!f.fullscreen) return OverlayChange::None;
    if (f.cursorX < f.window.left || f.cursorX >= f.window.right) return OverlayChange::None;
    if (f.visible) {
        if (f.inMenuLoop) return OverlayChange::None;
        return f.cursorY > f.window.top + f.menuHeight + 12 ? OverlayChange::Hide : OverlayChange::None;
    }
    return f.cursorY <= f.window.top + 3 ? OverlayChange::Show : OverlayChange::None;
}

}  // namespace qira::shell
