"""What scripts/wine-run hands to Wine: a stand-in `wine`, first on PATH,
reports its arguments, the Wine settings of its environment and its
personality. A caller's WINEDEBUG wins over both defaults; --wine-errors
gives Wine's error lines; a caller's WINEDLLOVERRIDES is kept, with the
overrides of the null sound added to it; --as-player turns Direct3D off;
the program and its arguments arrive unchanged; address randomization is
off for the started process."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from script_support import ROOT, fake_programs

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
NULL_SOUND = os.path.join(ROOT, "scripts", "alsa-null.conf")

# Linux's personality flag that turns address randomization off.
ADDR_NO_RANDOMIZE = 0x0040000

SETTINGS = ("WINEDEBUG", "WINEDLLOVERRIDES", "WINE_D3D_CONFIG", "ALSA_CONFIG_PATH")

STAND_IN_WINE = """#!/usr/bin/env python3
import json, os, sys
with open("/proc/self/personality") as f:
    personality = int(f.read(), 16)
with open(os.environ["ZORV_WINE_REPORT"], "w") as f:
    json.dump({"arguments": sys.argv[1:], "personality": personality,
               "settings": {name: os.environ.get(name) for name in %r}}, f)
""" % (SETTINGS,)


class WineRunEnvironmentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wine-run-environment-")
        self.addCleanup(shutil.rmtree, self.scratch)
        _, env = fake_programs(self, {"wine": STAND_IN_WINE})
        # The caller's own Wine settings are given by each case.
        for name in SETTINGS + ("ZORV_WINEPREFIX", "ZORV_TEST_DISPLAY"):
            env.pop(name, None)
        self.env = dict(env, ZORV_WINE_REPORT=os.path.join(self.scratch, "report.json"))

    def wine_run(self, options, program=("Zorv.exe",), **settings):
        """What the stand-in `wine` was given by wine-run OPTIONS PROGRAM."""
        report = self.env["ZORV_WINE_REPORT"]
        if os.path.exists(report):
            os.remove(report)
        done = subprocess.run([WINE_RUN] + list(options) + list(program), env=dict(self.env, **settings),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout)
        with open(report) as f:
            return json.load(f)

    def test_settings(self):
        default_overrides = "mscoree,mshtml="
        shaders = "d3dcompiler_47,wined3d=n"
        # (options, the caller's settings, what Wine gets: debug, DLL
        # overrides, Direct3D, ALSA configuration)
        cases = [
            ([], {}, ("-all", default_overrides + ";winepulse.drv=", None, NULL_SOUND)),
            (["--wine-errors"], {}, ("-all,err+all", default_overrides + ";winepulse.drv=", None, NULL_SOUND)),
            ([], {"WINEDEBUG": "+relay"}, ("+relay", default_overrides + ";winepulse.drv=", None, NULL_SOUND)),
            (["--wine-errors"], {"WINEDEBUG": "warn+dll"},
             ("warn+dll", default_overrides + ";winepulse.drv=", None, NULL_SOUND)),
            ([], {"WINEDLLOVERRIDES": shaders}, ("-all", shaders + ";winepulse.drv=", None, NULL_SOUND)),
            (["--system-sound"], {"WINEDLLOVERRIDES": shaders}, ("-all", shaders, None, None)),
            (["--system-sound"], {}, ("-all", default_overrides, None, None)),
            (["--as-player", "--system-sound", "--wine-errors"], {},
             ("-all,err+all", default_overrides, "renderer=no3d", None)),
            (["--as-player"], {}, ("-all", default_overrides + ";winepulse.drv=", "renderer=no3d", NULL_SOUND)),
        ]
        for options, settings, expected in cases:
            with self.subTest(options=options, settings=settings):
                got = self.wine_run(options, **settings)["settings"]
                self.assertEqual((got["WINEDEBUG"], got["WINEDLLOVERRIDES"], got["WINE_D3D_CONFIG"],
                                  got["ALSA_CONFIG_PATH"]), expected)

    def test_the_program_and_its_arguments_arrive_unchanged_without_address_randomization(self):
        program = ["Zorv Probe.exe", "Z:\\a folder\\Zorv.exe", "", "*", "--as-player", "--wine-errors",
                   "two  spaces", "'quoted'", "\"double\"", "$HOME", "a;b", "tab\there", "line\nbreak", "-x"]
        got = self.wine_run(["--wine-errors"], program)
        self.assertEqual(got["arguments"], program)
        with open("/proc/self/personality") as f:
            if int(f.read(), 16) & ADDR_NO_RANDOMIZE:
                self.skipTest("this test itself runs without address randomization")
        self.assertTrue(got["personality"] & ADDR_NO_RANDOMIZE,
                        "Wine starts with address randomization (personality 0x%x)" % got["personality"])


if __name__ == "__main__":
    unittest.main()
