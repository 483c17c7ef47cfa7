"""The main window: settings commands and Zorv.ini, integer scales,
fullscreen, Alt+Enter, the fullscreen menu overlay, focus loss, the close
request and the session's end with an unwritable cartridge save. What
reaches the screen is in test_screen.py."""

import os
import time
import unittest

from zorv_e2e import (IDCANCEL, IDOK, IDRETRY, WM_CLOSE, WM_ENDSESSION, WM_KEYDOWN, WM_KILLFOCUS,
                      WM_QUERYENDSESSION, WM_SYSKEYDOWN, WS_CLIPCHILDREN, WS_POPUP, WS_VISIBLE, ZorvTestCase,
                      bios_and, game_id, ini_values, key_lparam, prepare_player_prefix, write_file, xdotool)

VK_RETURN = 0x0D
VK_ESCAPE = 0x1B
VK_MENU = 0x12


class SettingsCommandTest(ZorvTestCase):
    def test_each_settings_command_is_saved_at_once(self):
        run = self.start(setup=bios_and())
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the window")
        ini = run.path("Zorv.ini")
        cases = [
            (1103, {"integer_scale": "3"}),
            (1101, {"integer_scale": "1"}),
            (1111, {"motion_smoothing": "1"}),
            (1112, {"hide_operation_messages": "1"}),
            (1112, {"hide_operation_messages": "0"}),
            (1113, {"display_four_three": "0"}),
            (1121, {"recording_format": "avi"}),
            (1120, {"recording_format": "mp4"}),
            (1136, {"video_filter": "crt_full"}),
            (1140, {"video_filter": "composite"}),
            (1141, {"full_speed_mute": "1"}),
            (1142, {"crt_full_brightness": "60"}),
            (1149, {"crt_full_brightness": "200"}),
            (1174, {"language": "fr"}),
            (1172, {"language": "en"}),
        ]
        for command, expected in cases:
            run.command(command)
            values = ini_values(ini)
            for key, value in expected.items():
                self.assertEqual(values[key], value, "after command %d" % command)
            if command == 1149:
                self.assertIn("CRT Full brightness: 200%", run.state()["status"])
        # Cheat commands do nothing while cheats are off.
        before = self.read(ini)
        run.command(1161)
        run.command(1162)
        self.assertEqual(self.read(ini), before)
        self.assertEqual(run.boxes(), [])
        self.assertEqual(run.close(), 0)

    def test_client_area_at_each_integer_scale(self):
        run = self.start(setup=bios_and())
        run.wait_main()
        for scale in (1, 2, 3, 4):
            run.command(1100 + scale)
            run.wait_until(lambda s: s["client"][2:] == [320 * scale, 240 * scale],
                           what="the %dx client area" % scale)
        self.assertEqual(run.close(), 0)


class FullscreenTest(ZorvTestCase):
    def test_fullscreen_covers_the_screen_and_comes_back_exactly(self):
        run = self.start(setup=bios_and())
        run.wait_main()
        before = run.wait_until(lambda s: s["enabled"] and s["style"] & WS_VISIBLE and s["client"][2:] == [640, 480],
                                what="the window")
        run.command(1110)
        full = run.wait_until(lambda s: s["window"] == s["screen"], what="fullscreen")
        self.assertTrue(full["style"] & WS_POPUP)
        self.assertTrue(full["style"] & WS_CLIPCHILDREN)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["fullscreen"], "0")  # saved with the next write
        run.command(1110)
        back = run.wait_until(lambda s: s["window"] == before["window"], what="the window again")
        self.assertEqual(back["style"], before["style"])
        self.assertEqual(back["exstyle"], before["exstyle"])
        self.assertEqual(back["client"], before["client"])
        # Escape leaves fullscreen; in a window it is an ordinary key.
        run.command(1110)
        run.wait_until(lambda s: s["window"] == s["screen"], what="fullscreen")
        run.send(WM_KEYDOWN, VK_ESCAPE, key_lparam(scan=1))
        run.wait_until(lambda s: s["window"] == before["window"], what="Escape to leave fullscreen")
        self.assertEqual(run.close(), 0)

    def test_alt_enter_held_down_toggles_once(self):
        run = self.start(setup=bios_and())
        run.wait_main()
        before = run.wait_until(lambda s: s["enabled"] and s["style"] & WS_VISIBLE and s["client"][2:] == [640, 480],
                                what="the window")
        run.send(WM_SYSKEYDOWN, VK_RETURN, key_lparam(scan=0x1C, context=True))
        for _ in range(5):
            run.send(WM_SYSKEYDOWN, VK_RETURN, key_lparam(scan=0x1C, context=True, previous=True))
        time.sleep(0.5)
        self.assertEqual(run.state()["window"], before["screen"])
        run.send(WM_SYSKEYDOWN, VK_RETURN, key_lparam(scan=0x1C, context=True))
        run.wait_until(lambda s: s["window"] == before["window"], what="the second Alt+Enter")
        # Closing in fullscreen records it; the next start comes back to it.
        run.command(1110)
        run.wait_until(lambda s: s["window"] == s["screen"], what="fullscreen")
        self.assertEqual(run.close(), 0)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["fullscreen"], "1")
        again = self.start(folder=run.folder)
        again.wait_main()
        again.wait_until(lambda s: s["window"] == s["screen"], seconds=30, what="fullscreen at start-up")
        self.assertEqual(again.close(), 0)


