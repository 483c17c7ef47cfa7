#pragma once
// A memory device context that draws into 32-bit pixels the code can also
// read and write itself (a top-down DIB section, 0x00RRGGBB in memory). The
// GDI path composes its frame in one, kept between paints; the status strip
// and the FPS overlay draw in short-lived ones. The canvas owns its device
// context and bitmap and deletes both.

#include <windows.h>

#include "shell/LayeredComposition.h"

namespace qira::shell {

// The header of a top-down 32-bit DIB of this size (BI_RGB).
BITMAPINFO topDownDibInfo(int width, int height);

class GdiCanvas {
public:
    GdiCanvas() = default;
    ~GdiCanvas() { release(); }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    // Gives the canvas this size, compatible with the device context; a
    // canvas that has it already is kept as it is. False, with no canvas,
    // when the size is empty or Windows gives none.
    bool fit(HDC reference, int width, int height);
    void release();

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels, once GDI has finished drawing into them; none without a
    // canvas.
    FramePixels pixels();

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ original_ = nullptr;  // the bitmap the device context came with
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace qira::shell
