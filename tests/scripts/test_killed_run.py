"""A scripts/test run killed in the middle of an end-to-end case (SIGKILL of
its process group, as CI does to a run over its time) leaves nothing that
blocks or slows the next run of the clone. While its tests run, the
clone's build lock is free; a second run started beside it waits for its
lock before building. The run after the kill ends the
persistent Wine server and the services that the killed run left, writes
the prefix's settings again (which waits for that server to end), takes
the display number whose lock file the killed Xvfb left, passes, and
leaves nothing running.

The runs are real scripts/test runs of this clone with a Wine prefix and a
display number of their own (ZORV_TEST_PREFIX, ZORV_TEST_DISPLAYS), so they
never touch the tests' own prefix and display or anybody else's."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from script_support import ROOT, free_display, lock_file, lock_pid, socket_file

TEST = os.path.join(ROOT, "scripts", "test")
KILLED_RUN = ["--no-setup", "--windows", "-R", "^e2e_test_startup$"]
NEXT_RUN = ["--no-setup", "--windows", "-R", "^test_zip$"]
# The next run takes about half a minute on two cores; it used to wait for
# the killed run's Wine server for good.
NEXT_RUN_LIMIT = 240


def environment_of(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def processes_of(prefix):
    """The processes whose environment names the prefix: the runs, their
    Xvfb, their Wine programs and Wine server."""
    marks = {("%s=%s" % (name, prefix)).encode() for name in ("ZORV_WINEPREFIX", "WINEPREFIX")}
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid() and marks & set(environment_of(int(entry))):
            found.append(int(entry))
    return found


class Run:
    """One scripts/test run in a process group of its own, its output
    collected as it comes."""

    def __init__(self, env, arguments):
        self.process = subprocess.Popen([TEST] + arguments, env=env, cwd=ROOT, start_new_session=True,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def output(self):
        return "\n".join(self.lines)

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.reader.join(10)


def wait_for(what, seconds, check):
    end = time.time() + seconds
    while time.time() < end:
        if check():
            return
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class KilledRunTest(unittest.TestCase):
    def setUp(self):
        scratch = os.environ.get("ZORV_SCRATCH")
        if not scratch:
            raise unittest.SkipTest("run through ctest (scripts/test --windows)")
        self.prefix = os.path.join(scratch, "wine-prefix")
        self.display = free_display()
        os.makedirs(scratch, exist_ok=True)
        self.tmp = tempfile.mkdtemp(prefix="killed-run-", dir=scratch)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("ZORV_TEST_DISPLAY", "ZORV_WINEPREFIX", "WINEPREFIX", "DISPLAY")}
        self.env.update(ZORV_TEST_PREFIX=self.prefix, ZORV_TEST_DISPLAYS="%d %d" % (self.display, self.display),
                        TMPDIR=self.tmp)
        self.runs = []
        self.addCleanup(self.end_everything)

    def start(self, arguments):
        run = Run(self.env, arguments)
        self.runs.append(run)
        return run

    def end_everything(self):
        """Whatever a failed case left: its runs, the scratch prefix's Wine
        programs, and the Xvfb of its display number."""
        for run in self.runs:
            run.kill()
        subprocess.run(["wineserver", "-k"], env=dict(self.env, WINEPREFIX=self.prefix), timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for pid in processes_of(self.prefix):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # The number was free when the case began: a lock file left on it
        # is a killed run's.
        pid = lock_pid(self.display)
        if pid is not None:
            wait_for("the killed Xvfb to be gone", 60, lambda: not os.path.exists("/proc/%d" % pid))
            for path in (lock_file(self.display), socket_file(self.display)):
                if os.path.lexists(path):
                    os.remove(path)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_a_run_killed_in_an_end_to_end_case_leaves_nothing_that_blocks_the_next(self):
        stamp = os.path.join(self.prefix, ".zorv-settings")
        killed = self.start(KILLED_RUN)
        wait_for("the first run's end-to-end case to start Zorv.exe", 300,
                 lambda: any("Zorv.exe" in command_of(pid) for pid in processes_of(self.prefix))
                 or killed.process.poll() is not None)
        self.assertIsNone(killed.process.poll(), "the first run ended early:\n" + killed.output())

        # While its tests run it leaves the clone's build lock free, for a
        # player's scripts/run to build.
        builds = subprocess.run(["flock", "-w", "5", os.path.join(ROOT, "build", "build.lock"), "true"], timeout=60)
        self.assertEqual(builds.returncode, 0, "the test run holds the build lock while its tests run")
        self.assertIsNone(killed.process.poll(), "the first run ended early:\n" + killed.output())

        # A second run of the clone waits for the first before it builds;
        # killed while it waits, it leaves nothing either.
        waiting = self.start(NEXT_RUN)
        wait_for("the second run to say that it waits", 60,
                 lambda: "waiting for it to end" in waiting.output() or waiting.process.poll() is not None)
        self.assertIn("== another scripts/test of this clone is using %s: waiting for it to end" % self.prefix,
                      waiting.output())
        self.assertNotIn("== build", waiting.output(), "the second run built beside the first")
        self.assertIsNone(waiting.process.poll())
        waiting.kill()

        # The prefix's settings change (as with any change of
        # scripts/wine-prefix), then the first run is killed: its
        # persistent Wine server stays, with the lock file of its Xvfb.
        with open(stamp, "w") as f:
            f.write("settings of another scripts/wine-prefix\n")
        xvfb = lock_pid(self.display)
        self.assertIsNotNone(xvfb)
        killed.kill()
        self.assertTrue(any("wineserver" in command_of(pid) for pid in processes_of(self.prefix)),
                        "the killed run left no Wine server: this case shows nothing")
        wait_for("the killed Xvfb to be gone", 60, lambda: not os.path.exists("/proc/%d" % xvfb))
        self.assertEqual(lock_pid(self.display), xvfb)

        start = time.time()
        following = self.start(NEXT_RUN)
        try:
            status = following.process.wait(timeout=NEXT_RUN_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("the run after the killed one did not end within %d s:\n%s"
                      % (NEXT_RUN_LIMIT, following.output()))
        following.reader.join(10)
        sys.stderr.write("the run after the killed one took %.0f s\n" % (time.time() - start))
        self.assertEqual(status, 0, following.output())
        self.assertIn("== setting up the Wine prefix's fonts and windows", following.output())
        self.assertIn("test: all passed", following.output())

        # Nothing of any run is left.
        wait_for("the runs' processes to end", 15, lambda: not processes_of(self.prefix))
        self.assertFalse(os.path.exists(lock_file(self.display)),
                         "the display's lock file is left: %r" % lock_pid(self.display))


if __name__ == "__main__":
    unittest.main()