WM_KEYUP = 0x0101
VK_Z = 0x5A  # player 1's A button: each new press adds 1 to the demo's score
IDLE_PAD = b"\xff\xff"


class SessionEndTest(ZorvTestCase):
    """The demo keeps its score and player 1's pad word (bytes 6-7) in its
    cartridge save, which makes the save the window's record of what the
    game saw."""

    def test_focus_loss_and_the_requests_to_end_with_a_cartridge_save_that_cannot_be_written(self):
        def setup(folder):
            bios_and()(folder)
            write_file(folder, "presentation-trace.enabled", "")

        run = self.start(setup=setup)
        run.wait_main()
        rom = run.path("demo_cart.bin")
        run.load_rom(rom)
        run.wait_status("ROM running")
        sav = run.path("save", game_id(rom) + ".sav")

        def wait_pad(check, what):
            end = time.time() + 20
            while True:
                try:
                    data = self.read(sav)
                except OSError:
                    data = b""
                if len(data) == 32768 and check(data[6:8]):
                    return
                self.assertLess(time.time(), end, "the save never showed " + what)
                time.sleep(0.1)

        def press_a():
            run.post(WM_KEYDOWN, VK_Z, key_lparam(scan=0x2C))
            time.sleep(0.3)
            run.post(WM_KEYUP, VK_Z, key_lparam(scan=0x2C, previous=True, transition=True))
            time.sleep(0.3)

        def block_the_save():
            # The game writes its SRAM every frame: let the background writer
            # settle, put a folder where the save goes, and change the SRAM
            # (a press of A adds to the score) so that the save is due.
            time.sleep(1.0)
            for _ in range(50):
                try:
                    if os.path.isfile(sav):
                        os.remove(sav)
                    os.mkdir(sav)
                    break
                except OSError:
                    time.sleep(0.05)
            press_a()

        # Losing the focus releases a held key.
        run.post(WM_KEYDOWN, VK_Z, key_lparam(scan=0x2C))
        wait_pad(lambda pad: pad != IDLE_PAD, "A held")
        run.post(WM_KILLFOCUS)
        wait_pad(lambda pad: pad == IDLE_PAD, "A released after the focus loss")

        block_the_save()
        self.assertEqual(run.send(WM_QUERYENDSESSION)["result"], 0)
        # A close: Retry tries again at once, Cancel goes back to the game.
        run.post(WM_CLOSE)
        box = run.wait_box("Zorv - Not closed")
        self.assertIn("The cartridge save has not been written safely.", box["text"])
        self.assertEqual([b[0] for b in box["buttons"]], [IDRETRY, IDCANCEL])
        run.press(IDRETRY, "Zorv - Not closed")
        run.wait_box("Zorv - Not closed", other_than=box["handle"])
        run.press(IDCANCEL, "Zorv - Not closed")
        state = run.wait_until(lambda s: s["enabled"] and not run.boxes(), what="the game to go on")
        self.assertEqual(state["title"], "Zorv 0.0.8b")

        os.rmdir(sav)
        self.assertEqual(run.send(WM_QUERYENDSESSION)["result"], 1)
        self.assertEqual(len(self.read(sav)), 32768)
        # The session did not end after all: nothing happens.
        run.send(WM_ENDSESSION, 0)
        self.assertTrue(run.state()["ok"])
        self.assertEqual(run.boxes(), [])

        # The session ends with nothing writable: every write of the destroy
        # handling is tried, then each failure has its box, in this order.
        block_the_save()
        os.remove(run.path("Zorv.ini"))
        os.mkdir(run.path("Zorv.ini"))
        for name in ("presentation-trace.csv", "Zorv-performance-diagnostic.txt"):
            path = run.path("save", name)
            if os.path.isfile(path):
                os.remove(path)
            os.mkdir(path)
        run.post(WM_ENDSESSION, 1)
        captions = []
        box = {"handle": None}
        for _ in range(4):
            box = run.wait_box("Zorv - ", other_than=box["handle"])
            captions.append(box["caption"])
            run.press(IDOK, box["caption"])
        self.assertEqual(captions, ["Zorv - configuration not saved", "Zorv - presentation trace not saved",
                                    "Zorv - performance diagnostic not saved", "Zorv - Cartridge save not written"])
        self.assertTrue(box["text"].startswith("The cartridge save could not be written before exit:\n\n"), box["text"])
        self.assertEqual(run.wait_exit(), 0)


