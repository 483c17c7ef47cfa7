"""Fast reads of what the X display shows, through libX11 on one open
connection: a fraction of a millisecond for a small rectangle, so a test
can look at the screen thousands of times while Zorv runs (an `import` or
`xwd` process per look takes tens of milliseconds). Large rectangles go
through shared memory (MIT-SHM) where the display offers it."""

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


class _ShmSegment(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0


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
        self.shm = {}
        self._zeros = None
        self.xext = None
        try:
            self.xext = ctypes.CDLL(ctypes.util.find_library("Xext") or "libXext.so.6")
            self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
            self.xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
            if not self.xext.XShmQueryExtension(self.display):
                self.xext = None
        except OSError:
            self.xext = None
        if self.xext is not None:
            self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
            self.x.XDefaultVisual.restype = ctypes.c_void_p
            self.x.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
            self.x.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
            self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            self.xext.XShmCreateImage.restype = ctypes.POINTER(_XImage)
            self.xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                  ctypes.c_void_p, ctypes.POINTER(_ShmSegment), ctypes.c_uint,
                                                  ctypes.c_uint]
            self.xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegment)]
            self.xext.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegment)]
            self.xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XImage), ctypes.c_int,
                                               ctypes.c_int, ctypes.c_ulong]
            self.libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
            self.libc.shmat.restype = ctypes.c_void_p
            self.libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
            self.libc.shmdt.argtypes = [ctypes.c_void_p]
            self.libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
            self.libc.memcmp.restype = ctypes.c_int
            self.libc.memcmp.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]

    def _shm_image(self, width, height):
        """A shared-memory image of this size, made once; None without MIT-SHM."""
        if self.xext is None:
            return None
        if (width, height) not in self.shm:
            screen = self.x.XDefaultScreen(self.display)
            info = _ShmSegment()
            image = self.xext.XShmCreateImage(self.display, self.x.XDefaultVisual(self.display, screen),
                                              self.x.XDefaultDepth(self.display, screen), Z_PIXMAP, None,
                                              ctypes.byref(info), width, height)
            if not image:
                return None
            info.shmid = self.libc.shmget(IPC_PRIVATE, image.contents.bytes_per_line * height, IPC_CREAT | 0o600)
            if info.shmid < 0:
                self.x.XDestroyImage(image)
                return None
            info.shmaddr = self.libc.shmat(info.shmid, None, 0)
            # Removed once both sides let go of it.
            self.libc.shmctl(info.shmid, IPC_RMID, None)
            image.contents.data = info.shmaddr
            info.readOnly = 0
            self.xext.XShmAttach(self.display, ctypes.byref(info))
            self.x.XSync(self.display, 0)
            self.shm[(width, height)] = (image, info)
        return self.shm[(width, height)][0]

    def grab_raw(self, x, y, width, height):
        """The rectangle as the display stores it: (blue, green, red, 0) for
        each pixel, row after row. Cheap enough to keep looking."""
        if width * height >= 4096:
            image = self._shm_image(width, height)
            if image is not None and self.xext.XShmGetImage(self.display, self.root, image, x, y, ALL_PLANES):
                return self._raw(image.contents, width, height)
        image = self.x.XGetImage(self.display, self.root, x, y, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed for %dx%d+%d+%d" % (width, height, x, y))
        try:
            return self._raw(image.contents, width, height)
        finally:
            self.x.XDestroyImage(image)

    def grab_raw_changed(self, x, y, width, height, last):
        """What grab_raw answers, or None when that is byte for byte `last`
        (an earlier answer for a rectangle of the same size). Through shared
        memory the rectangle is compared where the display put it and copied
        only when it changed, so a large rectangle can be looked at every
        millisecond or two: allocating and copying megabytes for each look
        made a look at the whole fullscreen picture take longer than a frame
        is shown."""
        size = width * height * 4
        image = self._shm_image(width, height) if width * height >= 4096 else None
        if image is None or not self.xext.XShmGetImage(self.display, self.root, image, x, y, ALL_PLANES):
            raw = self.grab_raw(x, y, width, height)
            return None if raw == last else raw
        im = image.contents
        if im.bytes_per_line != width * 4:
            raw = self._raw(im, width, height)
            return None if raw == last else raw
        if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
            raise RuntimeError("a 24-bit display with 32-bit pixels is expected")
        view = memoryview((ctypes.c_ubyte * size).from_address(im.data)).cast("B")
        if self._zeros is None or len(self._zeros) != width * height:
            self._zeros = bytes(width * height)
        view[3::4] = self._zeros
        if last is not None and len(last) == size and self.libc.memcmp(im.data, last, size) == 0:
            return None
        return bytes(view)

    @staticmethod
    def _raw(im, width, height):
        if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
            raise RuntimeError("a 24-bit display with 32-bit pixels is expected")
        if im.bytes_per_line == width * 4:
            raw = bytearray(ctypes.string_at(im.data, width * 4 * height))
        else:
            raw = bytearray()
            for row in range(height):
                raw += ctypes.string_at(im.data + row * im.bytes_per_line, width * 4)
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
        for image, info in self.shm.values():
            self.xext.XShmDetach(self.display, ctypes.byref(info))
            self.x.XSync(self.display, 0)
            image.contents.data = None
            self.x.XDestroyImage(image)
            self.libc.shmdt(info.shmaddr)
        self.shm = {}
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


def rgb_from_raw(raw):
    out = bytearray(len(raw) // 4 * 3)
    out[0::3] = raw[2::4]
    out[1::3] = raw[1::4]
    out[2::3] = raw[0::4]
    return bytes(out)
