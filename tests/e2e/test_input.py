"""Real keys (xdotool) into the input and hotkey settings dialogs and the
main window: captures, Save, Cancel, Defaults, and the hidden sequence that
switches the cheat feature on."""

import os
import unittest

import time

from zorv_e2e import (IDCANCEL, IDOK, GOLDEN_INI, WM_KILLFOCUS, ZorvTestCase, copy_image, game_id, ini_values,
                      install_test_bios, with_bios_and, xdotool)

EM_DASH = "\u2014"
P1 = "Zorv - P1 Input Settings"
P2 = "Zorv - P2 Input Settings"
HOTKEYS = "Zorv - Hotkey Settings"

# Input dialog buttons.
UP, DOWN, A, B = 1111, 1113, 1119, 1121
# Hotkey dialog rows' buttons.
SAVE_STATE, LOAD_STATE, SCREENSHOT, STOP_RECORDING, FPS, LOCK_CHEATS = 1211, 1213, 1215, 1219, 1222, 1228
DEFAULTS = 1220

MENU = ["&File", "&View", "&Input", "&Language", "&Help"]
MENU_WITH_CHEATS = ["&File", "&View", "&Input", "&Cheats", "&Language", "&Help"]


class SettingsDialogCase(ZorvTestCase):
    def ready(self, setup=install_test_bios):
        run = self.start(setup=setup)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"] and os.path.isfile(run.path("Zorv.ini")), what="a usable window")
        return run

    def capture(self, run, caption, button, key, shows=None):
        """Clicks a binding button, presses one key, and waits for the
        button to show the new binding (or anything but "..." when
        `shows` is None)."""
        run.click(caption, button)
        run.wait_text(caption, button, "...")
        run.keys(caption, key)
        if shows is not None:
            run.wait_text(caption, button, shows)
        else:
            run.wait_until(lambda s: run.control_text(caption, button) != "...", what="the capture to end")
        return run.control_text(caption, button)


class InputSettingsTest(SettingsDialogCase):
    def test_keys_captured_for_pad_buttons_are_applied_and_saved(self):
        def setup(folder):
            install_test_bios(folder)
            copy_image(folder, "demo_cart.bin")

        run = self.ready(setup)
        run.open_dialog(1151, P1)
        self.assertEqual(run.control_text(P1, UP), "Up / " + EM_DASH)
        # F10 comes as a system key and Enter would press Save: both reach
        # the capture.
        self.capture(run, P1, UP, "F10", "F10 / " + EM_DASH)
        enter = self.capture(run, P1, DOWN, "Return")
        self.assertTrue(enter.endswith(" / " + EM_DASH), enter)
        self.assertNotEqual(enter, "Down / " + EM_DASH)
        # Esc ends the capture, not the dialog, and binds nothing.
        self.capture(run, P1, A, "Escape", "Z / " + EM_DASH)
        self.capture(run, P1, B, "k", "K / " + EM_DASH)
        self.assertEqual(len(run.boxes()), 1)
        run.click(P1, IDOK)
        run.wait_no_box(P1)
        state = run.wait_until(lambda s: "Input settings" in s.get("status", ""), what="the status message")
        self.assertEqual(state["status"], "Input settings applied immediately and saved to Zorv.ini.")
        values = ini_values(run.path("Zorv.ini"))
        self.assertEqual((values["p1_up"], values["p1_down"], values["p1_a"], values["p1_b"]), ("121", "13", "90", "75"))
        self.assertEqual((values["p1_device"], values["p2_up"]), ("0", "82"))
        # The captured key presses B in a game: the demo cartridge keeps
        # player 1's pad word in its save.
        rom = run.path("demo_cart.bin")
        run.load_rom(rom)
        run.wait_status("ROM running")
        run.focus("main")
        xdotool("keydown", "k")
        try:
            time.sleep(1.0)
            self.assertEqual(run.close(), 0)
        finally:
            xdotool("keyup", "k")
        self.assertEqual(ini_values(run.path("Zorv.ini"))["p1_up"], "121")
        save = self.read(run.path("save", game_id(rom) + ".sav"))
        self.assertEqual(save[6:8], b"\xbf\xff")  # player 1: B held

    def test_cancel_leaves_the_bindings_and_the_file_unchanged(self):
        run = self.ready()
        before = self.read(run.path("Zorv.ini"))
        run.open_dialog(1152, P2)
        self.capture(run, P2, UP, "k", "K / " + EM_DASH)
        run.click(P2, IDCANCEL)
        run.wait_no_box(P2)
        self.assertEqual(self.read(run.path("Zorv.ini")), before)
        run.open_dialog(1152, P2)
        self.assertEqual(run.control_text(P2, UP), "R / " + EM_DASH)
        run.press(IDCANCEL, P2)
        run.wait_no_box(P2)
        self.assertEqual(run.close(), 0)
        self.assertEqual(self.read(run.path("Zorv.ini")), before)


