"""Fast reads of what the X display shows: XGetImage through libX11 on one
open connection, a fraction of a millisecond for a small rectangle, so a
test can look at the screen thousands of times while Zorv runs (an
`import` or `xwd` process per look takes tens of milliseconds)."""

import ctypes
import ctypes.util

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


class Screen:
    """One connection to an X display; `grab` answers a rectangle of the
    root window as rows of (r, g, b)."""

    def __init__(self, display):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        self.x = ctypes.CDLL(name)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the X display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab_raw(self, x, y, width, height):
        """The rectangle as the display stores it: (blue, green, red, 0) for
        each pixel, row after row. Cheap enough to keep looking."""
        image = self.x.XGetImage(self.display, self.root, x, y, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed for %dx%d+%d+%d" % (width, height, x, y))
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
                raise RuntimeError("a 24-bit display with 32-bit pixels is expected")
            if im.bytes_per_line == width * 4:
                raw = bytearray(ctypes.string_at(im.data, width * 4 * height))
            else:
                raw = bytearray()
                for row in range(height):
                    raw += ctypes.string_at(im.data + row * im.bytes_per_line, width * 4)
        finally:
            self.x.XDestroyImage(image)
        raw[3::4] = bytes(width * height)
        return bytes(raw)

    def grab_bytes(self, x, y, width, height):
        """The rectangle as packed (r, g, b) bytes, row after row."""
        return rgb_from_raw(self.grab_raw(x, y, width, height))

    def grab(self, x, y, width, height):
        """The rectangle as rows of (r, g, b)."""
        data = self.grab_bytes(x, y, width, height)
        return [[tuple(data[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)]
                for r in range(height)]

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


def rgb_from_raw(raw):
    out = bytearray(len(raw) // 4 * 3)
    out[0::3] = raw[2::4]
    out[1::3] = raw[1::4]
    out[2::3] = raw[0::4]
    return bytes(out)
