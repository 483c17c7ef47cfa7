"""Helpers of the script tests: display numbers of their own, away from
those the project's scripts use, private Xvfb displays, what an X display's
lock file says, and fake programs put first on PATH."""

import os
import random
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def lock_file(display):
    return "/tmp/.X%d-lock" % display


def socket_file(display):
    return "/tmp/.X11-unix/X%d" % display


def free_display():
    """A display number with neither a lock file nor a socket."""
    for _ in range(200):
        n = random.randint(1000, 9999)
        if not os.path.lexists(lock_file(n)) and not os.path.lexists(socket_file(n)) \
                and not os.path.lexists(lock_file(n + 1)) and not os.path.lexists(socket_file(n + 1)):
            return n
    raise RuntimeError("no free display number")


def start_xvfb(first, last, env=None):
    """start_xvfb FIRST LAST of the scripts: (process id, display) or None."""
    out = subprocess.run(["bash", "-c", 'root="$1"; . "$1/scripts/wine-session.sh"; '
                          'start_xvfb "$2" "$3" && echo "$xvfb_pid $xvfb_display"', "-", ROOT, str(first), str(last)],
                         stdout=subprocess.PIPE, text=True, timeout=60, env=env).stdout.split()
    return (int(out[0]), out[1]) if out else None


def lock_pid(display):
    """The process id in a display's lock file, or None."""
    try:
        with open(lock_file(display)) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def fake_programs(case, programs):
    """Writes scripts (name: text) as programs into a scratch folder that is
    removed when the case ends: the folder, and an environment with it first
    on PATH."""
    folder = tempfile.mkdtemp(prefix="fake-programs-")
    case.addCleanup(shutil.rmtree, folder)
    for name, text in programs.items():
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    return folder, dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"])
