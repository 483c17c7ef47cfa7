"""What reaches the real screen when Zorv runs as scripts/run starts it for a
player: X screenshots of the display, not the window's flags. The idle
picture, the demo cartridge running at two scales and in fullscreen (with
the fullscreen menu overlay), the status strip and the FPS overlay over the
running game, and the Traditional Chinese menu bar drawn with glyphs."""

import glob
import os
import shutil
import subprocess
import time
import unittest

from zorv_e2e import ZorvTestCase, bios_and, xdotool

FPS_GREEN = (0x40, 0xFF, 0x40)
IDLE_DARK = (0x10, 0x15, 0x28)
IDLE_LIGHT = (0x14, 0x1B, 0x33)
IDLE_OUTLINE = (0x21, 0x5A, 0x75)
# Seven-segment digits: bit 0 the top bar, then clockwise, bit 6 the middle.
SEGMENT_DIGITS = [0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F]
SEGMENT_CELLS = [(1, 0, 5, 1), (5, 1, 6, 4), (5, 6, 6, 9), (1, 9, 5, 10), (0, 6, 1, 9), (0, 1, 1, 4), (1, 4, 5, 5)]


def idle_pixel(x, y):
    """The idle picture's colour at a frame pixel."""
    if (y in (4, 235) and 4 <= x <= 315) or (x in (4, 315) and 4 <= y <= 235):
        return IDLE_OUTLINE
    return IDLE_DARK if ((x >> 4) + (y >> 4)) % 2 == 0 else IDLE_LIGHT


