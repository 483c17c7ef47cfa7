"""The private X displays of the scripts (start_xvfb of
scripts/wine-session.sh) and the check that a picture on one moves
(picture_motion of tests/e2e/zorv_e2e.py, shared by the end-to-end tests and
scripts/run --headless). Each case uses display numbers of its own."""

import ctypes
import ctypes.util
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest
from unittest import mock

from script_support import ROOT, fake_programs, free_display, lock_file, lock_pid, socket_file, start_xvfb

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import zorv_e2e  # noqa: E402
from zorv_e2e import picture_motion  # noqa: E402


def dead_pid():
    """The process id of a process that has ended."""
    process = subprocess.Popen(["true"])
    process.wait()
    return process.pid


def leave_socket(display):
    """A socket file as a killed X server leaves it: bound, nobody listening."""
    if not os.path.isdir("/tmp/.X11-unix"):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(socket_file(display))
    s.close()


# An Xvfb first on PATH that plays two runs racing for one number: on that
# number it starts the real Xvfb, which takes the number (the other run's
# server), and stays alive itself without the lock, like a server that
# lost the race and lingers; on any other number it is the real Xvfb.
RACING_XVFB = r"""#!/usr/bin/env bash
if [ "$1" = ":$RACE_DISPLAY" ]; then
  echo "$$" >"$RACE_DIR/lost"
  "$REAL_XVFB" "$@" &
  echo "$!" >"$RACE_DIR/won"
  exec sleep 60
fi
exec "$REAL_XVFB" "$@"
"""


def running(pid):
    """Whether a process exists and has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def write_lock(display, text):
    with open(lock_file(display), "w") as f:
        f.write(text)


class Painter:
    """Draws rectangles on the root window of an X display."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x.XDefaultGC.restype = ctypes.c_void_p
        self.x.XDefaultGC.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)
        self.root = self.x.XDefaultRootWindow(self.display)
        self.gc = self.x.XDefaultGC(self.display, self.x.XDefaultScreen(self.display))
        self.lock = threading.Lock()

    def fill(self, rgb, x, y, width, height):
        with self.lock:
            self.x.XSetForeground(self.display, self.gc, rgb)
            self.x.XFillRectangle(self.display, self.root, self.gc, x, y, width, height)
            self.x.XSync(self.display, 0)

    def close(self):
        self.x.XCloseDisplay(self.display)


