"""scripts/run for a player, as a player starts it, in a Wine prefix and a run
folder of the tests (ZORV_RUN_PREFIX, ZORV_RUN_FOLDER), on the test display:

- with a $DISPLAY that no X server answers it stops at once, in one line,
  before it builds anything;
- when Zorv still ends with an error (here the display check meets an
  xdpyinfo that is there but cannot be run, says so and goes on to the
  dead display), the end of Wine's messages that it shows holds Wine's own
  error lines, not ALSA's;
- one Zorv per run folder: while a Zorv of the prefix runs, also after the
  scripts/run that started it was killed and through another path to the
  clone, a second scripts/run refuses with the reason and leaves that Zorv
  alone; a Zorv of another prefix whose path begins with this one's keeps
  nobody out; once that Zorv is closed, scripts/run starts Zorv as usual,
  also on a machine without xdpyinfo (it says that it could not ask the
  display, because xdpyinfo is not installed);
- the player's Zorv plays where Wine sends its sound, not into the tests'
  null device."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from zorv_e2e import ROOT, WM_CLOSE, Probe, env_path, prepare_player_prefix

# The ALSA configuration that sends the tests' sound nowhere (scripts/wine-run
# without --system-sound).
NULL_SOUND = os.path.join(ROOT, "scripts", "alsa-null.conf")


def environment(pid):
    """A process's environment, as a dictionary of strings."""
    with open("/proc/%d/environ" % pid, "rb") as f:
        pairs = [entry.decode(errors="replace").split("=", 1) for entry in f.read().split(b"\0") if b"=" in entry]
    return dict(pairs)


