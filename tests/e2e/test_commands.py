"""The hotkeys and menu commands with the demo cartridge running.

Keys are posted to the main window as WM_KEYDOWN / WM_KEYUP; what the game
did is read back from the files Zorv writes: the slot files (the work RAM and
SRAM inside their payload) and the cartridge save (the demo keeps its score
and its boot count there).
"""

import hashlib
import os
import re
import subprocess
import time
import unittest

from zorv_e2e import (IDCANCEL, IDOK, WM_COMMAND, WM_KEYDOWN, WM_KEYUP, ZorvTestCase, install_test_bios, key_lparam,
                      to_windows_path, write_file, ini_values)

VK_BACK = 0x08
VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F12 = 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7B
VK_Z = 0x5A  # player 1's A button: each new press adds 1 to the score

# The slot file: a 96-byte header, then the payload ("QIMS" frame of 8 bytes,
# then the memory section: its version, 64 KiB sound RAM, 64 KiB work RAM,
# 32 KiB SRAM).
HEADER = 96
WORK_RAM = HEADER + 8 + 2 + 65536
SRAM = WORK_RAM + 65536
SRAM_BYTES = 32768
# The demo's variables (big-endian words).
WORK_FRAMES, WORK_SCORE, WORK_BOOTS = 0x00, 0x10, 0x12
SAVE_SCORE, SAVE_BOOTS = 0x04, 0x0A


def word(data, offset):
    return (data[offset] << 8) | data[offset + 1]


def with_demo(extra_ini=""):
    def setup(folder):
        install_test_bios(folder)
        write_file(folder, "Zorv.ini", "integer_scale=1\n" + extra_ini)
    return setup


class CommandsTestCase(ZorvTestCase):
    def start_demo(self, extra_ini="", folder=None):
        run = self.start(folder=folder, setup=None if folder else with_demo(extra_ini))
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the main window to be usable")
        self.load_demo(run)
        # The demo counts its boot in the SRAM at once, so its cartridge save
        # appears, named by the game identity.
        self.game_id = None
        end = time.time() + 20
        while self.cartridge_save(run) is None:
            self.assertLess(time.time(), end, "the demo's cartridge save did not appear")
            time.sleep(0.1)
        return run

    def load_demo(self, run):
        """File / Load ROM with the demo cartridge; answers the status line."""
        return self.load_cartridge(run, "demo_cart.bin")

    def load_cartridge(self, run, image):
        """File / Load ROM with one of the test images; answers the status line."""
        run.post(WM_COMMAND, 1001, 0)
        cart = to_windows_path(os.path.join(self.images(), image))
        end = time.time() + 30
        while True:
            answer = run.probe.ask("open-file " + cart)
            if answer["ok"]:
                break
            self.assertLess(time.time(), end, "the open-file dialog did not appear")
            time.sleep(0.1)
        return run.wait_until(lambda s: "ROM running" in s.get("status", ""), seconds=30,
                              what="the game to run")["status"]

    # --- keys ---
    def key(self, run, vk, hold=0.0):
        run.post(WM_KEYDOWN, vk, key_lparam(repeat=1))
        if hold:
            time.sleep(hold)
        run.post(WM_KEYUP, vk, key_lparam(repeat=1, previous=True, transition=True))

    def press_a(self, run, times):
        for _ in range(times):
            self.key(run, VK_Z, hold=0.4)
            time.sleep(0.4)

    def status_after(self, run, vk, prefix, seconds=20):
        """Presses the key and waits for a new status text that starts with the prefix."""
        before = run.state().get("status", "")
        self.key(run, vk)
        return run.wait_until(lambda s: s.get("status", "").startswith(prefix) and s.get("status") != before,
                              seconds=seconds, what="a new status starting with %r" % prefix)["status"]

    def expect_status(self, run, vk, text, seconds=20):
        self.key(run, vk)
        run.wait_until(lambda s: s.get("status") == text, seconds=seconds, what="the status %r" % text)

    # --- files ---
    def cartridge_save(self, run):
        names = [n for n in os.listdir(run.path("save")) if n.endswith(".sav")]
        if len(names) != 1:
            return None
        self.game_id = names[0][:-4]
        data = self.read(run.path("save", names[0]))
        return data if len(data) == SRAM_BYTES else None

    def wait_score(self, run, score, seconds=20):
        end = time.time() + seconds
        last = None
        while time.time() < end:
            data = self.cartridge_save(run)
            if data is not None:
                last = word(data, SAVE_SCORE)
                if last == score:
                    return data
            time.sleep(0.1)
        self.fail("the cartridge save never showed score %d (last %r)" % (score, last))

    def slot_path(self, run, slot):
        return run.path("save", "%s.%d.rts" % (self.game_id, slot))

    def save_to_slot(self, run, slot):
        """F5 and wait until the write is reported; answers the file's bytes."""
        self.key(run, VK_F5)
        status = run.wait_until(lambda s: s.get("status", "").startswith("Save state stored safely: "), seconds=30,
                                what="the slot file to be written")["status"]
        expected = to_windows_path(self.slot_path(run, slot))
        self.assertTrue(status.endswith(expected), status)
        return self.read(self.slot_path(run, slot))


