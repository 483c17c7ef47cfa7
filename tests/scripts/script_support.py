"""Helpers of the script tests: display numbers of their own, away from
those the project's scripts use, and what an X display's lock file says."""

import os
import random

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


def lock_pid(display):
    """The process id in a display's lock file, or None."""
    try:
        with open(lock_file(display)) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None
