#include "shell/windows/GdiCanvas.h"

namespace qira::shell {

BITMAPINFO topDownDibInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool GdiCanvas::fit(HDC reference, int width, int height) {
    if (dc_ != nullptr && width == width_ && height == height_) return true;
    release();
    if (width <= 0 || height <= 0) return false;
    const BITMAPINFO info = topDownDibInfo(width, height);
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(reference);
    bitmap_ = dc_ != nullptr ? CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    original_ = bitmap_ != nullptr ? SelectObject(dc_, bitmap_) : nullptr;
    if (original_ == nullptr || bits == nullptr) {
        release();
        return false;
    }
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void GdiCanvas::release() {
    if (original_ != nullptr) SelectObject(dc_, original_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    original_ = nullptr;
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}

FramePixels GdiCanvas::pixels() {
    if (bits_ == nullptr) return {};
    GdiFlush();
    const auto count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    return {std::span<std::uint32_t>(bits_, count), width_, height_, width_};
}

}  // namespace qira::shell
