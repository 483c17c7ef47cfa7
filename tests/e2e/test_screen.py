"""What reaches the real screen when Zorv runs as scripts/run starts it for a
player: X screenshots of the display, not the window's flags. The idle
picture; the demo cartridge running, live, at two scales and in fullscreen
(with the fullscreen menu overlay); the status strip blended over the
picture and the FPS overlay's digits standing on it, pixel for pixel against
the blend worked out from the frame beneath (the idle picture, and the
game's own screenshot), and over the running game in every look at the
screen; the strip's text when the first frame's note joins Load ROM's
message; and the Traditional Chinese menu bar drawn with glyphs."""

import collections
import glob
import os
import shutil
import subprocess
import time
import unittest

from screen_grab import Screen, rgb_from_raw
from zorv_e2e import (WM_KEYDOWN, WM_KEYUP, ZorvTestCase, bios_and, key_lparam, write_file,
                      xdotool)

FPS_GREEN = (0x40, 0xFF, 0x40)
VK_F6 = 0x75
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


def frame_on_screen(path, columns, rows, width, height):
    """The top `columns` x `rows` pixels of a 320x240 frame (a PNG) as the
    screen shows them scaled to width x height: each pixel a block, in the
    display's byte order (blue, green, red, 0)."""
    raw = bytearray(subprocess.run(
        ["convert", path, "-crop", "%dx%d+0+0" % (columns, rows), "+repage", "-sample", "%dx%d!" % (width, height),
         "-depth", "8", "bgra:-"], check=True, stdout=subprocess.PIPE).stdout)
    raw[3::4] = bytes(width * height)
    return bytes(raw)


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


# How long the strip and the FPS overlay are looked at over the running game.
LOOKING_SECONDS = 12


def raw_rows(raw, width):
    """Display bytes (blue, green, red, 0) as rows of (r, g, b)."""
    data = rgb_from_raw(raw)
    return [[tuple(data[i:i + 3]) for i in range(r, r + width * 3, 3)] for r in range(0, len(data), width * 3)]


# The strip is a layered window at alpha 218: where the system does not
# compose it apart (Wine), Zorv draws each of its pixels over the picture as
# (218 x strip + 37 x picture) / 255, rounded to the nearest integer.
STRIP_ALPHA = 218


def blend(strip, picture):
    """A colour channel of the strip over the picture's."""
    return (STRIP_ALPHA * strip + (255 - STRIP_ALPHA) * picture + 127) // 255


# The strip's own grey levels that give each shown value over each picture
# value: LEVELS[picture][shown].
LEVELS = [[set() for _ in range(256)] for _ in range(256)]
for _picture in range(256):
    for _level in range(256):
        LEVELS[_picture][blend(_level, _picture)].add(_level)
# Over any picture, the strip's black shows at most this bright, its white
# at least this bright.
BLACK_OVER_ANYTHING = blend(0, 255)
WHITE_OVER_ANYTHING = blend(255, 0)


def strip_over(rows, picture):
    """What is wrong with the strip's rectangle on the screen (None: it is the
    strip blended over the picture beneath, both rows of (r, g, b)): every
    pixel the blend of one grey level of the strip's own (its white text on
    black) over the picture's pixel, mostly black, with text."""
    black = white = 0
    for y, (row, under) in enumerate(zip(rows, picture)):
        for x, (shown, p) in enumerate(zip(row, under)):
            levels = LEVELS[p[0]][shown[0]] & LEVELS[p[1]][shown[1]] & LEVELS[p[2]][shown[2]]
            if not levels:
                return "(%d, %d) shows %r over %r: not the strip blended over the picture" % (x, y, shown, p)
            black += 0 in levels
            white += 255 in levels
    pixels = len(rows) * len(rows[0])
    if black <= pixels * 7 // 10:
        return "only %d of %d pixels the strip's black" % (black, pixels)
    if white <= 40:
        return "no white text"
    return None


