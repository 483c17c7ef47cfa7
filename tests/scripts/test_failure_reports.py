"""What a failure report shows of the output of what failed: its end, where
the line that says why is. prefix_step (scripts/wine-session.sh) names a
failing set-up step with the last 20 lines of its output, and keeps the
step's command in the prefix's log with its arguments apart; log_end
(tests/e2e/zorv_e2e.py) gives the last lines of Zorv's or the probe's
log."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from script_support import ROOT

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from zorv_e2e import log_end  # noqa: E402

# Thirty lines of output, the last one the reason.
LINES = ["line %d" % n for n in range(1, 30)] + ["the reason it failed"]


class FailureReportTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="failure-reports-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def test_a_failing_prefix_step_shows_the_end_of_its_output_and_logs_its_arguments_apart(self):
        prefix = os.path.join(self.scratch, "prefix")
        script = 'printf "%s\\n" "$@"; exit 4'
        done = subprocess.run(["bash", "-c", 'root="$1"; shift; . "$root/scripts/wine-session.sh"; : >"$1.log"; '
                               'prefix_step who "$@"', "-", ROOT, prefix, "a step",
                               "bash", "-c", script, "-"] + LINES,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 4)
        said = done.stderr.splitlines()
        self.assertEqual(said[0], "who: a step failed with exit status 4; the end of its output (%s.log):" % prefix)
        self.assertEqual(said[1:], ["  | " + line for line in LINES[-20:]])
        with open(prefix + ".log") as f:
            log = f.read().splitlines()
        self.assertEqual(log[0], "-- a step: 'bash' '-c' '%s' '-' %s"
                         % (script, " ".join("'%s'" % line for line in LINES)))
        self.assertEqual(log[1:], LINES + ["-- exit status 4"])

    def test_log_end_gives_the_last_lines(self):
        path = os.path.join(self.scratch, "zorv.log")
        with open(path, "w") as f:
            f.write("\n".join(LINES) + "\n")
        self.assertEqual(log_end(path).splitlines(), ["  | " + line for line in LINES[-20:]])
        with open(path, "w+b") as f:
            f.write(("\n".join(LINES)).encode())
            self.assertEqual(log_end(f, lines=3).splitlines(), ["  | " + line for line in LINES[-3:]])


if __name__ == "__main__":
    unittest.main()
