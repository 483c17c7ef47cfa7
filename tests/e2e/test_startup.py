"""Start-up and shutdown of Zorv.exe in a fresh folder."""

import os
import time
import unittest

from zorv_e2e import WM_QUIT, IDOK, Probe, ZorvTestCase, ini_values, install_test_bios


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

    def test_with_the_test_bios_set_no_box_appears_and_the_status_strip_hides_after_three_seconds(self):
        run = self.start(setup=install_test_bios)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"], what="the main window to be usable")
        self.assertEqual(run.boxes(), [])
        # Each message shows the strip for 3,000 ms from its own showing: a
        # second message two seconds after the first starts them again.
        run.command(1121)
        time.sleep(2.0)
        second = time.time()
        run.command(1120)
        self.assertTrue(run.state()["statusVisible"])
        while True:
            state = run.state()
            seen = time.time()
            if not state["statusVisible"]:
                break
            self.assertLess(seen, second + 8.0, "the status strip did not hide")
            time.sleep(0.05)
        self.assertGreater(seen - second, 2.5, "the strip hid before its 3,000 ms were up")
        self.assertEqual(state["status"], "Recording format: MP4 (smaller files).")
        # Hiding the operation messages hides the strip at once.
        run.command(1121)
        self.assertTrue(run.state()["statusVisible"])
        run.command(1112)
        self.assertFalse(run.state()["statusVisible"])
        self.assertEqual(run.close(), 0)

    def test_a_regular_file_where_a_folder_goes_stops_start_up_with_exit_code_1(self):
        for name in ("bios", "save"):
            with self.subTest(name):
                def file_named(folder):
                    with open(os.path.join(folder, name), "w") as f:
                        f.write("not a folder")

                run = self.start(setup=file_named)
                box = run.wait_box("Zorv - startup error")
                self.assertEqual(box["text"], "The %s directory could not be created next to Zorv.exe." % name)
                run.press(IDOK)
                self.assertEqual(run.wait_exit(), 1)
                # Waiting for the window of a Zorv that has ended fails at
                # once, saying so (it no longer waits out its 60 s).
                with self.assertRaises(RuntimeError) as caught:
                    run.wait_main()
                self.assertRegex(str(caught.exception), r"^Zorv ended with exit status 1 while the probe was asked: "
                                 r"wait-main 60000 \(it still runs\)")
                # The bios folder comes first; nothing is read or written after the failure.
                self.assertEqual(os.path.isdir(run.path("bios")), name == "save")
                self.assertFalse(os.path.isdir(run.path("save")))
                self.assertFalse(os.path.exists(run.path("Zorv.ini")))

    def test_a_quit_message_while_the_window_exists_is_a_close_request(self):
        run = self.start(setup=install_test_bios)
        run.wait_main()
        run.wait_until(lambda s: s["enabled"] and os.path.isfile(run.path("Zorv.ini")), what="a usable window")
        # Fullscreen is kept in Zorv.ini only by the window's destroy handling.
        run.command(1110)
        run.wait_until(lambda s: s["window"] == s["screen"], what="fullscreen")
        self.assertEqual(ini_values(run.path("Zorv.ini"))["fullscreen"], "0")
        run.post(WM_QUIT, 7, 0)
        # The window closes as if asked to, and the quit message's code is
        # the process's exit code.
        self.assertEqual(run.wait_exit(), 7)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["fullscreen"], "1")

    def test_a_probe_that_ends_or_does_not_answer_says_so_and_what_zorv_was_doing(self):
        # The harness's own failure: a probe program that Wine cannot start.
        run = self.start(setup=install_test_bios)
        run.wait_main()
        broken = Probe(run.env, run.path("Zorv.exe"), run.describe, program=run.path("NoProbe.exe"))
        self.addCleanup(broken.close)
        with self.assertRaises(RuntimeError) as caught:
            broken.ask("state")
        said = str(caught.exception)
        self.assertRegex(said, r"^the probe ended (before it was )?(while )?asked: state \(it ended with exit status \d+\)")
        self.assertIn("NoProbe.exe", said.split("the probe's error output:", 1)[1], "no error output shown")
        self.assertIn("Zorv still runs; the end of its log", said)
        # A probe that does not answer in time is out of use: the next
        # question fails at once, and closing it does not wait for it.
        slow = Probe(run.env, run.path("Zorv.exe"), run.describe)
        self.addCleanup(slow.close)
        with self.assertRaises(RuntimeError) as caught:
            slow.ask("gone 60000", seconds=1)
        self.assertRegex(str(caught.exception), r"^the probe did not answer within 1 s when asked: gone 60000 "
                         r"\(it still runs\)")
        with self.assertRaises(RuntimeError) as caught:
            slow.ask("state")
        self.assertRegex(str(caught.exception), r"^the probe was asked state, but it did not answer within 1 s")
        self.assertEqual(run.close(), 0)


if __name__ == "__main__":
    unittest.main()
