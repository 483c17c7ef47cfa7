"""Part of scripts/run --headless: opens roms\\demo_cart.bin in the running
Zorv through File / Load ROM, lets it run and leaves a screenshot of the
display in the run folder (screen.png).

    headless-demo.py RUN_FOLDER SECONDS

ZORV_TEST_DISPLAY and ZORV_PROBE come from scripts/run."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import zorv_e2e  # noqa: E402


def main():
    run_dir, seconds = sys.argv[1], float(sys.argv[2])
    start = time.time()
    probe = zorv_e2e.Probe(dict(os.environ))
    try:
        if not probe.ask("wait-main 30000")["ok"]:
            print("headless: Zorv's window did not appear", file=sys.stderr)
            return 1
        probe.ask("post %d %d 0" % (zorv_e2e.WM_COMMAND, 1001))
        dialog = "Load Super A'Can ROM"
        for _ in range(100):
            if any(b["caption"].startswith(dialog) for b in probe.ask("boxes")["boxes"]):
                break
            time.sleep(0.1)
        rom = zorv_e2e.to_windows_path(os.path.join(run_dir, "roms", "demo_cart.bin"))
        if not probe.ask("open-file " + rom)["ok"]:
            print("headless: the file dialog did not take " + rom, file=sys.stderr)
            return 1
        # The capture is taken a few seconds before the time limit ends Zorv.
        time.sleep(max(1.0, seconds - 3 - (time.time() - start)))
        shot = os.path.join(run_dir, "screen.png")
        subprocess.run(["import", "-display", os.environ["ZORV_TEST_DISPLAY"], "-window", "root", shot], check=True)
        print("screenshot: " + shot)
        return 0
    finally:
        probe.close()


if __name__ == "__main__":
    sys.exit(main())