def same_folder(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def zorv_processes(prefix):
    """The Zorv.exe processes of a Wine prefix (the same folder, whatever
    path names it)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if f.read().strip() != "Zorv.exe":
                    continue
            if same_folder(environment(int(entry)).get("WINEPREFIX", ""), prefix):
                found.append(int(entry))
        except OSError:
            pass
    return found


def path_without(program, folder):
    """A PATH of one folder (made here) that holds every program of this
    PATH but one."""
    os.makedirs(folder)
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target = os.path.join(directory, name)
            link = os.path.join(folder, name)
            if name != program and not os.path.lexists(link) and os.access(target, os.X_OK) \
                    and not os.path.isdir(target):
                os.symlink(target, link)
    return folder


def dead_display():
    """A display number that no X server has."""
    for n in range(3999, 3000, -1):
        if not os.path.lexists("/tmp/.X%d-lock" % n) and not os.path.lexists("/tmp/.X11-unix/X%d" % n):
            return ":%d" % n
    raise RuntimeError("no free display number")


class Run:
    """One scripts/run in a process group of its own, its output collected
    as it comes (stderr apart)."""

    def __init__(self, env, clone=ROOT):
        self.process = subprocess.Popen([os.path.join(clone, "scripts", "run"), "--no-setup"], env=env, cwd=clone,
                                        start_new_session=True,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = []
        self.err = []
        self.readers = [threading.Thread(target=self._read, args=(stream, lines), daemon=True)
                        for stream, lines in ((self.process.stdout, self.out), (self.process.stderr, self.err))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.append(line.decode(errors="replace").rstrip("\n"))

    def finish(self, seconds):
        """The exit code, once the run has ended within `seconds`."""
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("scripts/run did not end within %d s:\n%s" % (seconds, self.output()))
        for reader in self.readers:
            reader.join(10)
        self.process.stdout.close()
        self.process.stderr.close()
        return status

    def output(self):
        return "\n".join(self.out + ["-- stderr:"] + self.err)


class PlayerRunTest(unittest.TestCase):
    def setUp(self):
        display = env_path("ZORV_TEST_DISPLAY")
        self.prefix = prepare_player_prefix()
        self.folder = tempfile.mkdtemp(prefix="zorv-player-run-")
        self.env = {k: v for k, v in os.environ.items() if k not in ("ZORV_WINEPREFIX", "WINEPREFIX", "WINEDEBUG")}
        self.env.update(DISPLAY=display, ZORV_RUN_PREFIX=self.prefix, ZORV_RUN_FOLDER=self.folder)
        self.probe_env = dict(self.env, ZORV_WINEPREFIX=self.prefix, ZORV_TEST_DISPLAY=display)
        self.runs = []
        self.addCleanup(self.end_everything)
        self.assertEqual(zorv_processes(self.prefix), [], "a Zorv of %s runs already" % self.prefix)

    def run_script(self, clone=ROOT, **env):
        run = Run(dict(self.env, **env), clone)
        self.runs.append(run)
        return run

    def stand_in_zorv(self, prefix):
        """A process named Zorv.exe, as Wine names a Zorv, in another Wine
        prefix; it ends with the case."""
        program = os.path.join(self.folder, "stand-in", "Zorv.exe")
        os.makedirs(os.path.dirname(program), exist_ok=True)
        shutil.copy("/bin/sleep", program)
        process = subprocess.Popen([program, "600"], env=dict(self.env, WINEPREFIX=prefix))
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process

    def end_everything(self):
        for run in self.runs:
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()
            for reader in run.readers:
                reader.join(10)
            for stream in (run.process.stdout, run.process.stderr):
                if not stream.closed:
                    stream.close()
        for pid in zorv_processes(self.prefix):
            os.kill(pid, signal.SIGKILL)
        # The prefix's Wine server keeps the display it was started with for
        # the programs after it (a dead one, in some cases): it ends here.
        subprocess.run(["wineserver", "-k"], env=dict(self.env, WINEPREFIX=self.prefix), timeout=60, check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)

    def probe(self):
        probe = Probe(self.probe_env, os.path.join(self.folder, "Zorv.exe"))
        self.addCleanup(probe.close)
        return probe

    def wait_zorv(self, run, seconds=120):
        """The Zorv that a run started, once its main window is up."""
        end = time.time() + seconds
        while time.time() < end and not zorv_processes(self.prefix) and run.process.poll() is None:
            time.sleep(0.2)
        found = zorv_processes(self.prefix)
        self.assertEqual(len(found), 1, "scripts/run started no Zorv:\n" + run.output())
        # The player hears it: Wine chooses the sound device, neither the
        # tests' ALSA null device nor the tests' removal of PulseAudio.
        env = environment(found[0])
        self.assertNotEqual(env.get("ALSA_CONFIG_PATH"), NULL_SOUND, "the player's Zorv plays into the null device")
        self.assertNotIn("winepulse.drv=", env.get("WINEDLLOVERRIDES", ""), "the player's Zorv has no PulseAudio")
        probe = self.probe()
        self.assertTrue(probe.ask("wait-main 60000")["ok"], "Zorv's main window did not appear:\n" + run.output())
        return found[0], probe

    def assert_refused_at_once(self, run, reason):
        status = run.finish(60)
        self.assertEqual(status, 1, run.output())
        self.assertEqual(len(run.err), 1, "not one line:\n" + run.output())
        self.assertIn(reason, run.err[0])
        self.assertNotIn("== building", run.output(), "it built before refusing")

    def test_a_dead_display_is_named_at_once(self):
        display = dead_display()
        self.assert_refused_at_once(self.run_script(DISPLAY=display),
                                    '$DISPLAY is "%s", but no X server answers there' % display)

    def test_wines_error_lines_end_the_log_shown_when_zorv_fails(self):
        # An xdpyinfo that is there but cannot be run (its interpreter is
        # not a program) leaves the display unasked, so that Zorv meets the
        # dead display itself, as when a display ends just after the check.
        bin_dir = os.path.join(self.folder, "stand-in")
        os.makedirs(bin_dir)
        interpreter = os.path.join(bin_dir, "not-a-program")
        with open(interpreter, "w") as f:
            f.write("not a program\n")
        with open(os.path.join(bin_dir, "xdpyinfo"), "w") as f:
            f.write("#!%s\n" % interpreter)
        os.chmod(os.path.join(bin_dir, "xdpyinfo"), 0o755)
        path = bin_dir + os.pathsep + path_without("xdpyinfo", os.path.join(self.folder, "no-xdpyinfo"))
        display = dead_display()
        run = self.run_script(DISPLAY=display, PATH=path)
        status = run.finish(300)
        self.assertNotEqual(status, 0, run.output())
        self.assertEqual(run.err[0], 'run: could not ask whether an X server answers on $DISPLAY ("%s"): xdpyinfo '
                         '(x11-utils) is there but could not be run; starting Zorv there all the same' % display)
        shown = "\n".join(run.err)
        self.assertIn("Zorv ended with exit code %d" % status, shown)
        self.assertIn("Make sure that your X server is running and that $DISPLAY is set correctly", shown)
        self.assertNotIn("ALSA lib", shown)

    def test_one_zorv_per_run_folder_also_when_its_script_was_killed(self):
        # A Zorv of another prefix whose path begins with this one's, as the
        # tests' build/wine-prefix-test beside a player's build/wine-prefix,
        # keeps nobody out.
        self.stand_in_zorv(self.prefix + "-test")
        first = self.run_script()
        pid, probe = self.wait_zorv(first)

        # While the first scripts/run holds the prefix.
        self.assert_refused_at_once(self.run_script(), "Zorv is already running from this clone")

        # The first scripts/run alone is killed; its Zorv plays on.
        os.kill(first.process.pid, signal.SIGKILL)
        first.process.wait()
        self.assertEqual(zorv_processes(self.prefix), [pid])
        refused = self.run_script()
        self.assert_refused_at_once(refused, "Zorv is already running from this clone (process %d," % pid)
        self.assertEqual(zorv_processes(self.prefix), [pid], "the refused run touched the running Zorv")
        # Also when the clone is reached through a symbolic link.
        link = os.path.join(self.folder, "clone")
        os.symlink(ROOT, link)
        through_link = self.run_script(clone=link, ZORV_RUN_PREFIX=os.path.join(
            link, os.path.relpath(self.prefix, ROOT)))
        self.assert_refused_at_once(through_link, "Zorv is already running from this clone (process %d," % pid)
        self.assertTrue(probe.ask("wait-main 1000")["ok"], "the running Zorv's window is gone")

        # Once that Zorv is closed, scripts/run starts as usual.
        probe.ask("post %d 0 0" % WM_CLOSE)
        end = time.time() + 60
        while zorv_processes(self.prefix) and time.time() < end:
            time.sleep(0.2)
        self.assertEqual(zorv_processes(self.prefix), [], "Zorv did not close")
        # On a machine without xdpyinfo the display is not called dead.
        again = self.run_script(PATH=path_without("xdpyinfo", os.path.join(self.folder, "no-xdpyinfo")))
        _, probe = self.wait_zorv(again)
        self.assertIn("== starting Zorv in %s" % self.folder, "\n".join(again.out))
        probe.ask("post %d 0 0" % WM_CLOSE)
        self.assertEqual(again.finish(60), 0, again.output())
        self.assertEqual(again.err[0], 'run: could not ask whether an X server answers on $DISPLAY ("%s"): xdpyinfo '
                         '(x11-utils) is not installed; starting Zorv there all the same' % self.env["DISPLAY"])


if __name__ == "__main__":
    unittest.main()