def rgb_rows(command, width, height):
    out = subprocess.run(command + ["-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    if len(out) != width * height * 3:
        raise AssertionError("expected %dx%d pixels, got %d bytes" % (width, height, len(out)))
    return [[tuple(out[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)] for r in range(height)]


def screen_pixels(x, y, width, height):
    """What the X display shows in a rectangle, as rows of (r, g, b)."""
    return rgb_rows(["import", "-display", os.environ["ZORV_TEST_DISPLAY"], "-window", "root", "-crop",
                     "%dx%d+%d+%d" % (width, height, x, y), "+repage"], width, height)


def png_pixels(path, width=320, height=240):
    return rgb_rows(["convert", path], width, height)


def fps_segments(text, width, height):
    """The pixels the FPS overlay paints green for a text, in overlay
    coordinates: right-aligned seven-segment cells, one cell of margin."""
    units = sum(3 if ch == "." else 7 for ch in text)
    side_w = width - 2 if width >= 4 else 1
    side_h = height - 2 if height >= 4 else 1
    cell = max(1, min(side_w // units, side_h // 10))
    x = width - (units + 1) * cell
    y = (height - 10 * cell) // 2
    lit = set()

    def fill(x0, y0, x1, y1):
        for py in range(y + y0 * cell, y + y1 * cell):
            for px in range(x + x0 * cell, x + x1 * cell):
                lit.add((px, py))

    for ch in text:
        if ch == ".":
            fill(0, 8, 2, 10)
            x += 3 * cell
            continue
        bits = SEGMENT_DIGITS[int(ch)] if ch.isdigit() else (0x40 if ch == "-" else 0)
        for bit, cells in enumerate(SEGMENT_CELLS):
            if bits & (1 << bit):
                fill(*cells)
        x += 7 * cell
    return lit


class ScreenTest(ZorvTestCase):
    def setUp(self):
        if shutil.which("import") is None or shutil.which("convert") is None:
            self.fail("ImageMagick is needed (scripts/setup installs it)")

    def start_demo(self, ini=None):
        run = self.start(setup=bios_and(ini), as_player=True)
        run.wait_main()
        run.load_rom(run.path("demo_cart.bin"))
        run.wait_status("ROM running")
        return run

    def wait_strip_hidden(self, run):
        return run.wait_until(lambda s: not s["statusVisible"], seconds=10, what="the status strip to hide")

    def snapshots(self, run, count):
        run.keys("main", "F8")
        end = time.time() + 10
        while time.time() < end:
            shots = sorted(glob.glob(run.path("snap", "*.png")), key=os.path.getmtime)
            if len(shots) >= count:
                return shots[-1]
            time.sleep(0.1)
        self.fail("the screenshot hotkey wrote no PNG")

    def assert_game_on_screen(self, run, origin, scale, rows_shown):
        """The game's picture, scaled by `scale` from `origin` (screen), is on
        the display, pixel for pixel. The game moves while it is looked at:
        the rows compared are those that the frames saved by the screenshot
        hotkey just before and just after the capture agree on, and a few of
        them may still show a frame in between (a coin passing, or a
        repeating ground that scrolled by exactly its period), so nine in ten
        are asked for."""
        before = png_pixels(self.snapshots(run, 1))
        shown = screen_pixels(origin[0], origin[1], 320 * scale, rows_shown * scale)
        after = png_pixels(self.snapshots(run, 2))
        steady = [y for y in range(rows_shown) if before[y] == after[y]]
        self.assertGreaterEqual(len(steady), 30, "too few frame rows stayed still to compare")
        missing = [y for y in steady
                   if any(shown[y * scale + sy][x] != before[y][x // scale]
                          for sy in range(scale) for x in range(320 * scale))]
        self.assertLessEqual(len(missing), len(steady) // 10,
                             "%d of %d still frame rows are not on the screen at scale %d, first %r"
                             % (len(missing), len(steady), scale, missing[:5]))

    def test_the_idle_picture_at_twice_its_size(self):
        run = self.start(setup=bios_and(), as_player=True)
        run.wait_main()
        ox, oy = run.state()["clientOrigin"]
        end = time.time() + 10
        while True:
            # The upper rows, above the load hint and the status strip.
            rows = screen_pixels(ox, oy, 640, 160)
            wrong = [(c, r) for r in range(160) for c in range(640) if rows[r][c] != idle_pixel(c // 2, r // 2)]
            if not wrong or time.time() > end:
                break
            time.sleep(0.2)
        self.assertEqual(wrong[:5], [], "%d of %d pixels differ" % (len(wrong), 640 * 160))
        self.assertEqual(run.close(), 0)

    def test_the_demo_cartridge_runs_on_the_screen_at_scales_1_and_3(self):
        for scale in (1, 3):
            with self.subTest(scale=scale):
                run = self.start_demo("integer_scale=%d\n" % scale)
                state = self.wait_strip_hidden(run)
                self.assertEqual(run.client_size(), (320 * scale, 240 * scale))
                self.assert_game_on_screen(run, state["clientOrigin"], scale, 200)
                self.assertEqual(run.close(), 0)

    def test_the_demo_cartridge_runs_on_the_screen_in_fullscreen_with_its_menu_overlay(self):
        run = self.start_demo()
        run.command(1110)
        state = run.wait_until(lambda s: s["client"][2:] == s["screen"][2:], what="fullscreen")
        self.wait_strip_hidden(run)
        width, height = state["screen"][2], state["screen"][3]
        scale = min(width // 320, height // 240)
        origin = ((width - 320 * scale) // 2, (height - 240 * scale) // 2)
        self.assertEqual(scale * 240, height - 2 * origin[1], "a 1280x1024 display is 4 times the picture")
        self.assert_game_on_screen(run, origin, scale, 200)
        # The menu overlay, shown when the pointer reaches the top edge,
        # draws the menu's items over the picture.
        xdotool("mousemove", width // 2, 300)
        xdotool("mousemove", width // 2, 0)
        time.sleep(0.5)
        band = [p for row in screen_pixels(0, 0, 400, 18) for p in row]
        background = max(set(band), key=band.count)
        self.assertTrue(background[0] == background[1] == background[2] > 160,
                        "the top edge shows %r, not the menu's grey" % (background,))
        self.assertGreater(band.count(background), len(band) // 2)
        dark = sum(1 for p in band if max(p) < 90)
        self.assertGreater(dark, 100, "no menu texts in the overlay")
        self.assertEqual(run.close(), 0)

    def test_the_status_strip_and_the_fps_overlay_over_the_running_game(self):
        run = self.start_demo()
        state = self.wait_strip_hidden(run)
        run.keys("main", "F12", "F6")
        state = run.wait_until(lambda s: s["statusVisible"] and s["fpsVisible"] and s["fps"] != "--.-",
                               what="the strip and a measured frame rate")
        ox, oy = state["clientOrigin"]
        # The strip: white text on black across the bottom of the picture.
        left, top, right, bottom = state["statusRect"]
        strip = screen_pixels(ox + left, oy + top, right - left, bottom - top)
        pixels = [p for row in strip for p in row]
        black = sum(1 for p in pixels if p == (0, 0, 0))
        white = sum(1 for p in pixels if min(p) > 200)
        self.assertGreater(black, len(pixels) * 7 // 10, "the strip's black is not on the screen")
        self.assertGreater(white, 40, "the strip's text is not on the screen")
        # The FPS overlay: exactly the segments of its text light up green.
        for _ in range(5):
            text = run.state()["fps"]
            left, top, right, bottom = state["fpsRect"]
            overlay = screen_pixels(ox + left, oy + top, right - left, bottom - top)
            if run.state()["fps"] == text:
                break
        green = {(x, y) for y, row in enumerate(overlay) for x, p in enumerate(row) if p == FPS_GREEN}
        self.assertEqual(green, fps_segments(text, right - left, bottom - top), "the overlay does not show %r" % text)
        self.assertEqual(run.close(), 0)

    def test_the_traditional_chinese_menu_bar_is_drawn_with_glyphs(self):
        run = self.start(setup=bios_and("language=zh-TW\n"), as_player=True)
        run.wait_main()
        state = run.state()
        ox, oy = state["clientOrigin"]
        bar = screen_pixels(ox, oy - state["menuHeight"], state["client"][2], state["menuHeight"])
        ink = {(x, y) for y, row in enumerate(bar) for x, p in enumerate(row) if max(p) < 200}
        # A glyph missing from every font shows as a hollow box: one stroke
        # around an empty inside, as tall as the text.
        boxes = []
        seen = set()
        for start in sorted(ink):
            if start in seen:
                continue
            part, todo = set(), [start]
            while todo:
                x, y = todo.pop()
                if (x, y) in seen or (x, y) not in ink:
                    continue
                seen.add((x, y))
                part.add((x, y))
                todo += [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
            xs, ys = [x for x, _ in part], [y for _, y in part]
            x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
            outline = {(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1) if x in (x0, x1) or y in (y0, y1)}
            if y1 - y0 >= 7 and x1 - x0 >= 4 and part == outline:
                boxes.append((x0, y0, x1, y1))
        self.assertEqual(boxes, [], "missing-glyph boxes in the menu bar")
        # Five items of two characters each, every character of many strokes.
        self.assertGreater(len(ink), 400, "the menu bar holds too little text: %d pixels" % len(ink))
        self.assertEqual(run.close(), 0)


if __name__ == "__main__":
    unittest.main()