class DisplayTest(unittest.TestCase):
    def setUp(self):
        self.numbers = []
        self.started = []
        self.addCleanup(self.clean)

    def number(self):
        """A free display number, the one after it also free; whatever is
        left on either at the end is removed."""
        n = free_display()
        self.numbers += [n, n + 1]
        return n

    def start(self, first, last, env=None):
        started = start_xvfb(first, last, env)
        if started:
            self.started.append(started[0])
        return started

    def clean(self):
        for pid in self.started:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for n in self.numbers:
            end = time.time() + 10
            while lock_pid(n) in self.started and time.time() < end:
                time.sleep(0.1)
            for path in (lock_file(n), socket_file(n)):
                if os.path.lexists(path):
                    os.remove(path)

    def test_a_number_left_by_a_killed_server_is_taken_again(self):
        n = self.number()
        write_lock(n, "%10d\n" % dead_pid())
        leave_socket(n)
        started = self.start(n, n)
        self.assertIsNotNone(started, "start_xvfb passed over a stale lock file")
        self.assertEqual(started[1], ":%d" % n)
        self.assertEqual(lock_pid(n), started[0])
        # The display answers.
        Painter(started[1]).close()

    def test_a_number_in_use_is_left_alone(self):
        # A live process's lock file, one that cannot be read as a process
        # id, and a socket without a lock file.
        cases = {
            "a running process": lambda n: write_lock(n, "%10d\n" % os.getpid()),
            "no process id": lambda n: write_lock(n, "not a pid\n"),
            "only a socket": leave_socket,
        }
        for name, make in cases.items():
            with self.subTest(name):
                n = self.number()
                make(n)
                before = {path: os.path.lexists(path) and os.stat(path).st_ino for path in (lock_file(n), socket_file(n))}
                self.assertIsNone(self.start(n, n))
                after = {path: os.path.lexists(path) and os.stat(path).st_ino for path in (lock_file(n), socket_file(n))}
                self.assertEqual(after, before, "start_xvfb touched the files of a display in use")
                # The next number of the range serves instead.
                started = self.start(n, n + 1)
                self.assertIsNotNone(started)
                self.assertEqual(started[1], ":%d" % (n + 1))

    def test_a_number_another_run_takes_first_is_left_to_it(self):
        # The number is free when start_xvfb looks, then another run's Xvfb
        # takes it before this one's: the display answers, but its lock file
        # names the other server.
        n = self.number()
        tmp, env = fake_programs(self, {"Xvfb": RACING_XVFB})
        env.update(RACE_DISPLAY=str(n), RACE_DIR=tmp, REAL_XVFB=shutil.which("Xvfb"))
        started = self.start(n, n + 1, env)

        def pid_of(name):
            with open(os.path.join(tmp, name)) as f:
                return int(f.read())
        won = pid_of("won")
        self.started.append(won)
        lost = pid_of("lost")
        self.assertIsNotNone(started)
        self.assertEqual(started[1], ":%d" % (n + 1), "start_xvfb took a number whose lock file names another server")
        self.assertEqual(lock_pid(n + 1), started[0])
        # The other run's server keeps its number; this run's loser is ended.
        self.assertTrue(running(won))
        self.assertEqual(lock_pid(n), won)
        Painter(":%d" % n).close()
        end = time.time() + 10
        while running(lost) and time.time() < end:
            time.sleep(0.1)
        self.assertFalse(running(lost), "start_xvfb left the Xvfb that lost the number running")

    def test_an_xvfb_that_does_not_start_is_reported_with_its_output(self):
        n = self.number()
        _, env = fake_programs(self, {"Xvfb": "#!/bin/sh\necho \"Xvfb: no screens found\" >&2\nexit 1\n"})
        done = subprocess.run(["bash", "-c", 'root="$1"; . "$1/scripts/wine-session.sh"; '
                               'start_xvfb "$2" "$2" || echo "$xvfb_failure"', "-", ROOT, str(n)],
                              env=env, stdout=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(done.stdout.strip(), "the last Xvfb tried, on :%d, did not answer; its output: "
                         "Xvfb: no screens found" % n)


class PictureMotionTest(unittest.TestCase):
    """picture_motion polls to its limit: a picture that moves late is seen
    moving, one that stands still or is one flat colour is told apart."""

    @classmethod
    def setUpClass(cls):
        n = free_display()
        started = start_xvfb(n, n)
        if not started:
            raise RuntimeError("no display for the case")
        cls.pid, cls.display = started
        cls.painter = Painter(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.painter.close()
        os.kill(cls.pid, signal.SIGTERM)

    def paint_later(self, delay, rgb, rect):
        timer = threading.Timer(delay, self.painter.fill, (rgb,) + rect)
        timer.start()
        self.addCleanup(timer.cancel)
        return timer

    def test_a_flat_picture(self):
        self.painter.fill(0x203040, 0, 0, 1280, 1024)
        self.assertEqual(picture_motion(self.display, 1.0), "flat")

    def test_a_picture_that_moves_after_a_second_and_a_half(self):
        self.painter.fill(0x203040, 0, 0, 1280, 1024)
        self.painter.fill(0xF0E0D0, 100, 100, 50, 50)
        # The picture moves 1.5 s after the first look has been taken (on a
        # loaded machine that look alone can take longer).
        looked = []
        real_look = zorv_e2e.x_pixels

        def look(*arguments):
            pixels = real_look(*arguments)
            if not looked:
                looked.append(time.time())
                self.paint_later(1.5, 0x00FF00, (100, 100, 10, 10))
            return pixels
        with mock.patch.object(zorv_e2e, "x_pixels", look):
            self.assertIsNone(picture_motion(self.display, 10.0))
        self.assertGreater(time.time() - looked[0], 1.4)

    def paint_until_the_end(self, rect):
        """Paints the rectangle in a new grey every 50 ms until the case
        ends, however long its looks take on a loaded machine."""
        stop = threading.Event()

        def paint():
            step = 0
            while not stop.wait(0.05):
                step += 1
                self.painter.fill(0x010101 * (1 + step % 200), *rect)
        painter = threading.Thread(target=paint)
        painter.start()
        self.addCleanup(painter.join)
        self.addCleanup(stop.set)

    def test_a_still_picture_while_the_rest_of_the_screen_moves(self):
        self.painter.fill(0x203040, 0, 0, 1280, 1024)
        self.painter.fill(0xF0E0D0, 100, 100, 50, 50)
        self.paint_until_the_end((400, 400, 20, 20))
        start = time.time()
        self.assertEqual(picture_motion(self.display, 1.0, rect=(90, 90, 100, 100)), "still")
        self.assertGreaterEqual(time.time() - start, 1.0)
        # The whole screen moves meanwhile (seen at once: the limit only
        # bounds a failure).
        self.assertIsNone(picture_motion(self.display, 10.0))


if __name__ == "__main__":
    unittest.main()