class HotkeySettingsTest(SettingsDialogCase):
    def test_captured_keys_swap_clear_and_are_saved(self):
        run = self.ready()
        run.open_dialog(1153, HOTKEYS)
        controls = run.controls(HOTKEYS)
        self.assertFalse(controls[LOCK_CHEATS]["visible"])  # the cheat feature is off
        self.assertEqual(controls[STOP_RECORDING]["text"], "F10 / " + EM_DASH)
        # F10, Stop recording's key, moves to Save state; Stop recording
        # takes Save state's F5.
        self.capture(run, HOTKEYS, SAVE_STATE, "F10", "F10 / " + EM_DASH)
        self.assertEqual(run.control_text(HOTKEYS, STOP_RECORDING), "F5 / " + EM_DASH)
        self.capture(run, HOTKEYS, LOAD_STATE, "Return")
        self.capture(run, HOTKEYS, SCREENSHOT, "Delete", "Unassigned / " + EM_DASH)
        self.capture(run, HOTKEYS, FPS, "Escape", "F12 / " + EM_DASH)
        run.click(HOTKEYS, IDOK)
        run.wait_no_box(HOTKEYS)
        state = run.wait_until(lambda s: "Hotkey settings" in s.get("status", ""), what="the status message")
        self.assertEqual(state["status"], "Hotkey settings saved and applied immediately.")
        values = ini_values(run.path("Zorv.ini"))
        saved = [values["hotkey_" + name] for name in
                 ("save_state", "load_state", "screenshot", "recording_stop", "fps_toggle", "cycle_state_slot")]
        self.assertEqual(saved, ["121", "13", "0", "116", "123", "117"])
        self.assertEqual(run.close(), 0)

    def test_defaults_restore_the_keys_and_cancel_keeps_the_file(self):
        custom = ("hotkey_save_state=65\nhotkey_full_speed=66\n"
                  "hotkey_pad_fps_toggle_device=5\nhotkey_pad_fps_toggle=65539\n")
        run = self.ready(with_bios_and({"Zorv.ini": custom}))
        run.wait_until(lambda s: "hotkey_pad_fps_toggle=65539" in self.read(run.path("Zorv.ini"), "r"),
                       what="the settings to be read")
        before = self.read(run.path("Zorv.ini"))
        run.open_dialog(1153, HOTKEYS)
        self.assertEqual(run.control_text(HOTKEYS, SAVE_STATE), "A / " + EM_DASH)
        self.assertEqual(run.control_text(HOTKEYS, FPS), "F12 / J1:B4")
        run.click(HOTKEYS, DEFAULTS)
        run.wait_text(HOTKEYS, FPS, "F12 / " + EM_DASH)
        run.click(HOTKEYS, IDCANCEL)
        run.wait_no_box(HOTKEYS)
        self.assertEqual(self.read(run.path("Zorv.ini")), before)

        run.open_dialog(1153, HOTKEYS)
        self.assertEqual(run.control_text(HOTKEYS, SAVE_STATE), "A / " + EM_DASH)
        run.click(HOTKEYS, SAVE_STATE)
        run.wait_text(HOTKEYS, SAVE_STATE, "...")
        run.click(HOTKEYS, DEFAULTS)  # also ends the capture
        run.wait_text(HOTKEYS, SAVE_STATE, "F5 / " + EM_DASH)
        run.click(HOTKEYS, IDOK)
        run.wait_no_box(HOTKEYS)
        run.wait_until(lambda s: "Hotkey settings saved" in s.get("status", ""), what="the status message")
        self.assertEqual(run.close(), 0)
        golden = ini_values(GOLDEN_INI)
        values = ini_values(run.path("Zorv.ini"))
        for key in golden:
            if key.startswith("hotkey_"):
                self.assertEqual(values[key], golden[key], key)


class CheatUnlockTest(SettingsDialogCase):
    def test_start_and_select_in_the_hidden_order_switch_the_cheats_on(self):
        run = self.ready()
        self.assertTrue(run.menu_is(MENU))
        self.assertNotIn("cheat", ini_values(run.path("Zorv.ini")))
        # Player 1's Start is "1" and Select is "5". Losing the focus halfway
        # starts the sequence again; then a wrong start.
        run.keys("main", "1", "5", "5", "1", "1")
        time.sleep(0.5)
        run.post(WM_KILLFOCUS)
        run.keys("main", "5", "1", "5", "5", "1")
        run.keys("main", "1", "1", "5", "5", "1", "1", "5", "1", "5", "5")
        self.assertTrue(run.menu_is(MENU))
        run.keys("main", "1")
        state = run.wait_until(lambda s: "Cheats" in s.get("status", ""), what="the cheat message")
        self.assertEqual(state["status"], "Cheats are enabled and saved in Zorv.ini.")
        self.assertTrue(run.menu_is(MENU_WITH_CHEATS))
        self.assertEqual(ini_values(run.path("Zorv.ini"))["cheat"], "1")
        # The hotkey dialog now shows the Lock all cheats row.
        run.open_dialog(1153, HOTKEYS)
        self.assertTrue(run.controls(HOTKEYS)[LOCK_CHEATS]["visible"])
        run.press(IDCANCEL, HOTKEYS)
        run.wait_no_box(HOTKEYS)
        self.assertEqual(run.close(), 0)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["cheat"], "1")

    def test_with_a_zorv_ini_that_cannot_be_written_nothing_is_switched_on(self):
        def setup(folder):
            install_test_bios(folder)
            os.mkdir(os.path.join(folder, "Zorv.ini"))

        run = self.start(setup=setup)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="a usable window")
        run.keys("main", "1", "5", "5", "1", "1", "5", "1", "5", "5", "1")
        state = run.wait_until(lambda s: "Cheats" in s.get("status", ""), what="the cheat message")
        self.assertEqual(state["status"], "Cheats were not enabled because Zorv.ini could not be written safely: "
                         "Zorv.ini could not be read at start-up and is left unchanged in this run.")
        self.assertTrue(run.menu_is(MENU))
        run.open_dialog(1153, HOTKEYS)
        self.assertFalse(run.controls(HOTKEYS)[LOCK_CHEATS]["visible"])
        run.click(HOTKEYS, IDOK)
        run.wait_no_box(HOTKEYS)
        state = run.wait_until(lambda s: "Hotkey settings" in s.get("status", ""), what="the save failure")
        self.assertTrue(state["status"].startswith("Hotkey settings could not be saved: "), state["status"])
        self.assertEqual(run.close(), 0)
        self.assertTrue(os.path.isdir(run.path("Zorv.ini")))


if __name__ == "__main__":
    unittest.main()
