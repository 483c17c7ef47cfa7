"""Runs Zorv.exe under Wine in a fresh folder and drives it through ZorvProbe.

Used by the end-to-end test cases (test_*.py beside this file). The test
display and the Wine prefix come from the environment that scripts/test
sets (ZORV_TEST_DISPLAY, ZORV_WINEPREFIX); the paths of Zorv.exe, the probe
and the image folder come from CTest (ZORV_EXE, ZORV_PROBE, ZORV_IMAGES).
Each probe works only with the Zorv.exe its run started (the copy in the
run's folder), never with another Zorv of the same Wine server.
"""

import hashlib
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")

WM_KILLFOCUS = 0x0008
WM_CLOSE = 0x0010
WM_QUERYENDSESSION = 0x0011
WM_QUIT = 0x0012
WM_ENDSESSION = 0x0016
WM_KEYDOWN = 0x0100
WM_KEYUP = 0x0101
WM_SYSKEYDOWN = 0x0104
WM_SYSKEYUP = 0x0105
WM_COMMAND = 0x0111
WM_APP = 0x8000
IDOK = 1
IDCANCEL = 2
IDRETRY = 4
WS_POPUP = 0x80000000
WS_CAPTION = 0x00C00000
WS_CLIPCHILDREN = 0x02000000
WS_VISIBLE = 0x10000000


def env_path(name):
    value = os.environ.get(name)
    if not value:
        if os.environ.get("ZORV_EXE"):
            # Under ctest a missing display is a broken run, not a pass.
            raise RuntimeError(name + " is not set (scripts/test sets it)")
        raise unittest.SkipTest(name + " is not set (run through ctest)")
    return value


def key_lparam(scan=0, repeat=1, extended=False, context=False, previous=False, transition=False):
    """The lParam of a key message."""
    value = repeat & 0xFFFF
    value |= (scan & 0xFF) << 16
    if extended:
        value |= 1 << 24
    if context:
        value |= 1 << 29
    if previous:
        value |= 1 << 30
    if transition:
        value |= 1 << 31
    return value


def to_windows_path(path):
    return "Z:" + path.replace("/", "\\")


