"""The end-to-end harness itself (tests/e2e/zorv_e2e.py), with stand-ins
and no Wine: a failing case's report, a failed assertion's as an error's,
is written as soon as the case ends, so that a test program stopped at its
CTest limit still says why; a probe that never answers fails a plain
question within its limit and says so, and every later question at once;
closing a probe that did not answer or was given up on does not wait for
it."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

from script_support import ROOT, fake_programs

E2E = os.path.join(ROOT, "tests", "e2e")
sys.path.insert(0, E2E)
import zorv_e2e  # noqa: E402

# Three cases of a test program: a failed assertion, an error, and an end
# as CTest's at a test's time limit, before unittest reports anything.
STOPPED_PROGRAM = """import os
import sys
from zorv_e2e import ZorvTestCase


class Cases(ZorvTestCase):
    def test_1_fails(self):
        self.assertEqual(1, 2, "the first case's own words")

    def test_2_errs(self):
        raise ValueError("the second case's own words")

    def test_3_is_stopped(self):
        os._exit(9)
"""

# Wine stands aside: it runs the program it is given, here a probe that
# takes its questions and never answers.
STAND_INS = {
    "wine": '#!/bin/sh\nexec "$@"\n',
    "silent-probe": "#!/bin/sh\nexec sleep 600\n",
}

# Longer than the limits below, shorter than the test's CTest limit.
WATCHDOG_SECONDS = 30


class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="e2e-harness-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def test_each_failing_case_is_reported_as_soon_as_it_ends(self):
        with open(os.path.join(self.scratch, "stopped_cases.py"), "w") as f:
            f.write(STOPPED_PROGRAM)
        done = subprocess.run([sys.executable, "-m", "unittest", "-v", "stopped_cases"], cwd=self.scratch,
                              env=dict(os.environ, PYTHONPATH=E2E, PYTHONDONTWRITEBYTECODE="1"),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 9, done.stderr)
        for case, reason in (("test_1_fails", "AssertionError: 1 != 2 : the first case's own words"),
                             ("test_2_errs", "ValueError: the second case's own words")):
            with self.subTest(case):
                heading = "-- stopped_cases.Cases.%s failed (reported again when the file ends):\n" % case
                self.assertIn(heading, done.stderr)
                report = done.stderr.split(heading, 1)[1].split("\n-- ", 1)[0]
                self.assertIn(reason, report)

    def probe(self):
        """A probe whose program never answers, started as the harness
        starts one (through scripts/wine-run)."""
        folder, env = fake_programs(self, STAND_INS)
        probe = zorv_e2e.Probe(env, os.path.join(self.scratch, "Zorv.exe"), lambda: "Zorv (a stand-in) still runs",
                               program=os.path.join(folder, "silent-probe"))
        self.addCleanup(probe.close)
        return probe

    def watchdog(self, what):
        """Fails the case, rather than letting it hang, when `what` has not
        happened within WATCHDOG_SECONDS."""
        def expire(signum, frame):
            raise AssertionError("%s did not happen within %d s" % (what, WATCHDOG_SECONDS))
        previous = signal.signal(signal.SIGALRM, expire)
        signal.alarm(WATCHDOG_SECONDS)
        self.addCleanup(signal.signal, signal.SIGALRM, previous)
        self.addCleanup(signal.alarm, 0)

    def test_a_probe_that_never_answers_fails_within_its_limit_and_closes_at_once(self):
        # Two ways out of use: a plain question's answer limit runs out, or
        # the wait is given up on (Zorv has ended, say).
        ways = (
            ("state", None, r"^the probe did not answer within 1 s when asked: state \(it still runs\); "
                            r"the probe's error output:\n  \(empty\)\nZorv \(a stand-in\) still runs$",
             "it did not answer within 1 s when asked state"),
            ("wait-main 60000", lambda: "Zorv ended with exit status 1",
             r"^Zorv ended with exit status 1 while the probe was asked: wait-main 60000 \(it still runs\)",
             "it was given up on when asked wait-main 60000: Zorv ended with exit status 1"),
        )
        for question, give_up, said, out_of_use in ways:
            with self.subTest(question):
                probe = self.probe()
                self.watchdog("the probe's failure when asked " + question)
                with mock.patch.object(zorv_e2e, "PROBE_ANSWER_SECONDS", 1):
                    with self.assertRaises(RuntimeError) as caught:
                        probe.ask(question, give_up=give_up)
                    self.assertRegex(str(caught.exception), said)
                    # Out of use: the next question fails at once, saying why.
                    with self.assertRaises(RuntimeError) as caught:
                        probe.ask("boxes")
                    self.assertTrue(str(caught.exception).startswith(
                        "the probe was asked boxes, but " + out_of_use + " ("), str(caught.exception))
                # Closing it ends it at once, without its 20 s for quit.
                start = time.monotonic()
                probe.close()
                took = time.monotonic() - start
                self.assertIsNotNone(probe.process.poll())
                self.assertLess(took, 10, "closing a probe out of use took %.1f s" % took)


if __name__ == "__main__":
    unittest.main()
