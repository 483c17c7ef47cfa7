"""Part of scripts/run --headless: opens the demo cartridge in the Zorv that
scripts/run started (RUN_FOLDER/Zorv.exe) through File / Load ROM, lets it
run until SECONDS after the start, checks that its picture is not one flat
colour and moves within a few seconds, leaves a screenshot of the display
in the run folder (screen.png) and closes Zorv. Exits 0 only when the demo
was seen running.

    headless-demo.py RUN_FOLDER SECONDS

ZORV_TEST_DISPLAY and ZORV_PROBE come from scripts/run."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import zorv_e2e  # noqa: E402

DIALOG = "Load Super A'Can ROM"


class Failed(Exception):
    pass


def wait(what, seconds, check):
    end = time.time() + seconds
    while time.time() < end:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise Failed(what)


def open_demo(probe, rom):
    if not probe.ask("wait-main 60000")["ok"]:
        raise Failed("Zorv's window did not appear")
    wait("Zorv's window did not accept commands", 30, lambda: probe.ask("state").get("enabled"))
    probe.ask("post %d %d 0" % (zorv_e2e.WM_COMMAND, 1001))
    wait("the Load ROM dialog did not open", 30,
         lambda: any(b["caption"].startswith(DIALOG) for b in probe.ask("boxes")["boxes"]))
    if not probe.ask("open-file " + zorv_e2e.to_windows_path(rom))["ok"]:
        raise Failed("the file dialog did not take " + rom)

    def opened():
        boxes = probe.ask("boxes")["boxes"]
        others = [b for b in boxes if not b["caption"].startswith(DIALOG)]
        if others:
            box = others[0]
            raise Failed("the demo cartridge could not be opened: " + ": ".join(t for t in (box["caption"], box["text"]) if t))
        return not boxes and "ROM running" in probe.ask("state").get("status", "")

    wait("the demo cartridge did not start (no \"ROM running\")", 60, opened)


def picture_rect(probe):
    """The screen rectangle (x, y, width, height) of Zorv's picture."""
    state = probe.ask("state")
    if not state.get("ok") or "surfaceRect" not in state:
        raise Failed("Zorv's window is gone")
    left, top, right, bottom = state["surfaceRect"]
    origin = state["clientOrigin"]
    return (origin[0] + left, origin[1] + top, right - left, bottom - top)


# How long the picture may stand still before the check fails.
STILL_LIMIT = 5


def check_running(probe, display):
    rect = picture_rect(probe)
    if rect[2] <= 0 or rect[3] <= 0:
        raise Failed("Zorv shows no picture")
    motion = zorv_e2e.picture_motion(display, STILL_LIMIT, rect)
    if motion == "flat":
        raise Failed("the picture is one flat colour")
    if motion == "still":
        raise Failed("the picture did not move in %d s" % STILL_LIMIT)


def main():
    run_dir, seconds = sys.argv[1], float(sys.argv[2])
    display = os.environ["ZORV_TEST_DISPLAY"]
    start = time.time()
    probe = zorv_e2e.Probe(dict(os.environ), os.path.join(run_dir, "Zorv.exe"))
    try:
        open_demo(probe, os.path.join(run_dir, "roms", "demo_cart.bin"))
        time.sleep(max(1.0, seconds - (time.time() - start)))
        check_running(probe, display)
        shot = os.path.join(run_dir, "screen.png")
        subprocess.run(["import", "-display", display, "-window", "root", shot], check=True, timeout=60)
        print("screenshot: " + shot)
        probe.ask("post %d 0 0" % zorv_e2e.WM_CLOSE)
        if not probe.ask("gone 30000")["ok"]:
            raise Failed("Zorv did not close")
        return 0
    except Failed as failure:
        print("headless: " + str(failure), file=sys.stderr)
        return 1
    except (RuntimeError, OSError, subprocess.SubprocessError) as error:
        print("headless: %s" % error, file=sys.stderr)
        return 1
    finally:
        probe.close()


if __name__ == "__main__":
    sys.exit(main())
