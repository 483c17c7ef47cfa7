"""scripts/wine-run starts every Wine process with its heap where it cannot
lie over the shared user data that Wine maps at the fixed address
0x7ffe0000. A heap placed at random in the gigabyte after Wine's loader
may lie over it; the heap must begin at least 32 MiB below it (room for
what a process's heap grows before Wine has mapped it) or above 4 GiB,
where no random placement puts it. A library preloaded into the Wine
loaders (wine_heap_probe.c) grows each one's heap by 30 MiB at its start,
as a large early allocation would, and records where the kernel put the
heap. Runs in the tests' Wine prefix (scripts/test prepares it)."""

import os
import shutil
import subprocess
import tempfile
import unittest

from script_support import ROOT

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
HERE = os.path.dirname(os.path.abspath(__file__))

SHARED_USER_DATA = 0x7FFE0000
ROOM = 32 << 20


class WineRunHeapTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("ZORV_WINEPREFIX"):
            raise unittest.SkipTest("run through ctest (scripts/test --windows)")
        self.scratch = tempfile.mkdtemp(prefix="wine-heap-")
        self.addCleanup(shutil.rmtree, self.scratch)
        self.library = os.path.join(self.scratch, "wine_heap_probe.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", self.library, os.path.join(HERE, "wine_heap_probe.c")],
                       check=True, timeout=120)

    def test_each_wine_process_starts_its_heap_clear_of_the_shared_user_data(self):
        record = os.path.join(self.scratch, "heaps")
        env = dict(os.environ, LD_PRELOAD=self.library, ZORV_HEAP_RECORD=record, ZORV_HEAP_GROW_MB="30")
        done = subprocess.run([WINE_RUN, "--wine-errors", "cmd", "/c", "exit 0"], env=env, timeout=120,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        with open(record) as f:
            heaps = [line.split() for line in f.read().splitlines()]
        self.assertTrue(heaps, "no Wine loader was recorded")
        for pid, end_of_data, heap in heaps:
            heap = int(heap, 16)
            self.assertTrue(heap + ROOM <= SHARED_USER_DATA or heap >= 1 << 32,
                            "process %s: its heap starts at 0x%x (the loader's data ends at 0x%s), neither 32 MiB "
                            "below the shared user data at 0x%x nor above 4 GiB"
                            % (pid, heap, end_of_data, SHARED_USER_DATA))


if __name__ == "__main__":
    unittest.main()