class SaveStateTest(CommandsTestCase):
    def test_f7_restores_the_saved_frame_and_sram_while_f5_and_f6_save_into_slots(self):
        run = self.start_demo()
        self.press_a(run, 3)
        self.wait_score(run, 3)

        slot0 = self.save_to_slot(run, 0)
        self.assertEqual(word(slot0, WORK_RAM + WORK_SCORE), 3)
        self.assertEqual(slot0[16:48].hex(), self.game_id)

        # The game moves on: two more points, some seconds of frames.
        self.press_a(run, 2)
        self.wait_score(run, 5)
        time.sleep(1.0)
        self.expect_status(run, VK_F6, "Save-state slot: 1")
        slot1 = self.save_to_slot(run, 1)
        self.assertEqual(word(slot1, WORK_RAM + WORK_SCORE), 5)
        elapsed = word(slot1, WORK_RAM + WORK_FRAMES) - word(slot0, WORK_RAM + WORK_FRAMES)
        self.assertGreater(elapsed, 0)

        # Nine more presses come round to slot 0 again.
        for n in list(range(2, 10)) + [0]:
            self.expect_status(run, VK_F6, "Save-state slot: %d" % n)

        status = self.status_after(run, VK_F7, "Save state restored completely: ")
        self.assertEqual(status, "Save state restored completely: " + to_windows_path(self.slot_path(run, 0)))
        # The restored SRAM reaches the cartridge save exactly as it was saved.
        sav = self.wait_score(run, 3)
        self.assertEqual(sav, slot0[SRAM:SRAM + SRAM_BYTES])

        # Back at slot 0's frame: a save right away is from just after it,
        # well before the frame of slot 1.
        self.expect_status(run, VK_F6, "Save-state slot: 1")
        self.expect_status(run, VK_F6, "Save-state slot: 2")
        slot2 = self.save_to_slot(run, 2)
        self.assertEqual(word(slot2, WORK_RAM + WORK_SCORE), 3)
        self.assertEqual(word(slot2, WORK_RAM + WORK_BOOTS), word(slot0, WORK_RAM + WORK_BOOTS))
        since = word(slot2, WORK_RAM + WORK_FRAMES) - word(slot0, WORK_RAM + WORK_FRAMES)
        self.assertGreaterEqual(since, 0)
        self.assertLess(since, elapsed)
        self.assertEqual(run.close(), 0)

    def test_a_bad_slot_file_leaves_the_running_game_as_it_was(self):
        run = self.start_demo()
        good = self.save_to_slot(run, 0)
        self.press_a(run, 2)
        self.wait_score(run, 2)
        path = self.slot_path(run, 0)

        other = bytearray(good)
        other[16:48] = hashlib.sha256(b"another game").digest()
        other[48:80] = bytes(32)
        other[48:80] = hashlib.sha256(bytes(other)).digest()
        flipped = bytearray(good)
        flipped[WORK_RAM + 0x100] ^= 0x01
        prefix = "Load state failed; the running game is unchanged: "
        cases = [
            ("header only", good[:96], None),
            ("another game", bytes(other), prefix + "The runtime state belongs to a different normalized ROM."),
            ("one flipped byte", bytes(flipped), prefix + "The runtime-state integrity check failed."),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                with open(path, "wb") as f:
                    f.write(data)
                status = self.status_after(run, VK_F7, "Load state failed")
                if expected is None:
                    self.assertTrue(status.startswith(prefix) and len(status) > len(prefix), status)
                else:
                    self.assertEqual(status, expected)
                self.assertEqual(self.read(path), data)  # the file is left alone
        # Still the same game, still running: its score was not rewound and
        # it still counts.
        time.sleep(0.5)
        self.assertEqual(word(self.cartridge_save(run), SAVE_SCORE), 2)
        self.press_a(run, 1)
        self.wait_score(run, 3)

        # With slot 0's own file gone, the legacy name is read.
        os.remove(path)
        legacy = run.path("save", self.game_id + ".rts")
        with open(legacy, "wb") as f:
            f.write(good)
        status = self.status_after(run, VK_F7, "Save state restored completely: ")
        self.assertEqual(status, "Save state restored completely: " + to_windows_path(legacy))
        self.wait_score(run, 0)
        self.assertEqual(run.close(), 0)


WM_SYSCOMMAND, SC_MINIMIZE, SC_RESTORE = 0x0112, 0xF020, 0xF120


class SpeedAndOverlayTest(CommandsTestCase):
    def fps_over(self, run, seconds):
        """The FPS display's readings over some seconds, each new value once."""
        readings = []
        end = time.time() + seconds
        while time.time() < end:
            text = run.state().get("fps", "")
            if re.fullmatch(r"\d+\.\d", text) and (not readings or readings[-1] != float(text)):
                readings.append(float(text))
            time.sleep(0.25)
        return readings

    def test_f12_shows_the_frame_rate_and_backspace_runs_at_full_speed(self):
        run = self.start_demo()
        self.expect_status(run, VK_F12, "FPS display: on (excluded from screenshots and recordings).")
        self.assertTrue(run.state()["fpsVisible"])
        self.assertTrue(self.fps_over(run, 2), "no frame rate was shown")
        # Presenting through Wine's software renderer costs more than a frame
        # period, so the speeds are measured with the window minimised: the
        # pictures are then not drawn and the emulation alone sets the pace.
        run.post(WM_SYSCOMMAND, SC_MINIMIZE, 0)
        run.wait_until(lambda s: s["client"][2:] == [0, 0], what="the window to be minimised")
        paced = self.fps_over(run, 4)
        self.expect_status(run, VK_BACK, "Full speed enabled.")
        fast = self.fps_over(run, 8)
        self.expect_status(run, VK_BACK, "Full speed disabled.")
        slow = self.fps_over(run, 5)
        print("\nFPS minimised: paced %r, full speed %r, paced again %r" % (paced, fast, slow))
        # About 60 when paced (59.92 in this video mode), above what pacing
        # allows at full speed (by how much depends on the host's load).
        self.assertTrue(50.0 <= max(paced[1:] or paced) <= 65.0, paced)
        self.assertGreater(max(fast), 70.0)
        self.assertTrue(50.0 <= slow[-1] <= 65.0, slow)

        run.post(WM_SYSCOMMAND, SC_RESTORE, 0)
        self.expect_status(run, VK_F12, "FPS display: off.")
        self.assertFalse(run.state()["fpsVisible"])
        self.assertEqual(run.close(), 0)


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


class ScreenshotTest(CommandsTestCase):
    # The golden-frame cartridge's steady picture (every frame from its
    # fourth on), as the machine's own test keeps it: the hash of the
    # 320x240 frame's 0xAARRGGBB words in memory order, which are the PNG's
    # BGRA bytes. Its display window is columns 0-255 of lines 8-231, opaque
    # black around it.
    GOLDEN_STEADY_FRAME = 0x9f2518bd4e46da6f

    def test_f8_saves_the_frame_without_the_fps_digits_and_only_a_failure_shows_while_messages_are_hidden(self):
        def setup(folder):
            with_demo("display_four_three=0\nhide_operation_messages=1\n")(folder)
            write_file(folder, "snap", "a file where the folder should be")

        run = self.start(setup=setup)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the main window to be usable")
        self.load_cartridge(run, "video_golden_cart.bin")
        self.key(run, VK_F12)
        run.wait_until(lambda s: s["fpsVisible"] and re.fullmatch(r"\d+\.\d", s.get("fps", "")), seconds=20,
                       what="the frame rate on show")

        # "snap" is a file: the error is shown although information is hidden.
        status = self.status_after(run, VK_F8, "Screenshot could not be saved")
        self.assertTrue(status.startswith("Screenshot could not be saved to the snap folder beside Zorv.exe. "
                                          "Details: Creating the snap directory"), status)
        self.assertEqual(self.read(run.path("snap")), b"a file where the folder should be")

        os.remove(run.path("snap"))
        before = run.state()["status"]
        self.key(run, VK_F8)
        end = time.time() + 20
        while not (os.path.isdir(run.path("snap")) and os.listdir(run.path("snap"))):
            self.assertLess(time.time(), end, "no screenshot appeared")
            time.sleep(0.1)
        time.sleep(0.5)
        self.assertEqual(run.state()["status"], before)  # a success is an operation message
        names = os.listdir(run.path("snap"))
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"^Zorv-\d{8}-\d{6}-\d{3}\.png$")
        png = run.path("snap", names[0])
        checked = subprocess.run(["pngcheck", "-q", png], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        size = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                               png], capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(size, "256,224")  # the display window, 4:3 off
        bgra = subprocess.run(["ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "bgra", "-"],
                              capture_output=True, check=True).stdout
        self.assertEqual(len(bgra), 256 * 224 * 4)
        black = bytes([0, 0, 0, 0xFF])
        frame = bytearray(black * (320 * 8))
        for row in range(224):
            frame += bgra[row * 1024:(row + 1) * 1024] + black * 64
        frame += black * (320 * 8)
        self.assertEqual(hex(fnv1a64(frame)), hex(self.GOLDEN_STEADY_FRAME))
        self.assertEqual(run.close(), 0)


class HotkeyMessagesTest(CommandsTestCase):
    def test_without_a_game_the_state_and_recording_hotkeys_say_why_not(self):
        run = self.start(setup=with_demo("hide_operation_messages=1\n"))
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the main window to be usable")
        self.expect_status(run, VK_F5, "Save state failed: no game is currently running.")
        self.expect_status(run, VK_F7, "Load state failed: no game is currently running.")
        self.expect_status(run, VK_F9, "Recording could not start: no game frame is currently running.")
        self.expect_status(run, VK_F10, "No recording is currently active.")
        # The slot still cycles, but its message is an operation message.
        before = run.state()["status"]
        self.key(run, VK_F6)
        time.sleep(0.5)
        self.assertEqual(run.state()["status"], before)
        self.assertEqual(run.state()["title"], "Zorv 0.0.8b")
        self.assertEqual(run.close(), 0)

    def test_a_recording_that_cannot_start_leaves_the_title_alone(self):
        run = self.start_demo()
        status = self.status_after(run, VK_F9, "Could not start ")
        self.assertTrue(status.startswith("Could not start MP4 recording. Details: "), status)
        self.assertEqual(run.state()["title"], "Zorv 0.0.8b")
        self.expect_status(run, VK_F10, "No recording is currently active.")
        self.assertEqual(run.close(), 0)


def from_windows_path(path):
    return path[2:].replace("\\", "/") if path.startswith("Z:") else path


class RecordingStopsTest(CommandsTestCase):
    """Whatever ends a recording, the title loses "[REC]" at once and the
    file is finished; only the stop hotkey says where it went."""

    def start_recording(self, run):
        self.key(run, VK_F9)
        state = run.wait_until(lambda s: s.get("status", "").startswith(("Recording fast AVI", "Could not start AVI")),
                               what="the recording to start")
        self.assertTrue(state["status"].startswith("Recording fast AVI"), state["status"])
        run.wait_until(lambda s: s["title"] == "Zorv 0.0.8b  [REC]", what="the recording mark")
        time.sleep(1.0)

    def finished(self, run, count):
        """The title without the mark and `count` finished AVI files."""
        self.assertEqual(run.state()["title"], "Zorv 0.0.8b")
        names = sorted(n for n in os.listdir(run.path("record")) if n.endswith(".avi"))
        self.assertEqual(len(names), count, names)
        self.assertTrue(all(os.path.getsize(run.path("record", n)) > 0 for n in names), names)

    def test_a_load_a_restart_the_stop_hotkey_and_load_rom_each_end_the_recording(self):
        run = self.start_demo("recording_format=avi\n")
        self.save_to_slot(run, 0)

        self.start_recording(run)
        status = self.status_after(run, VK_F7, "Save state restored completely: ")
        self.assertEqual(status, "Save state restored completely: " + to_windows_path(self.slot_path(run, 0)))
        self.finished(run, 1)

        self.start_recording(run)
        run.post(WM_COMMAND, 1003, 0)
        status = run.wait_until(lambda s: s.get("status", "").startswith("Game restarted."),
                                what="the restart")["status"]
        self.assertNotIn("Recording", status)
        self.finished(run, 2)

        # The stop key through the real keyboard: Windows delivers F10 as a
        # system key, which must still reach the hotkeys.
        self.start_recording(run)
        run.keys("main", "F10")
        status = run.wait_until(lambda s: s.get("status", "").startswith("Recording saved:"),
                                what="the stop hotkey's message")["status"]
        path = from_windows_path(status.split("Recording saved: ", 1)[1].strip())
        self.assertTrue(path.endswith(".avi") and os.path.isfile(path), status)
        self.finished(run, 3)

        self.start_recording(run)
        status = self.load_demo(run)
        self.assertTrue(status.startswith("Verified cold boot: demo_cart.bin"), status)
        self.assertNotIn("Recording", status)
        self.finished(run, 4)
        self.assertEqual(run.close(), 0)


class MenuCommandsTest(CommandsTestCase):
    def test_restart_cold_boots_the_game(self):
        run = self.start_demo()
        first = self.cartridge_save(run) or self.wait_score(run, 0)
        self.press_a(run, 1)
        self.wait_score(run, 1)
        run.post(WM_COMMAND, 1003, 0)
        run.wait_until(lambda s: s.get("status", "").startswith("Game restarted."), what="the restart message")
        # A cold boot counts itself in the SRAM.
        end = time.time() + 20
        while word(self.cartridge_save(run) or first, SAVE_BOOTS) != word(first, SAVE_BOOTS) + 1:
            self.assertLess(time.time(), end, "the restart did not boot the game again")
            time.sleep(0.1)
        self.assertEqual(run.state()["title"], "Zorv 0.0.8b")
        self.assertEqual(run.close(), 0)

    def test_the_cartridge_save_kept_at_exit_is_read_by_the_next_load(self):
        run = self.start_demo()
        boots = word(self.cartridge_save(run), SAVE_BOOTS)
        self.press_a(run, 1)
        self.wait_score(run, 1)
        self.assertEqual(run.close(), 0)
        self.assertEqual(os.listdir(run.path("save")), [self.game_id + ".sav"])

        again = self.start_demo(folder=run.folder)
        end = time.time() + 20
        while word(self.cartridge_save(again), SAVE_BOOTS) != boots + 1:
            self.assertLess(time.time(), end, "the second boot did not count on from the saved SRAM")
            time.sleep(0.1)
        self.assertEqual(again.close(), 0)

    def test_switching_the_language_rebuilds_the_menu_and_saves_it(self):
        run = self.start_demo()
        run.post(WM_COMMAND, 1174, 0)  # French
        run.wait_until(lambda s: s.get("status") == "La langue de l'interface est maintenant le français.",
                       what="the French confirmation")
        self.assertTrue(run.menu_is(["&Fichier", "&Affichage", "&Entrées", "&Langue", "Ai&de"]))
        self.assertEqual(ini_values(run.path("Zorv.ini"))["language"], "fr")
        # Choosing it again does nothing, not even a message.
        before = run.state()["status"]
        run.post(WM_COMMAND, 1174, 0)
        time.sleep(0.5)
        self.assertEqual(run.state()["status"], before)
        run.post(WM_COMMAND, 1172, 0)  # English again
        run.wait_until(lambda s: s.get("status") == "The interface language is now English.", what="English")
        self.assertTrue(run.menu_is(["&File", "&View", "&Input", "&Language", "&Help"]))
        self.assertEqual(run.close(), 0)

    def test_the_about_dialog_opens_and_closes_and_the_game_goes_on(self):
        run = self.start_demo()
        for button in (IDCANCEL, IDOK):
            with self.subTest(button=button):
                run.post(WM_COMMAND, 1201, 0)
                box = run.wait_box("About Zorv")
                texts = dict((b[0], b[1]) for b in box["buttons"])
                self.assertEqual(texts[IDOK], "Close")
                self.assertEqual(texts[1004], "Subscribe (cancel anytime)")
                self.assertIn(1002, texts)
                self.assertIn(1005, texts)
                self.assertFalse(run.state()["enabled"])  # modal over the main window
                run.press(button, "About Zorv")
                run.wait_until(lambda s: s["enabled"] and not run.boxes(), what="the dialog to close")
        # The game still runs after the dialog: it still counts points.
        self.press_a(run, 1)
        self.wait_score(run, 1)
        self.assertEqual(run.close(), 0)

    def test_the_diagnostic_command_writes_its_report(self):
        run = self.start_demo()
        run.post(WM_COMMAND, 1202, 0)
        run.wait_until(lambda s: s.get("status", "").startswith("Performance diagnostic started."),
                       what="the diagnostic to start")
        time.sleep(2.0)
        run.post(WM_COMMAND, 1202, 0)
        run.wait_until(lambda s: s.get("status") ==
                       "Performance diagnostic saved: save\\Zorv-performance-diagnostic.txt",
                       what="the report to be saved")
        report = self.read(run.path("save", "Zorv-performance-diagnostic.txt")).decode("ascii")
        self.assertIn("\r\nPER_SECOND_CSV\r\nsecond,guest_frame,guest_fps,", report)
        self.assertIn("\r\nEVENTS_CSV\r\nevent_sequence,qpc,guest_frame,", report)
        self.assertIn(",emulate_end,", report)
        self.assertIn(",diagnostic_stop,", report)
        self.assertEqual(run.close(), 0)


if __name__ == "__main__":
    unittest.main()
