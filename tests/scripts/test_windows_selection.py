"""scripts/test's choice of the Windows tests (run_windows_tests of
scripts/ctest-runs.sh): it lists the tests labelled test_runs and the
others, with the -R pattern, and runs each group that lists a test, the
test_runs group first; with none listed it runs ctest once, which says so
and fails. A fake ctest first on PATH lists as many tests as a case asks,
thousands for the long listings (their first test near the top), and
records the runs."""

import os
import subprocess
import unittest

from script_support import ROOT, fake_programs

LONG = 20000

FAKE_CTEST = r"""#!/usr/bin/env bash
group=""
listing=0
for a in "$@"; do
  case "$a" in
    -L|-LE) group="$a" ;;
    -N) listing=1 ;;
  esac
done
if [ "$listing" -eq 1 ]; then
  if [ "$group" = -L ]; then n="$FAKE_LISTED_L"; else n="$FAKE_LISTED_LE"; fi
  exec cat "$FAKE_LISTINGS/$n"
fi
(IFS=$'\t'; echo "$*") >>"$FAKE_LOG"
case " $FAKE_FAILING " in *" ${group:-none} "*) exit 8 ;; esac
exit 0
"""


def listing(n):
    """What ctest -N prints when it lists n tests."""
    tests = "".join("  Test %5s: e2e_case_number_%d\n" % ("#%d" % i, i) for i in range(1, n + 1))
    return "Test project /build/windows\n%s\nTotal Tests: %d\n" % (tests, n)


def run(*group):
    """A ctest run of scripts/test with 3 jobs and -R ^e2e_."""
    return ["--preset", "windows", "-j", "3", "--output-on-failure", "-R", "^e2e_"] + list(group)


TEST_RUNS = run("-L", "^test_runs$")
OTHERS = run("-LE", "^test_runs$")

# name, tests listed with -L test_runs, with -LE test_runs, runs that fail
# (-L, -LE, or none for the run without a group), runs expected, status
CASES = [
    ("the test_runs test and a long listing of others", 1, LONG, "", [TEST_RUNS, OTHERS], 0),
    ("two long listings", LONG, LONG, "", [TEST_RUNS, OTHERS], 0),
    ("only other tests", 0, LONG, "", [OTHERS], 0),
    ("only the test_runs test", 1, 0, "", [TEST_RUNS], 0),
    ("a failing test_runs group, then the others", 1, LONG, "-L", [TEST_RUNS, OTHERS], 1),
    ("failing others", 1, LONG, "-LE", [TEST_RUNS, OTHERS], 1),
    ("none selected: ctest says so and fails", 0, 0, "none", [run()], 1),
]


class WindowsSelectionTest(unittest.TestCase):
    def test_each_group_that_lists_a_test_runs(self):
        tmp, env = fake_programs(self, {"ctest": FAKE_CTEST})
        log = os.path.join(tmp, "runs")
        env.update(FAKE_LOG=log, FAKE_LISTINGS=tmp)
        for n in {0, 1, LONG}:
            with open(os.path.join(tmp, str(n)), "w") as f:
                f.write(listing(n))
        for name, listed_l, listed_le, failing, runs, status in CASES:
            with self.subTest(name):
                if os.path.exists(log):
                    os.remove(log)
                env.update(FAKE_LISTED_L=str(listed_l), FAKE_LISTED_LE=str(listed_le), FAKE_FAILING=failing)
                # The shell options of scripts/test.
                done = subprocess.run(["bash", "-c", 'set -uo pipefail; . "$1/scripts/ctest-runs.sh"; '
                                       'jobs=3; pattern=(-R "^e2e_"); run_windows_tests', "-", ROOT],
                                      env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                      timeout=60)
                made = []
                if os.path.exists(log):
                    with open(log) as f:
                        made = [line.rstrip("\n").split("\t") for line in f]
                self.assertEqual(made, runs, done.stdout)
                self.assertEqual(done.returncode, status, done.stdout)
                self.assertEqual(done.stdout, "== test: windows\n" * len(runs))


if __name__ == "__main__":
    unittest.main()
