"""Start-up and shutdown of Zorv.exe in a fresh folder."""

import os
import unittest

from zorv_e2e import WM_QUIT, IDOK, ZorvTestCase, install_test_bios


class StartupTest(ZorvTestCase):
    def test_first_start_makes_its_folders_warns_of_the_bios_and_exits_cleanly(self):
        run = self.start()
        run.wait_main()
        box = run.wait_box("Zorv - BIOS files required")
        self.assertIn("supracan.zip\numc6650.zip", box["text"])
        self.assertTrue(box["text"].endswith("Z:" + run.folder.replace("/", "\\") + "\\bios"), box["text"])
        self.assertTrue(os.path.isdir(run.path("bios")))
        self.assertTrue(os.path.isdir(run.path("save")))
        run.press(IDOK, "Zorv - BIOS")
        state = run.state()
        self.assertEqual(state["title"], "Zorv 0.0.8b")
        self.assertEqual(run.close(), 0)

    def test_with_the_test_bios_set_no_box_appears(self):
        run = self.start(setup=install_test_bios)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the main window to be usable")
        self.assertEqual(run.boxes(), [])
        self.assertEqual(run.close(), 0)

    def test_a_regular_file_named_bios_stops_start_up_with_exit_code_1(self):
        def bios_as_file(folder):
            with open(os.path.join(folder, "bios"), "w") as f:
                f.write("not a folder")

        run = self.start(setup=bios_as_file)
        box = run.wait_box("Zorv - startup error")
        self.assertEqual(box["text"], "The bios directory could not be created next to Zorv.exe.")
        run.press(IDOK)
        self.assertEqual(run.wait_exit(), 1)
        self.assertFalse(os.path.exists(run.path("save")))

    def test_a_quit_message_while_the_window_exists_is_a_close_request(self):
        run = self.start(setup=install_test_bios)
        run.wait_main()
        run.post(WM_QUIT, 7, 0)
        # The window closes as if asked to, and the quit message's code is
        # the process's exit code.
        self.assertEqual(run.wait_exit(), 7)


if __name__ == "__main__":
    unittest.main()
