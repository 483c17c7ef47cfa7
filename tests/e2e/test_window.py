"""The main window: settings commands and Zorv.ini, integer scales,
fullscreen, Alt+Enter and the close request with an unwritable cartridge
save. What reaches the screen is in test_screen.py."""

import os
import time
import unittest

from zorv_e2e import (IDCANCEL, WM_KEYDOWN, WM_SYSKEYDOWN, WS_CLIPCHILDREN, WS_POPUP, WS_VISIBLE,
                      ZorvTestCase,
                      bios_and, game_id, ini_values, key_lparam)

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


class CloseTest(ZorvTestCase):
    def test_a_cartridge_save_that_cannot_be_written_keeps_the_window_open(self):
        run = self.start(setup=bios_and())
        run.wait_main()
        rom = run.path("demo_cart.bin")
        run.load_rom(rom)
        run.wait_status("ROM running")
        sav = run.path("save", game_id(rom) + ".sav")
        # The game writes its SRAM every frame: let the background writer
        # settle, then put a folder where the save goes.
        time.sleep(1.0)
        for _ in range(50):
            try:
                if os.path.isfile(sav):
                    os.remove(sav)
                os.mkdir(sav)
                break
            except OSError:
                time.sleep(0.05)
        # The SRAM changes only when the game changes it: a press of A adds
        # to the score, so the save is due again and cannot be written.
        run.send(WM_KEYDOWN, 0x5A, key_lparam(scan=0x2C))
        time.sleep(0.3)
        run.send(0x0101, 0x5A, key_lparam(scan=0x2C, previous=True, transition=True))
        time.sleep(0.3)
        run.post(0x0010)  # WM_CLOSE
        box = run.wait_box("Zorv - Not closed")
        self.assertIn("The cartridge save has not been written safely.", box["text"])
        self.assertEqual([b[0] for b in box["buttons"]], [4, 2])  # Retry, Cancel
        run.press(IDCANCEL, "Zorv - Not closed")
        state = run.wait_until(lambda s: s["enabled"], what="the game to go on")
        self.assertEqual(state["title"], "Zorv 0.0.8b")
        self.assertIsNone(run.process.poll())
        os.rmdir(sav)
        self.assertEqual(run.close(), 0)
        self.assertEqual(len(self.read(sav)), 32768)


if __name__ == "__main__":
    unittest.main()
