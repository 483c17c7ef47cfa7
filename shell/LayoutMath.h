#pragma once
// The arithmetic of the main window's layout: the status strip, the picture
// rectangle with the FPS overlay in its corner, the GDI destination, the
// seven-segment FPS digits and the fullscreen menu overlay's items.

#include <cstdint>
#include <string>
#include <vector>

#include "output/DisplayFrame.h"

namespace qira::shell {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The status strip: the bottom min(h, 30) rows of the client area.
Rect statusStripRect(std::int32_t clientWidth, std::int32_t clientHeight);

// The picture's rectangle in the client area, and the FPS overlay placed in
// its top-right corner.
Rect pictureRect(std::int32_t clientWidth, std::int32_t clientHeight, bool fourThree,
                 const output::CaptureAperture& aperture);
Rect fpsOverlayRect(std::int32_t clientWidth, std::int32_t clientHeight, bool fourThree,
                    const output::CaptureAperture& aperture);

// Where the GDI path stretches the picture.
Rect gdiDestination(std::int32_t clientWidth, std::int32_t clientHeight, bool fourThree,
                    const output::CaptureAperture& aperture);

// The status text as the one-line strip shows it: CR and LF become spaces.
std::u16string flattenStatusText(std::u16string text);

// A message added to one still on show: the strip reads them as two, the one
// on show first, with " | " between them (line breaks and spaces at the seam
// dropped). Either alone when the other is empty.
std::u16string joinStatusMessages(std::u16string_view shown, std::u16string_view added);

// When the status strip hides: 3,000 ms after its latest message, at the
// first timer tick at or after that moment; never while no message shows.
inline constexpr std::uint64_t kStatusShowMilliseconds = 3'000;
struct StatusStripClock {
    std::uint64_t hideTime = 0;  // 0: nothing to hide

    void shown(std::uint64_t now) { hideTime = now + kStatusShowMilliseconds; }
    // True once when the strip must hide now.
    bool tick(std::uint64_t now) {
        if (hideTime == 0 || now < hideTime) return false;
        hideTime = 0;
        return true;
    }
};

// The status text once a message is added (the first frame's note): joined
// to the message on show while the strip shows one, else the added message
// alone (the strip's old text is not on show and is not repeated).
std::u16string addStatusMessage(const StatusStripClock& clock, std::u16string_view shown,
                                std::u16string_view added);

// The FPS overlay's digits: the filled rectangles for a text in a client
// area of w x h (at most 15 characters are drawn).
std::vector<Rect> sevenSegmentRects(std::u16string_view text, std::int32_t width, std::int32_t height);

// The fullscreen menu overlay's items from the text widths of the top-level
// menu strings (at most 16), spanning the client height.
struct MenuOverlayItem {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t position = 0;
};
std::vector<MenuOverlayItem> layoutMenuOverlay(const std::vector<std::int32_t>& textWidths, std::int32_t clientLeft,
                                               std::int32_t clientTop, std::int32_t clientBottom);
// The item containing the point, or -1.
std::int32_t hitMenuOverlay(const std::vector<MenuOverlayItem>& items, std::int32_t x, std::int32_t y);

// Whether the fullscreen menu overlay shows, from the cursor.
enum class OverlayChange : std::uint8_t { None, Show, Hide };
struct OverlayFacts {
    bool fullscreen = false;
    bool visible = false;
    bool inMenuLoop = false;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    Rect window;                   // the main window's screen rectangle
    std::int32_t menuHeight = 0;   // SM_CYMENU
};
OverlayChange decideMenuOverlay(const OverlayFacts& facts);

}  // namespace qira::shell
