"""Zorv.ini at start-up and exit, its legacy name, and the six languages."""

import os
import unittest

from zorv_e2e import GOLDEN_INI, IDCANCEL, IDOK, ZorvTestCase, ini_values, install_test_bios, with_bios_and, write_file


class ConfigurationTest(ZorvTestCase):
    def test_the_first_start_writes_the_default_configuration(self):
        run = self.start(setup=install_test_bios)
        run.wait_main()
        run.wait_until(lambda s: os.path.isfile(run.path("Zorv.ini")), what="Zorv.ini to be written")
        self.assertEqual(self.read(run.path("Zorv.ini")), self.read(GOLDEN_INI))
        self.assertEqual(run.close(), 0)
        self.assertEqual(self.read(run.path("Zorv.ini")), self.read(GOLDEN_INI))
        self.assertEqual(sorted(os.listdir(run.path("save"))), [])

    def test_a_legacy_qira_ini_alone_is_read_and_moved_into_zorv_ini(self):
        legacy = "[Zorv]\ninteger_scale=3\nvideo_filter=crt_full\nlanguage=ja\n"
        run = self.start(setup=with_bios_and({"qira.ini": legacy}))
        run.wait_main()
        run.wait_until(lambda s: s["client"][2:] == [960, 720], what="the 3x client area")
        # Written after the window is shown and the BIOS set checked.
        run.wait_until(lambda s: os.path.isfile(run.path("Zorv.ini")), what="Zorv.ini to be written")
        values = ini_values(run.path("Zorv.ini"))
        self.assertEqual((values["integer_scale"], values["video_filter"], values["language"]), ("3", "crt_full", "ja"))
        self.assertEqual(run.close(), 0)
        self.assertEqual(self.read(run.path("qira.ini"), "r"), legacy)

    def test_with_both_files_only_zorv_ini_is_read(self):
        run = self.start(setup=with_bios_and({"Zorv.ini": "integer_scale=1\n", "qira.ini": "integer_scale=4\n"}))
        run.wait_main()
        # 1x is a 320x240 client area: the minimum window size does not clamp it.
        run.wait_until(lambda s: s["client"][2:] == [320, 240], what="the 1x client area")
        self.assertEqual(run.close(), 0)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["integer_scale"], "1")

    def test_a_zorv_ini_that_cannot_be_read_is_kept_as_it_is(self):
        def setup(folder):
            install_test_bios(folder)
            os.mkdir(os.path.join(folder, "Zorv.ini"))

        run = self.start(setup=setup)
        run.wait_main()
        run.wait_until(lambda s: "Zorv.ini could not be read" in s.get("status", ""), what="the kept-file note")
        self.assertEqual(run.close(), 0)  # no box about an unsaved configuration
        self.assertTrue(os.path.isdir(run.path("Zorv.ini")))
        self.assertEqual([n for n in os.listdir(run.folder) if n.startswith("Zorv.ini.")], [])

    def test_an_oversized_zorv_ini_survives_a_changed_setting_and_the_exit(self):
        big = ("; padding\n" * 7000).encode()
        run = self.start(setup=with_bios_and({"Zorv.ini": big}))
        run.wait_main()
        run.command(1103)  # scale 3x: in effect, but the file is not replaced
        state = run.wait_until(lambda s: s["client"][2:] == [960, 720], what="the 3x client area")
        self.assertIn("Configuration could not be saved", state["status"])
        self.assertEqual(run.close(), 0)
        self.assertEqual(self.read(run.path("Zorv.ini")), big)

    def test_the_presentation_trace_marker_switches_the_trace_on(self):
        run = self.start(setup=with_bios_and({"presentation-trace.enabled": "", "Zorv.ini": "presentation_trace=0\n"}))
        run.wait_main()
        # The empty trace is written once at start-up to prove that it can be.
        run.wait_until(lambda s: os.path.isfile(run.path("save", "presentation-trace.csv")), what="the first trace")
        self.assertEqual(run.close(), 0)
        self.assertEqual(ini_values(run.path("Zorv.ini"))["presentation_trace"], "1")
        trace = self.read(run.path("save", "presentation-trace.csv"))
        self.assertTrue(trace.startswith(b"event_sequence,qpc,guest_frame,present_sequence,event,"))
        self.assertIn(b",shutdown,", trace)
        report = self.read(run.path("save", "Zorv-performance-diagnostic.txt"))
        self.assertTrue(report.startswith(b"zorv_performance_diagnostic=1\r\nzorv_version=0.0.8b\r\n"))

    def test_a_trace_that_cannot_be_written_leaves_zorv_running_without_it(self):
        def setup(folder):
            install_test_bios(folder)
            write_file(folder, "Zorv.ini", "presentation_trace=1\n")
            os.makedirs(os.path.join(folder, "save", "presentation-trace.csv"))

        run = self.start(setup=setup)
        run.wait_main()
        run.wait_status("The presentation trace could not be created and is off for this run: ")
        self.assertEqual([b for b in run.boxes() if "trace" in b["caption"]], [])
        self.assertEqual(run.close(), 0)
        self.assertFalse(os.path.exists(run.path("save", "Zorv-performance-diagnostic.txt")))


MENUS = {
    "zh-TW": ["檔案(&F)", "檢視(&V)", "輸入(&I)", "語言(&L)", "說明(&H)"],
    "en": ["&File", "&View", "&Input", "&Language", "&Help"],
    "ja": ["ファイル(&F)", "表示(&V)", "入力(&I)", "言語(&L)", "ヘルプ(&H)"],
    "fr": ["&Fichier", "&Affichage", "&Entrées", "&Langue", "Ai&de"],
    "es": ["&Archivo", "&Ver", "&Entrada", "&Idioma", "Ay&uda"],
    # Written by hand, not converted: the system's own conversion may do
    # nothing (it does nothing under Wine).
    "zh-CN": ["档案(&F)", "检视(&V)", "输入(&I)", "语言(&L)", "说明(&H)"],
}


class LanguageTest(ZorvTestCase):
    def test_each_language_starts_with_its_menu(self):
        for language in ["zh-TW", "en", "ja", "fr", "es", "zh-CN"]:
            with self.subTest(language=language):
                run = self.start(setup=with_bios_and({"Zorv.ini": "language=%s\n" % language}))
                run.wait_main()
                run.wait_until(lambda s: s["enabled"] and s["client"][2:] == [640, 480], what="the window")
                self.assertTrue(run.menu_is(MENUS[language]), language)
                self.assertFalse(run.menu_is(MENUS["en" if language != "en" else "fr"]))
                if language == "zh-CN":
                    self.assertFalse(run.menu_is(MENUS["zh-TW"]))
                    ready = "准备完成。请将自备 BIOS 放入 bios\\，再选择「档案／载入卡带 ROM」。"
                    self.assertIn(ready, run.state()["status"])
                    caption = run.open_dialog(1153, "Zorv - 快捷键设定")["caption"]
                    self.assertEqual((run.control_text(caption, 1212), run.control_text(caption, IDOK)),
                                     ("读取即时存档", "储存"))
                    run.press(IDCANCEL, caption)
                    run.wait_no_box(caption)
                self.assertEqual(run.close(), 0)
                self.assertEqual(ini_values(run.path("Zorv.ini"))["language"], language)


if __name__ == "__main__":
    unittest.main()
