"""File / Load ROM through the real file dialog: success, each failure the
user can cause, the cartridge save, keys reaching the game, and the fault
report."""

import os
import time
import unittest
import zipfile

from zorv_e2e import (IDOK, WM_KEYDOWN, WM_KEYUP, ZorvTestCase, copy_image, game_id, install_test_bios, key_lparam,
                      write_file)

SAVE_BYTES = 32768
VK_Z = 0x5A  # player 1's A button


def demo_setup(extra=None):
    def setup(folder):
        install_test_bios(folder)
        copy_image(folder, "demo_cart.bin")
        if extra:
            extra(folder)
    return setup


class LoadRomTest(ZorvTestCase):
    def test_the_demo_cartridge_loads_runs_and_keeps_its_save(self):
        run = self.start(setup=demo_setup())
        run.wait_main()
        rom = run.path("demo_cart.bin")
        run.load_rom(rom)
        identity = game_id(rom)
        state = run.wait_status("Verified cold boot: demo_cart.bin | Game ID " + identity[:16] + "...")
        self.assertNotIn("cartridge save restored", state["status"])
        run.wait_status("ROM running")
        self.assertEqual(run.boxes(), [])
        # A held key reaches the game: A presses are counted in the SRAM.
        run.post(WM_KEYDOWN, VK_Z, key_lparam(scan=0x2C))
        time.sleep(1.0)
        run.post(WM_KEYDOWN, VK_Z, key_lparam(scan=0x2C, previous=True))  # auto-repeat
        time.sleep(0.5)
        self.assertEqual(run.close(), 0)
        save = self.read(run.path("save", identity + ".sav"))
        self.assertEqual(len(save), SAVE_BYTES)
        self.assertEqual(save[0:4], b"ZDM1")
        self.assertEqual(save[4:6], b"\x00\x01")  # the score: one press
        self.assertEqual(save[6:8], b"\x7f\xff")  # player 1 still holds A
        self.assertEqual(save[8:10], b"\xff\xff")  # player 2 holds nothing
        self.assertEqual(save[10:12], b"\x00\x01")  # the first boot

        # The next start restores it.
        again = self.start(folder=run.folder)
        again.wait_main()
        again.load_rom(rom)
        again.wait_status("cartridge save restored")
        again.post(WM_KEYUP, VK_Z, key_lparam(scan=0x2C, previous=True, transition=True))
        time.sleep(0.5)
        self.assertEqual(again.close(), 0)
        save = self.read(run.path("save", identity + ".sav"))
        self.assertEqual(save[4:6], b"\x00\x01")
        self.assertEqual(save[6:8], b"\xff\xff")
        self.assertEqual(save[10:12], b"\x00\x02")

    def test_a_zip_holding_one_cartridge_loads(self):
        def make_zip(folder):
            with zipfile.ZipFile(os.path.join(folder, "demo.zip"), "w", zipfile.ZIP_DEFLATED) as z:
                z.write(os.path.join(folder, "demo_cart.bin"), "demo.bin")

        run = self.start(setup=demo_setup(make_zip))
        run.wait_main()
        run.load_rom(run.path("demo.zip"))
        run.wait_status("Verified cold boot: demo.zip | Game ID " + game_id(run.path("demo_cart.bin"))[:16])
        self.assertEqual(run.close(), 0)

    def test_failures_leave_no_game_and_say_why(self):
        def bad_save(kind):
            def extra(folder):
                path = os.path.join(folder, "save", game_id(os.path.join(folder, "demo_cart.bin")) + ".sav")
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if kind == "folder":
                    os.mkdir(path)
                else:
                    write_file(os.path.dirname(path), os.path.basename(path), b"\x11" * kind)
            return extra

        def empty_bios(folder):
            copy_image(folder, "demo_cart.bin")
            os.makedirs(os.path.join(folder, "bios"))

        def renamed(folder):
            copy_image(folder, "demo_cart.bin", "game.rom")

        cases = [
            ("empty bios", empty_bios, "demo_cart.bin", "Zorv - BIOS not loaded",
             "ROM not loaded: required BIOS files are unavailable or invalid.", None),
            ("game.rom", demo_setup(renamed), "game.rom", "Zorv - ROM not loaded",
             "ROM not loaded: Only .bin and bounded .zip cartridge media are accepted.", None),
            ("a folder at the .sav path", demo_setup(bad_save("folder")), "demo_cart.bin",
             "Zorv - Cartridge save not loaded", "ROM not loaded: the cartridge save is invalid or unreadable.",
             "The cartridge save path is not a regular file."),
            ("a 32,767-byte .sav", demo_setup(bad_save(SAVE_BYTES - 1)), "demo_cart.bin",
             "Zorv - Cartridge save not loaded", "ROM not loaded: the cartridge save is invalid or unreadable.",
             "The cartridge save must contain exactly 32768 bytes."),
        ]
        for what, setup, rom, caption, status, detail in cases:
            with self.subTest(what):
                run = self.start(setup=setup)
                run.wait_main()
                if what == "empty bios":
                    run.press(IDOK, run.wait_box("Zorv - BIOS files required")["caption"])
                run.load_rom(run.path(rom))
                box = run.wait_box(caption)
                if detail:
                    self.assertIn(detail, box["text"])
                self.assertEqual(run.state()["status"], status)
                run.press(IDOK, caption)
                self.assertEqual(run.close(), 0)
                if what == "a 32,767-byte .sav":
                    sav = run.path("save", game_id(run.path("demo_cart.bin")) + ".sav")
                    self.assertEqual(self.read(sav), b"\x11" * (SAVE_BYTES - 1))

    def test_a_faulting_cartridge_stops_with_the_fault_report(self):
        def setup(folder):
            install_test_bios(folder)
            copy_image(folder, "session_cart_dma_fault.bin", "fault.bin")

        run = self.start(setup=setup)
        run.wait_main()
        run.load_rom(run.path("fault.bin"))
        identity = game_id(run.path("fault.bin"))
        state = run.wait_status("Emulation stopped safely: the core reached an unported or invalid hardware operation.")
        self.assertIn("Diagnostic: PC=000100 OP=0000 W16 @ 00E9002A (session=4 cpu=2", state["status"])
        self.assertIn("Report: Z:" + run.folder.replace("/", "\\") + "\\save\\" + identity + ".fault.txt",
                      state["status"])
        report = self.read(run.path("save", identity + ".fault.txt"))
        self.assertTrue(report.startswith(b"Zorv automatic fault report v1\r\nrom_sha256=" + identity.encode()))
        self.assertIn(b"fault_address=0x00e9002a\r\nfault_access=write\r\nfault_width=2\r\n", report)
        self.assertEqual(run.close(), 0)


if __name__ == "__main__":
    unittest.main()
