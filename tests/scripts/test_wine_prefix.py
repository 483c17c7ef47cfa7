"""scripts/wine-prefix makes a prefix once. It leaves the mark
PREFIX.creating while it makes one and removes it when done; a prefix found
with the mark (its creation cut short) is made again, and a made prefix
with its settings in place is left as it is, without a word, also after a
change of its settings. A Wine step that fails is named, with its exit
status and the end of its output. The prefix is a scratch one of this
test's own, and so is the display that Wine's windows go to while it makes
one (the window "The Wine configuration ... is being updated" stays there
for many seconds)."""

import os
import shutil
import signal
import subprocess
import unittest

from script_support import ROOT, fake_programs, free_display, lock_file, socket_file, start_xvfb

WINE_PREFIX = os.path.join(ROOT, "scripts", "wine-prefix")

# A wine first on PATH whose reg fails, as a Wine step that breaks does,
# with its reason after a screenful of other lines.
FAILING_REG = r"""#!/usr/bin/env bash
if [ "$1" = reg ]; then
  seq -f "reg: line %g" 1 30 >&2
  echo "reg: the stand-in refuses $*" >&2
  exit 5
fi
exec "$REAL_WINE" "$@"
"""

# A wine first on PATH that fails every program, wineboot included.
FAILING_WINE = r"""#!/usr/bin/env bash
echo "$1: the stand-in cannot run it" >&2
exit 3
"""


class WinePrefixTest(unittest.TestCase):
    def setUp(self):
        scratch = os.environ.get("ZORV_SCRATCH")
        if not scratch:
            raise unittest.SkipTest("run through ctest (scripts/test --windows)")
        self.prefix = os.path.join(scratch, "wine-prefix")
        self.mark = self.prefix + ".creating"
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        self.env = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "WINEDEBUG")}
        self.env["ZORV_WINEPREFIX"] = self.prefix
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=dict(self.env, WINEPREFIX=self.prefix),
                        timeout=60, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def private_display(self):
        """A display of this case's own for Wine's windows."""
        n = free_display()
        started = start_xvfb(n, n)
        self.assertIsNotNone(started, "no display for the case")
        self.addCleanup(self.end_display, n, started[0])
        self.env["ZORV_TEST_DISPLAY"] = started[1]

    @staticmethod
    def end_display(n, pid):
        os.kill(pid, signal.SIGTERM)
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        for path in (lock_file(n), socket_file(n)):
            if os.path.lexists(path):
                os.remove(path)

    def wine_prefix(self, *options, env=None):
        done = subprocess.run([WINE_PREFIX] + list(options), env=env or self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
        return done.returncode, done.stdout

    def made(self, *options):
        status, said = self.wine_prefix(*options)
        self.assertEqual(status, 0, said)
        return said

    def keep(self, name):
        """A file of the test's own in the prefix: there as long as the
        prefix is not made again."""
        path = os.path.join(self.prefix, name)
        with open(path, "w") as f:
            f.write("left by the test\n")
        return path

    def test_a_prefix_is_made_again_only_after_a_creation_cut_short(self):
        self.private_display()
        # A creation cut short: the prefix's registry is there, and the mark.
        os.makedirs(self.prefix)
        self.keep("system.reg")
        cut_short = self.keep("cut-short")
        open(self.mark, "w").close()
        said = self.made("--unattended")
        self.assertIn("== the Wine prefix %s was left half made: making it again" % self.prefix, said)
        self.assertIn("== creating the Wine prefix %s" % self.prefix, said)
        self.assertFalse(os.path.exists(cut_short), "the half made prefix was kept")
        self.assertFalse(os.path.exists(self.mark), "the creation mark is left after the prefix was made")

        made = self.keep("made")
        self.assertEqual(self.made("--unattended"), "", "a made prefix was set up again")
        self.assertTrue(os.path.exists(made), "a made prefix was made again")
        self.assertFalse(os.path.exists(self.mark))

        # Its settings change once (here the choice of a player's prefix),
        # and the runs after that leave it alone again.
        self.assertIn("== setting up the Wine prefix's fonts and windows", self.made())
        self.assertEqual(self.made(), "", "the prefix was set up again after one change of its settings")
        self.assertTrue(os.path.exists(made), "a made prefix was made again")

    def test_a_prefix_that_could_not_be_made_stays_marked_and_gets_no_settings(self):
        _, fakes = fake_programs(self, {"wine": FAILING_WINE})
        status, said = self.wine_prefix("--unattended", env=dict(self.env, PATH=fakes["PATH"]))
        self.assertEqual(status, 1, said)
        self.assertIn("wine-prefix: making the prefix (wineboot -i) failed with exit status 3", said)
        self.assertIn("  | wineboot: the stand-in cannot run it", said)
        self.assertTrue(os.path.exists(self.mark), "the half made prefix lost its mark")
        self.assertFalse(os.path.exists(os.path.join(self.prefix, ".zorv-settings")),
                         "the settings were marked as written")
        with open(self.prefix + ".log") as f:
            self.assertNotIn("-- setting ", f.read(), "settings were written into a prefix that was not made")

    def test_a_failing_wine_step_is_named_with_its_status_and_output(self):
        # A made prefix whose settings are not written yet: the first step is
        # a reg add, which fails.
        os.makedirs(self.prefix)
        self.keep("system.reg")
        _, fakes = fake_programs(self, {"wine": FAILING_REG})
        env = dict(self.env, PATH=fakes["PATH"], REAL_WINE=shutil.which("wine"))
        status, said = self.wine_prefix("--unattended", env=env)
        self.assertEqual(status, 1, said)
        log = self.prefix + ".log"
        self.assertIn("wine-prefix: setting HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\"
                      "SystemLink\\Tahoma failed with exit status 5; the end of its output (%s):" % log, said)
        self.assertIn("  | reg: the stand-in refuses reg add", said)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, ".zorv-settings")),
                         "the settings were marked as written")
        with open(log) as f:
            self.assertIn("reg: the stand-in refuses reg add", f.read())


if __name__ == "__main__":
    unittest.main()