# Real keyboard and mouse input comes from xdotool through the XTEST
# extension. The test display runs no window manager, so `xdotool
# windowactivate` has nobody to ask, and `xdotool key --window` sends
# synthetic events to an X window that may not have the focus. The tests'
# Wine prefix leaves every window to Wine (scripts/wine-prefix
# --unattended). So ZorvRun.keys and ZorvRun.click first let the
# probe bring the window to the foreground (SetForegroundWindow), give its X
# window the input focus as a window manager would, move the pointer over
# it, then send the events (in the player's kind of prefix, with no window
# manager, the X focus follows the pointer). `mousemove --sync` is not used:
# it waits many seconds when the pointer is already where it is sent. Modal
# dialogs are opened with a posted WM_COMMAND (a sent one would wait for the
# dialog to close).
def xdotool(*args):
    env = dict(os.environ)
    env["DISPLAY"] = env_path("ZORV_TEST_DISPLAY")
    done = subprocess.run(["xdotool"] + [str(a) for a in args], env=env, timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError("xdotool %s ended with exit status %d: %s"
                           % (" ".join(str(a) for a in args), done.returncode, done.stderr.strip()))


def x_give_focus(window):
    """Gives an X window the input focus; false when the X server refuses
    (a window that is not on the screen)."""
    env = dict(os.environ)
    env["DISPLAY"] = env_path("ZORV_TEST_DISPLAY")
    return subprocess.run(["xdotool", "windowfocus", str(window)], env=env, timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def x_focus():
    """The X window that has the input focus (1 while it follows the pointer)."""
    env = dict(os.environ)
    env["DISPLAY"] = env_path("ZORV_TEST_DISPLAY")
    out = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=env, timeout=30,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


def x_pixels(display, rect=None, window="root"):
    """What an X window (the whole screen by default) shows, or a rectangle
    (x, y, width, height) of it, as 8-bit RGB bytes."""
    crop = ["-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1]), "+repage"] if rect else []
    done = subprocess.run(["import", "-display", display, "-window", str(window)] + crop + ["-depth", "8", "rgb:-"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("import of window %s on %s ended with exit status %d: %s"
                           % (window, display, done.returncode, done.stderr.decode(errors="replace").strip()))
    return done.stdout


def picture_motion(display, seconds, rect=None, window="root"):
    """Looks at what an X window shows (or a rectangle of it) again and
    again until it differs from the first look, for at most `seconds`.
    Answers None when the picture moved, "flat" when the first look is one
    flat colour, "still" when nothing changed within the limit."""
    first = x_pixels(display, rect, window)
    if len(set(first[i:i + 3] for i in range(0, len(first), 3))) < 2:
        return "flat"
    end = time.time() + seconds
    while True:
        time.sleep(0.05)
        if x_pixels(display, rect, window) != first:
            return None
        if time.time() >= end:
            return "still"


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def log_end(path_or_file, lines=20):
    """The last lines of a log (a path, or a file open for reading and
    writing), for a failure's message."""
    try:
        if isinstance(path_or_file, str):
            with open(path_or_file, "rb") as f:
                data = f.read()
        else:
            path_or_file.flush()
            path_or_file.seek(0)
            data = path_or_file.read()
    except OSError as error:
        return "(cannot be read: %s)" % error
    text = data.decode("utf-8", errors="replace").rstrip("\n")
    return "\n".join("  | " + line for line in text.split("\n")[-lines:]) if text else "  (empty)"


# How long the probe may take to answer a question, on top of the time the
# question itself asks it to wait (wait-main and gone): the answers come in
# a moment, but a loaded machine can hold Wine for many seconds.
PROBE_ANSWER_SECONDS = 120


class Probe:
    def __init__(self, env, exe, zorv=None, program=None):
        """A probe, in the Wine prefix of `env`, for the Zorv started from
        `exe` (a path on this machine). `zorv`, when given, answers what
        there is to say of that Zorv (whether it runs, the end of its log)
        when the probe fails. `program` stands in for the probe program."""
        self.zorv = zorv
        # Why the probe can answer no more questions (it ended, or it did
        # not answer one), once that is so.
        self.out_of_use = None
        # The probe's error output (its own, Wine's error lines) is kept for
        # a failure.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [WINE_RUN, "--wine-errors", program or env_path("ZORV_PROBE"), to_windows_path(os.path.abspath(exe))],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self.errors,
            env=env,
            text=True,
            encoding="utf-8",
        )

    def failure(self, what, ended=False):
        """A RuntimeError that says what happened to the probe: its exit
        status, its error output and, when known, Zorv's state and log.
        `ended`: the probe closed its output, and its end is waited for."""
        try:
            status = "it ended with exit status %d" % self.process.wait(timeout=10 if ended else 0.5)
        except subprocess.TimeoutExpired:
            status = "it still runs"
        text = "%s (%s); the probe's error output:\n%s" % (what, status, log_end(self.errors))
        if self.zorv:
            text += "\n" + self.zorv()
        return RuntimeError(text)

    def ask(self, line, seconds=None, give_up=None):
        """The probe's answer to a question. It may take the time the
        question asks it to wait plus PROBE_ANSWER_SECONDS, or `seconds`
        when given. `give_up`, asked while the answer is awaited, ends the
        wait at once when it answers a reason (Zorv has ended, say). A probe
        that ends, does not answer in time or is given up on is out of use:
        every question after that fails at once."""
        if self.out_of_use:
            raise self.failure("the probe was asked %s, but %s" % (line, self.out_of_use))
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except OSError:
            self.out_of_use = "it had ended"
            raise self.failure("the probe ended before it was asked: " + line, ended=True) from None
        if seconds is None:
            parts = line.split()
            waits = int(parts[1]) / 1000 if parts[0] in ("wait-main", "gone") and len(parts) > 1 \
                and parts[1].isdigit() else 0
            seconds = waits + PROBE_ANSWER_SECONDS
        end = time.monotonic() + seconds
        while not select.select([self.process.stdout], [], [], max(0.0, min(0.25, end - time.monotonic())))[0]:
            reason = give_up() if give_up else None
            if reason:
                self.out_of_use = "it was given up on when asked %s: %s" % (line, reason)
                raise self.failure("%s while the probe was asked: %s" % (reason, line))
            if time.monotonic() >= end:
                self.out_of_use = "it did not answer within %g s when asked %s" % (seconds, line)
                raise self.failure("the probe did not answer within %g s when asked: %s" % (seconds, line))
        answer = self.process.stdout.readline()
        if not answer:
            self.out_of_use = "it had ended"
            raise self.failure("the probe ended while asked: " + line, ended=True)
        try:
            return json.loads(answer)
        except ValueError:
            self.out_of_use = "it answered something other than JSON"
            raise self.failure("the probe answered %r, not JSON, when asked: %s" % (answer, line)) from None

    def close(self):
        """Ends the probe: "quit" (which it does not answer) and the end of
        its input for a probe in use, which then has 20 s to end; any other
        is ended at once."""
        if self.out_of_use is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
            except OSError:
                pass
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=20 if self.out_of_use is None else 0)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.errors.close()


class ZorvRun:
    """One Zorv.exe process in its own folder, with a probe."""

    def __init__(self, test, folder=None, setup=None, as_player=False, prefix=None):
        """With `as_player`, Zorv runs as scripts/run starts it for a player:
        through its GDI path, the one whose picture Wine shows on the
        screen (scripts/wine-run --as-player). `prefix` is a Wine prefix
        other than the test run's."""
        self.test = test
        self.folder = folder or tempfile.mkdtemp(prefix="zorv-e2e-")
        self.owns_folder = folder is None
        shutil.copy(env_path("ZORV_EXE"), os.path.join(self.folder, "Zorv.exe"))
        if setup:
            setup(self.folder)
        self.env = dict(os.environ)
        # The user's locale picks the default language: keep it English.
        # C.UTF-8 is a locale that every Debian has; Wine takes it for
        # English (United States).
        self.env["LANG"] = "C.UTF-8"
        self.env["LC_ALL"] = "C.UTF-8"
        self.prefix = prefix
        if prefix:
            self.env["ZORV_WINEPREFIX"] = prefix
        self.log = open(os.path.join(self.folder, ".zorv-e2e.log"), "w")
        self.process = subprocess.Popen(
            [WINE_RUN, "--wine-errors"] + (["--as-player"] if as_player else []) + ["Zorv.exe"],
            cwd=self.folder,
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=subprocess.STDOUT,
            env=self.env,
        )
        self.probe = Probe(self.env, os.path.join(self.folder, "Zorv.exe"), self.describe)
        self.exit_code = None

    def describe(self):
        """Whether Zorv still runs, and the end of its log (Wine's output)."""
        ended = self.process.poll()
        return "Zorv %s; the end of its log (%s):\n%s" % (
            "still runs" if ended is None else "ended with exit status %d" % ended, self.log.name, log_end(self.log.name))

    def ended(self):
        """Why nothing more will come of Zorv's window (it has ended), or None."""
        status = self.process.poll()
        return None if status is None else "Zorv ended with exit status %d" % status

    def fail_if_ended(self, waiting_for):
        """Fails the case at once when Zorv has ended: what a case waits for
        on its window then never comes."""
        if self.process.poll() is not None:
            self.test.fail("%s while the test waited for %s; %s" % (self.ended(), waiting_for, self.describe()))

    # --- the window ---
    def wait_main(self, seconds=60):
        answer = self.probe.ask("wait-main %d" % int(seconds * 1000), give_up=self.ended)
        if not answer["ok"]:
            self.log.flush()
            self.test.fail("Zorv's main window did not appear within %d s; %s" % (seconds, self.describe()))

    def state(self):
        return self.probe.ask("state")

    def boxes(self):
        return self.probe.ask("boxes")["boxes"]

    def windows(self, cls):
        """Zorv's top-level windows of this class (class, title, visible, rect)."""
        return [w for w in self.probe.ask("windows")["windows"] if w["class"] == cls]

    def wait_box(self, caption_prefix="", seconds=30, other_than=None):
        """The first box whose caption starts with the prefix (and that is
        not the box `other_than`, a handle: the next box after that one)."""
        end = time.time() + seconds
        while time.time() < end:
            for box in self.boxes():
                if box["caption"].startswith(caption_prefix) and box["handle"] != other_than:
                    return box
            self.fail_if_ended("a message box with a caption starting %r" % caption_prefix)
            time.sleep(0.1)
        self.test.fail("no message box with a caption starting %r appeared; %s" % (caption_prefix, self.describe()))

    def press(self, button, caption_prefix="*"):
        answer = self.probe.ask("press %d %s" % (button, caption_prefix))
        self.test.assertTrue(answer["ok"], "no box to press %d on" % button)

    def post(self, message, wparam=0, lparam=0):
        return self.probe.ask("post %d %d %d" % (message, wparam, lparam))

    def send(self, message, wparam=0, lparam=0):
        return self.probe.ask("send %d %d %d" % (message, wparam, lparam))

    def command(self, identifier):
        return self.send(WM_COMMAND, identifier, 0)

    def wait_until(self, predicate, seconds=10, what="the condition"):
        end = time.time() + seconds
        last = None
        while time.time() < end:
            self.fail_if_ended(what)
            last = self.state()
            if predicate(last):
                return last
            time.sleep(0.05)
        self.test.fail("timed out waiting for %s; last state: %r; %s" % (what, last, self.describe()))

    # --- real input (xdotool) ---
    def focus(self, caption_prefix):
        """Brings a box (or "main", the main window) to the foreground and
        puts the pointer over it; answers its screen rectangle."""
        answer = self.probe.ask("focus " + caption_prefix)
        self.test.assertTrue(answer["ok"], "no window %r to focus" % caption_prefix)
        # Wine gives the X focus to the window it activates, but with the
        # time of its own request, which the X server ignores when it is
        # older than the last change of focus (on a loaded machine): the
        # harness gives it as a window manager would. In the player's kind
        # of prefix, with no window manager, the X focus follows the pointer.
        if answer["xwindow"] and self.prefix != PLAYER_PREFIX:
            end = time.time() + 10
            while x_focus() != answer["xwindow"]:
                if time.time() > end:
                    self.test.fail("the X focus did not reach %r" % caption_prefix)
                # Refused while the window is not yet on the screen.
                x_give_focus(answer["xwindow"])
                time.sleep(0.02)
        x, y = centre(answer["rect"])
        xdotool("mousemove", x, y)
        return answer["rect"]

    def keys(self, caption_prefix, *names):
        """Presses and releases each key (xdotool key names) in a window."""
        self.focus(caption_prefix)
        xdotool("key", "--delay", 60, *names)

    def controls(self, caption_prefix):
        answer = self.probe.ask("controls " + caption_prefix)
        self.test.assertTrue(answer["ok"], "no box %r" % caption_prefix)
        return {c["id"]: c for c in answer["controls"]}

    def click(self, caption_prefix, identifier):
        """A real left click in the middle of a dialog's control."""
        self.focus(caption_prefix)
        x, y = centre(self.controls(caption_prefix)[identifier]["rect"])
        xdotool("mousemove", x, y, "click", 1)

    def control_text(self, caption_prefix, identifier):
        return self.controls(caption_prefix)[identifier]["text"]

    def wait_text(self, caption_prefix, identifier, text, seconds=10):
        end = time.time() + seconds
        last = None
        while time.time() < end:
            last = self.control_text(caption_prefix, identifier)
            if last == text:
                return
            time.sleep(0.05)
        self.test.fail("control %d of %r reads %r, not %r" % (identifier, caption_prefix, last, text))

    def open_dialog(self, command, caption, seconds=30):
        """Opens a modal dialog through its menu command and waits for it."""
        self.post(WM_COMMAND, command, 0)
        return self.wait_box(caption, seconds)

    def wait_no_box(self, caption_prefix, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            if not any(b["caption"].startswith(caption_prefix) for b in self.boxes()):
                return
            time.sleep(0.1)
        self.test.fail("the box %r did not close" % caption_prefix)

    # --- the end ---
    def wait_exit(self, seconds=60):
        try:
            self.exit_code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.test.fail("Zorv did not end within %d s; %s" % (seconds, self.describe()))
        return self.exit_code

    def close(self, seconds=60):
        """Closes the window and answers the exit code."""
        if self.process.poll() is None:
            self.post(WM_CLOSE)
        return self.wait_exit(seconds)

    def menu_is(self, items):
        """Whether the menu bar shows exactly these top-level items."""
        answer = self.probe.ask("menu-compare " + "|".join(items))
        self.test.assertTrue(answer["ok"], answer)
        if not answer["same"]:
            # What differed, for a comparison expected to match.
            sys.stderr.write("menu-compare %r: %r\n" % (items, answer))
        return answer["same"]

    def client_size(self):
        client = self.state()["client"]
        return (client[2] - client[0], client[3] - client[1])

    def load_rom(self, path, seconds=60):
        """File / Load ROM through the real file dialog."""
        self.wait_until(lambda s: s["enabled"], seconds=30, what="the main window to accept commands")
        self.post(WM_COMMAND, 1001, 0)
        self.wait_box("Load Super A'Can ROM")
        answer = self.probe.ask("open-file " + to_windows_path(path))
        self.test.assertTrue(answer["ok"], answer)
        end = time.time() + seconds
        while time.time() < end:
            if not any(b["caption"].startswith("Load Super A'Can ROM") for b in self.boxes()):
                return
            time.sleep(0.1)
        self.test.fail("the file dialog did not close")

    def wait_status(self, text, seconds=30):
        return self.wait_until(lambda s: text in s.get("status", ""), seconds=seconds, what="status %r" % text)

    def finish(self):
        self.probe.close()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        if self.owns_folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)


class ZorvTestCase(unittest.TestCase):
    """Gives each test a start() that is cleaned up afterwards."""

    def run(self, result=None):
        """Runs the case and writes its failure to stderr as soon as it
        ends: unittest prints the reports of a file's failures only when the
        whole file has run, which a test program stopped at its CTest time
        limit never reaches."""
        if result is None:
            return super().run(result)
        errors, failures = len(result.errors), len(result.failures)
        outcome = super().run(result)
        for case, report in result.errors[errors:] + result.failures[failures:]:
            sys.stderr.write("\n-- %s failed (reported again when the file ends):\n%s\n" % (case.id(), report))
            sys.stderr.flush()
        return outcome

    def start(self, folder=None, setup=None, as_player=False, prefix=None):
        run = ZorvRun(self, folder, setup, as_player, prefix)
        self.addCleanup(run.finish)
        return run

    @staticmethod
    def images():
        return env_path("ZORV_IMAGES")

    def read(self, path, mode="rb"):
        with open(path, mode) as f:
            return f.read()


GOLDEN_INI = os.path.join(ROOT, "tests", "shell", "golden", "default-Zorv.ini")

# A Wine prefix of the tests that, like a player's, hands top-level windows to
# a window manager (scripts/wine-prefix without --unattended), for the
# cases that need a player's window handling; it stands for the player's
# build/wine-prefix, which a test never touches.
PLAYER_PREFIX = os.path.join(ROOT, "build", "wine-prefix-test-player")


def prepare_player_prefix():
    """Makes PLAYER_PREFIX ready (once; quick afterwards) and answers it."""
    env = dict(os.environ)
    env["ZORV_WINEPREFIX"] = PLAYER_PREFIX
    done = subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix")], env=env, timeout=300,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise RuntimeError("scripts/wine-prefix could not make %s (exit status %d):\n%s"
                           % (PLAYER_PREFIX, done.returncode, done.stdout))
    return PLAYER_PREFIX


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)
    return path


def ini_values(path):
    """The key=value lines of a configuration file."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if "=" in line and not line.startswith(";"):
                key, value = line.split("=", 1)
                values[key] = value
    return values


def game_id(path):
    """The game identity of a cartridge stored in its normal byte order."""
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def copy_image(folder, image, name=None):
    target = os.path.join(folder, name or image)
    shutil.copy(os.path.join(env_path("ZORV_IMAGES"), image), target)
    return target


def install_test_bios(folder):
    """Our own test BIOS set, under the member names, loose in bios/."""
    images = env_path("ZORV_IMAGES")
    bios = os.path.join(folder, "bios")
    os.makedirs(bios, exist_ok=True)
    for source, name in (
        ("boot_bios.bin", "internal_68k.bin"),
        ("bios_sound_idle.bin", "internal_6502_1.bin"),
        ("bios_sound_idle.bin", "internal_6502_2.bin"),
        ("bios_umc6650.bin", "umc6650.bin"),
    ):
        shutil.copy(os.path.join(images, source), os.path.join(bios, name))


def bios_and(ini=None):
    """A setup: the test BIOS set, the demo cartridge and, when given, this
    Zorv.ini."""
    def setup(folder):
        install_test_bios(folder)
        copy_image(folder, "demo_cart.bin")
        if ini:
            write_file(folder, "Zorv.ini", ini)
    return setup


def with_bios_and(files):
    """A setup: the test BIOS set and these files (name: text or bytes)."""
    def setup(folder):
        install_test_bios(folder)
        for name, data in files.items():
            write_file(folder, name, data)
    return setup
