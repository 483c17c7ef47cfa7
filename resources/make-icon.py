#!/usr/bin/env python3
"""Draws Zorv's program icon and writes it as a Windows .ico file.

The design is Zorv's own: a rounded tile in a blue gradient with a light
"Z" whose diagonal is a beam of light, and a small red power lamp in the
top right corner. Every image is rendered from the same shapes with 4x4
supersampling (2x2 for the large ones); the 256-pixel image is stored as PNG, the others as 32-bit
DIBs with their AND masks.

usage: make-icon.py OUTPUT.ico
"""

import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 256]
SAMPLES = 4
LARGE_SAMPLES = 2  # enough for the large images, whose pixels are small


def inside_rounded(x, y, r):
    """Inside the tile: the unit square with corners of radius r."""
    m = 0.02
    if x < m or x > 1 - m or y < m or y > 1 - m:
        return False
    cx = min(max(x, m + r), 1 - m - r)
    cy = min(max(y, m + r), 1 - m - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_polygon(x, y, points):
    hit = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            t = (y - y1) / (y2 - y1)
            if x < x1 + t * (x2 - x1):
                hit = not hit
    return hit


Z_TOP = [(0.22, 0.20), (0.78, 0.20), (0.78, 0.33), (0.22, 0.33)]
Z_BOTTOM = [(0.22, 0.67), (0.78, 0.67), (0.78, 0.80), (0.22, 0.80)]
Z_DIAGONAL = [(0.62, 0.33), (0.78, 0.33), (0.38, 0.67), (0.22, 0.67)]
LAMP = (0.80, 0.13, 0.055)


def shade(x, y):
    """The colour (r, g, b, a) at a point of the unit square."""
    if not inside_rounded(x, y, 0.18):
        return (0, 0, 0, 0)
    lx, ly, lr = LAMP
    if (x - lx) ** 2 + (y - ly) ** 2 <= lr * lr:
        return (235, 60, 60, 255)
    if inside_polygon(x, y, Z_TOP) or inside_polygon(x, y, Z_BOTTOM):
        return (236, 242, 255, 255)
    if inside_polygon(x, y, Z_DIAGONAL):
        # The beam brightens towards its lower end.
        t = min(max((y - 0.33) / 0.34, 0.0), 1.0)
        return (int(150 + 100 * t), int(215 + 35 * t), 255, 255)
    # The tile: a vertical gradient with a faint scanline texture.
    g = y
    base = (int(22 + 30 * g), int(34 + 50 * g), int(84 + 96 * g))
    if int(y * 48) % 2 == 1:
        base = tuple(int(c * 0.92) for c in base)
    return base + (255,)


def render(size):
    samples = LARGE_SAMPLES if size >= 96 else SAMPLES
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    r, g, b, a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)))
        pixels.append(row)
    return pixels


def png(size, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, png(size, pixels) if size >= 256 else dib(size, pixels)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