OVERLAY = "Zorv.fullscreen.menu.overlay"
OPEN_MENU = "#32768"
MENU = ["&File", "&View", "&Input", "&Language", "&Help"]


class MenuOverlayTest(ZorvTestCase):
    def test_in_fullscreen_the_menu_overlay_follows_the_pointer_and_opens_the_menus(self):
        # In a prefix that hands the window to a window manager, as a
        # player's does: where Wine keeps windows to itself, on a display
        # without a window manager, it gives the X focus to the root window
        # when a menu closes, and a window without the focus does not see
        # the pointer come back to the top.
        run = self.start(setup=bios_and(), prefix=prepare_player_prefix())
        run.wait_main()
        run.wait_until(lambda s: s["enabled"] and os.path.isfile(run.path("Zorv.ini")), what="the window")
        run.command(1110)
        screen = run.wait_until(lambda s: s["window"] == s["screen"], what="fullscreen")["screen"]
        run.focus("main")

        def overlay():
            return run.windows(OVERLAY)[0]

        def wait_overlay(visible):
            end = time.time() + 10
            while overlay()["visible"] != visible:
                self.assertLess(time.time(), end, "the overlay did not become %s" % ("shown" if visible else "hidden"))
                time.sleep(0.05)
            return overlay()

        def open_menus():
            return [w for w in run.windows(OPEN_MENU) if w["visible"]]

        def escape_menu():
            xdotool("key", "Escape")
            end = time.time() + 10
            while open_menus():
                self.assertLess(time.time(), end, "Escape did not close the menu")
                time.sleep(0.05)

        def click_for_menu(x):
            xdotool("mousemove", x, 5, "click", 1)
            end = time.time() + 10
            while not open_menus():
                self.assertLess(time.time(), end, "no menu opened")
                time.sleep(0.05)
            return open_menus()[0]["rect"]

        # The items stand side by side from the left, each its text's width
        # (at least 24) plus 24 pixels.
        metrics = run.probe.ask("text-widths " + "|".join(MENU))
        height = max(metrics["menuHeight"], 20)
        lefts = [0]
        for width in metrics["widths"]:
            lefts.append(lefts[-1] + max(width, 24) + 24)

        self.assertFalse(overlay()["visible"])
        xdotool("mousemove", 400, 4)
        time.sleep(0.5)
        self.assertFalse(overlay()["visible"])
        # The top four pixels show it over the whole width, one menu bar high.
        xdotool("mousemove", 400, 3)
        self.assertEqual(wait_overlay(True)["rect"], [0, 0, screen[2], height])
        # Leaving it downwards hides it, even within a menu bar's height of it.
        xdotool("mousemove", 400, height + 5)
        wait_overlay(False)
        xdotool("mousemove", 400, 0)
        wait_overlay(True)

        # Right of the last item a click opens nothing.
        xdotool("mousemove", lefts[-1] + 30, 5, "click", 1)
        time.sleep(0.5)
        self.assertEqual(open_menus(), [])
        # An item's menu opens under it; Escape closes it, and with the
        # pointer still at the top the overlay stays.
        self.assertEqual(click_for_menu(lefts[3] + 10)[:2], [lefts[3], height])
        escape_menu()
        self.assertTrue(overlay()["visible"])
        self.assertEqual(run.state()["window"], screen)
        # While the menu is open the overlay stays wherever the pointer goes;
        # when the menu closes with the pointer lower down, it goes.
        menu = click_for_menu(lefts[0] + 10)
        self.assertEqual(menu[:2], [0, height])
        xdotool("mousemove", menu[0] + 20, (menu[1] + menu[3]) // 2)
        time.sleep(0.5)
        self.assertTrue(overlay()["visible"])
        escape_menu()
        wait_overlay(False)
        # A command chosen there reaches the window: File / Exit, the last item.
        xdotool("mousemove", 400, 0)
        wait_overlay(True)
        menu = click_for_menu(lefts[0] + 10)
        xdotool("mousemove", menu[0] + 20, menu[3] - 6, "click", 1)
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["fullscreen"], "1")


if __name__ == "__main__":
    unittest.main()