def overlay_over(rows, picture, rates):
    """What is wrong with the FPS overlay's rectangle on the screen (None:
    green segments of a frame rate, the picture beneath everywhere else)."""
    green = frozenset((x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p == FPS_GREEN)
    if green not in rates:
        return "the green is no frame rate's segments"
    for y, (row, under) in enumerate(zip(rows, picture)):
        for x, (shown, p) in enumerate(zip(row, under)):
            if (x, y) not in green and shown != p:
                return "(%d, %d) shows %r, not the picture's %r" % (x, y, shown, p)
    return None


def strip_fault(rows):
    """What is wrong with a look at the strip's rectangle over the running
    game, the frame beneath not known (None: it shows the strip): the
    strip's black and white text at 218/255, and the picture through it (the
    demo's ground, less than half of which is black)."""
    pixels = [p for row in rows for p in row]
    if sum(1 for p in pixels if max(p) <= BLACK_OVER_ANYTHING) <= len(pixels) * 7 // 10:
        return "not the strip's black"
    if sum(1 for p in pixels if min(p) >= WHITE_OVER_ANYTHING) <= 40:
        return "no white text"
    if sum(1 for p in pixels if p == (0, 0, 0)) > len(pixels) // 2:
        return "opaque: nothing of the picture shows through"
    return None


def strip_text(rows):
    """The pixels of the strip's white text in a look at it."""
    return frozenset((x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if min(p) >= WHITE_OVER_ANYTHING)


def overlay_fault(rows, rates):
    """Whether a look at the FPS overlay's rectangle over the running game is
    wrong: green segments of a frame rate, standing on the picture (the
    demo's sky) with no black box around them."""
    green = frozenset((x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p == FPS_GREEN)
    others = [p for row in rows for p in row if p != FPS_GREEN]
    return green not in rates or sum(1 for p in others if p == (0, 0, 0)) > len(others) // 2


def fps_rates(width, height):
    """The green pixels of every frame rate from 0.0 to 99.9 in an overlay of
    this size."""
    return {frozenset(fps_segments("%.1f" % (tenths / 10), width, height)) for tenths in range(1000)}


def same_outside(look, wanted, width, rects):
    """Whether a look at the screen is the wanted pixels everywhere outside
    the rectangles (both in the display's byte order, rows `width` wide)."""
    row = width * 4
    for r in range(len(look) // row):
        spans = sorted((left, right) for left, top, right, bottom in rects if top <= r < bottom) + [(width, width)]
        x = 0
        for left, right in spans:
            start, end = r * row + x * 4, r * row + left * 4
            if look[start:end] != wanted[start:end]:
                return False
            x = max(x, right)
    return True


def crop(rows, rect):
    left, top, right, bottom = rect
    return [row[left:right] for row in rows[top:bottom]]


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

    def looks_at_a_screenshot(self, run, screen, origin, width, height):
        """Takes a screenshot with the real F8 while looking at a rectangle of
        the screen every millisecond or so; answers the PNG and the different
        looks (in the display's byte order). The screenshot is the frame the
        game had just produced, which reaches the screen right after it and
        stays there for about a frame."""
        before = set(glob.glob(run.path("snap", "*.png")))
        run.focus("main")
        key = subprocess.Popen(["xdotool", "key", "F8"], env=dict(os.environ, DISPLAY=os.environ["ZORV_TEST_DISPLAY"]),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        looks = collections.deque(maxlen=120)
        path, end = None, time.time() + 15
        while time.time() < end:
            look = screen.grab_raw_changed(origin[0], origin[1], width, height, looks[-1] if looks else None)
            if look is not None:
                looks.append(look)
            if path is None:
                new = set(glob.glob(run.path("snap", "*.png"))) - before
                if new:
                    path = new.pop()
                    # The file is written before the frame is painted.
                    end = time.time() + 0.4
            time.sleep(0.001)
        key.wait()
        if path is None:
            self.fail("the screenshot hotkey wrote no PNG")
        return path, looks

    def shot_on_screen(self, run, screen, origin, scale, rows_shown):
        """Takes a screenshot with the real F8 (looks_at_a_screenshot) and
        answers the frame saved (rows of (r, g, b)), how many of its first
        `rows_shown` rows the closest look got wrong (0: a look showed exactly
        that frame, scaled by `scale` from `origin`; below those rows the strip
        tells where the screenshot went) and the number of different looks.
        A frozen or stale picture never shows the screenshot's frame."""
        width, height = 320 * scale, rows_shown * scale
        path, looks = self.looks_at_a_screenshot(run, screen, origin, width, height)
        wanted = frame_on_screen(path, 320, rows_shown, width, height)
        row = width * 4
        wrong_rows = min(len({r // scale for r in range(height)
                              if look[r * row:(r + 1) * row] != wanted[r * row:(r + 1) * row]})
                         for look in looks)
        return png_pixels(path), wrong_rows, len(looks)

    def assert_game_on_screen(self, run, origin, scale, rows_shown):
        """The game's picture, scaled by `scale` from `origin` (screen), is on
        the display, pixel for pixel, and live: screenshots taken a moment
        apart were each on the screen as the game produced them, and they
        differ where the game moves. On a busy machine a screenshot's frame
        can stay on the screen for a shorter time than a look at the whole
        picture takes (the fullscreen picture is four megabytes a look), or
        not be painted at all when the next frame comes first, so up to
        twelve screenshots are taken for two that were seen; a frozen or
        stale screen shows none of them."""
        screen = Screen(os.environ["ZORV_TEST_DISPLAY"])
        self.addCleanup(screen.close)
        # The picture moves by itself, with no key pressed: each screenshot
        # below shows a message, and showing one repaints the window, which
        # would put the screenshot's frame on a screen otherwise frozen.
        width, height = 320 * scale, rows_shown * scale
        first = screen.grab_raw(origin[0], origin[1], width, height)
        moved, end = 0, time.time() + 5
        while moved < 20 and time.time() < end:
            time.sleep(0.05)
            look = screen.grab_raw(origin[0], origin[1], width, height)
            row = width * 4
            moved = len({r // scale for r in range(height) if look[r * row:(r + 1) * row] != first[r * row:(r + 1) * row]})
        self.assertGreaterEqual(moved, 20, "at scale %d the picture on the screen stood still for 5 s" % scale)
        seen, missed = [], []
        for _ in range(12):
            frame, wrong_rows, looks = self.shot_on_screen(run, screen, origin, scale, rows_shown)
            if wrong_rows == 0:
                seen.append(frame)
            else:
                missed.append((wrong_rows, looks))
            if len(seen) == 2:
                break
            time.sleep(0.3)
        self.assertEqual(len(seen), 2, "at scale %d the screen did not show the frames the screenshots saved; "
                         "(frame rows of %d wrong in the closest look, looks) for each screenshot missed: %r"
                         % (scale, rows_shown, missed))
        moved = [y for y in range(rows_shown) if seen[0][y] != seen[1][y]]
        self.assertGreaterEqual(len(moved), 20, "the game hardly moved between the two screenshots")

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

    def test_the_strip_and_the_fps_overlay_over_the_idle_picture(self):
        """Over a picture known to the pixel, the idle picture at twice its
        size: the strip is blended over it and the FPS digits stand on it,
        as worked out here from the picture."""
        run = self.start(setup=bios_and(), as_player=True)
        run.wait_main()
        run.keys("main", "F12", "F6")  # the FPS overlay; a message in the strip
        state = run.wait_until(lambda s: s["statusVisible"] and s["fpsVisible"], what="the strip and the FPS overlay")
        self.assertEqual(run.client_size(), (640, 480))
        ox, oy = state["clientOrigin"]
        strip, fps = state["statusRect"], state["fpsRect"]
        rates = fps_rates(fps[2] - fps[0], fps[3] - fps[1])
        picture = [[idle_pixel(c // 2, r // 2) for c in range(640)] for r in range(480)]
        end = time.time() + 10
        while True:
            # A new message keeps the strip on for 3 s more.
            run.post(WM_KEYDOWN, VK_F6, key_lparam())
            run.post(WM_KEYUP, VK_F6, key_lparam(previous=True, transition=True))
            time.sleep(0.2)
            rows = screen_pixels(ox, oy, 640, 480)
            faults = (strip_over(crop(rows, strip), crop(picture, strip)),
                      overlay_over(crop(rows, fps), crop(picture, fps), rates))
            if faults == (None, None) or time.time() > end:
                break
        self.assertEqual(faults, (None, None), "(the strip, the FPS overlay) on the screen")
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
        # The test display is 1280x1024: the 4:3 picture fills its width,
        # four times 320x240, between two black bands of 32 rows.
        self.assertEqual(state["screen"], [0, 0, 1280, 1024])
        for top in (0, 992):
            band = [p for row in screen_pixels(0, top, 1280, 32) for p in row]
            self.assertEqual(band.count((0, 0, 0)), len(band), "the band at row %d is not black" % top)
        for y in (32, 991):
            self.assertTrue(any(p != (0, 0, 0) for p in screen_pixels(0, y, 1280, 1)[0]),
                            "the picture does not reach row %d" % y)
        self.assert_game_on_screen(run, (0, 32), 4, 200)
        # The menu overlay, shown when the pointer reaches the top edge,
        # draws the menu's items over the picture.
        xdotool("mousemove", 640, 300)
        xdotool("mousemove", 640, 0)
        end = time.time() + 10
        while True:
            band = [p for row in screen_pixels(0, 0, 400, 18) for p in row]
            background = max(set(band), key=band.count)
            dark = sum(1 for p in band if max(p) < 90)
            if (background[0] == background[1] == background[2] > 160 and band.count(background) > len(band) // 2
                    and dark > 100) or time.time() > end:
                break
            time.sleep(0.05)
        self.assertTrue(background[0] == background[1] == background[2] > 160,
                        "the top edge shows %r, not the menu's grey" % (background,))
        self.assertGreater(band.count(background), len(band) // 2)
        self.assertGreater(dark, 100, "no menu texts in the overlay")
        self.assertEqual(run.close(), 0)

    def test_the_status_strip_and_the_fps_overlay_over_the_running_game(self):
        run = self.start_demo()
        state = self.wait_strip_hidden(run)
        run.keys("main", "F12", "F6")  # the FPS overlay; the next save-state slot, which the strip names
        state = run.wait_until(lambda s: s["statusVisible"] and s["fpsVisible"] and s["fps"] != "--.-",
                               what="the strip and a measured frame rate")
        ox, oy = state["clientOrigin"]
        width, height = run.client_size()
        scale = width // 320
        self.assertEqual((width, height), (320 * scale, 240 * scale))
        strip_rect, fps_rect = state["statusRect"], state["fpsRect"]
        sl, st, sr, sb = strip_rect
        fl, ft, fr, fb = fps_rect
        rates = fps_rates(fr - fl, fb - ft)
        screen = Screen(os.environ["ZORV_TEST_DISPLAY"])
        self.addCleanup(screen.close)

        # Against the game's own screenshot (F8, which leaves both out): a
        # look at the window that shows the screenshot's frame wherever
        # neither stands shows the strip blended over that frame and the
        # digits on it. As in assert_game_on_screen, a screenshot's frame may
        # be gone before a look catches it: up to twelve are taken.
        missed = []
        for _ in range(12):
            path, looks = self.looks_at_a_screenshot(run, screen, (ox, oy), width, height)
            wanted = frame_on_screen(path, 320, 240, width, height)
            picture = raw_rows(wanted, width)
            faults = []
            for look in looks:
                if not same_outside(look, wanted, width, [strip_rect, fps_rect]):
                    continue
                rows = raw_rows(look, width)
                faults.append(strip_over(crop(rows, strip_rect), crop(picture, strip_rect))
                              or overlay_over(crop(rows, fps_rect), crop(picture, fps_rect), rates))
                if faults[-1] is None:
                    break
            if None in faults:
                break
            missed.append(faults[:3])
            time.sleep(0.3)
        self.assertLess(len(missed), 12, "no look showed a screenshot's frame with the strip and the overlay over it "
                        "as worked out; the faults of the looks that showed the frame, for each screenshot: %r"
                        % missed)

        # No frame reaches the screen without them: the game runs on while
        # both rectangles are looked at thousands of times, the strip kept on
        # by a new message (F6) within its 3 seconds. The screenshots'
        # messages go first (the strip hides), so that every look from the
        # first that shows the strip shows a slot's message.
        self.wait_strip_hidden(run)
        run.post(WM_KEYDOWN, VK_F6, key_lparam())
        run.post(WM_KEYUP, VK_F6, key_lparam(previous=True, transition=True))
        run.wait_until(lambda s: s["statusVisible"], what="the strip")
        shown = time.time() + 30
        while strip_fault(raw_rows(screen.grab_raw(ox + sl, oy + st, sr - sl, sb - st), sr - sl)):
            self.assertLess(time.time(), shown, "the strip's message did not reach the screen")
            time.sleep(0.001)
        strips, overlays = collections.Counter(), collections.Counter()
        looks = 0
        end = time.time() + LOOKING_SECONDS
        message = time.time() + 0.5
        while time.time() < end:
            if time.time() > message:
                run.post(WM_KEYDOWN, VK_F6, key_lparam())
                run.post(WM_KEYUP, VK_F6, key_lparam(previous=True, transition=True))
                message = time.time() + 0.5
            strips[screen.grab_raw(ox + sl, oy + st, sr - sl, sb - st)] += 1
            overlays[screen.grab_raw(ox + fl, oy + ft, fr - fl, fb - ft)] += 1
            looks += 1
            time.sleep(0.001)
        self.assertGreater(looks, 300, "too few looks at the screen")
        no_strip = [(count, fault) for raw, count in strips.items()
                    for fault in [strip_fault(raw_rows(raw, sr - sl))] if fault]
        no_overlay = [count for raw, count in overlays.items()
                      if overlay_fault(raw_rows(raw, fr - fl), rates)]
        self.assertEqual((sum(c for c, _ in no_strip), sum(no_overlay)), (0, 0),
                         "of %d looks, (without the strip, without the FPS overlay); the strip's faults: %r"
                         % (looks, sorted(set(f for _, f in no_strip))[:5]))
        # The strip drawn into the game's frame and the strip painting
        # itself show the same text: one for each of the ten slot messages
        # (a look that caught the display halfway through taking a new frame
        # is seen once).
        texts = collections.Counter()
        for raw, count in strips.items():
            texts[strip_text(raw_rows(raw, sr - sl))] += count
        repeated = [(count, len(text), min(x for x, _ in text), max(x for x, _ in text))
                    for text, count in texts.items() if count > 1 and text]
        self.assertLessEqual(len(repeated), 10, "the strip shows its messages in more than one way; each text "
                             "seen more than once (looks, white pixels, first and last column): %r" % sorted(repeated))
        self.assertEqual(run.close(), 0)

    def test_load_roms_remark_and_the_first_frame_note_read_as_two_messages_in_the_strip(self):
        def setup(folder):
            bios_and("cheat=1\n")(folder)
            os.makedirs(os.path.join(folder, "save"))
            write_file(os.path.join(folder, "save"), "demo_cart.cht", "; my cheats\nNOT_A_HEADER\n")

        run = self.start(setup=setup, as_player=True)
        run.wait_main()
        run.load_rom(run.path("demo_cart.bin"))
        status = run.wait_status("ROM running")["status"]
        self.assertTrue(status.startswith("Verified cold boot: demo_cart.bin | Game ID "), status)
        self.assertTrue(status.endswith(" | .cht could not be loaded; using an empty cheat list"
                                        " | ROM running | native 320x240 video | live P1/P2 input"), status)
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
