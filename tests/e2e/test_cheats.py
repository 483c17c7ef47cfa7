"""The memory search and cheat manager dialog with the demo cartridge: a
search finds the score, Add + Lock keeps it in the game and in the cheat
file, the next start finds the cheat again unlocked, lock-all locks it; a
saved cheat locked, unlocked and removed; a full list and a cheat file that
cannot be written each have their box; a cheat file that could not be
loaded is kept unchanged and the user is told once."""

import os
import time
import unittest

from zorv_e2e import (IDOK, WM_COMMAND, WM_KEYDOWN, WM_KEYUP, ZorvTestCase, copy_image, game_id, install_test_bios,
                     key_lparam, write_file)

WM_NULL = 0x0000
VK_Z = 0x5A  # player 1's A button: each new press adds 1 to the score
CHEATS = "Zorv - demo_cart Cheats"
CHEAT_FILE = ("save", "demo_cart.cht")

# The dialog's controls.
SEARCH_MODE, WIDTH, VALUE, NEW_SEARCH, REFINE, COUNT, CANDIDATES = 1302, 1304, 1308, 1311, 1312, 1313, 1314
NAME, WRITE_VALUE, WRITE_ONCE, ADD_LOCK, SAVED, TOGGLE_LOCK, UPDATE = 1316, 1318, 1319, 1320, 1322, 1323, 1324
COMPARE, REMOVE = 1310, 1325


def cheat_text(entries):
    """A cheat file as Zorv writes it: (offset, width, value, locked, name)."""
    lines = ["; Zorv per-game cheat file", "ZORV_CHT_1"]
    for offset, width, value, locked, name in entries:
        lines.append("fc%04x\t%d\t%0*x\t%d\t%s" % (offset, width, 2 * width, value, locked, name))
    return ("\n".join(lines) + "\n").encode("utf-8")


def cheat_setup(cheat_file=None):
    def setup(folder):
        install_test_bios(folder)
        copy_image(folder, "demo_cart.bin")
        write_file(folder, "Zorv.ini", "cheat=1\nlanguage=en\n")
        if cheat_file is not None:
            os.makedirs(os.path.join(folder, "save"), exist_ok=True)
            write_file(os.path.join(folder, "save"), "demo_cart.cht", cheat_file)
    return setup


class CheatDialog:
    """Dialog 107 of one Zorv run, through the probe."""

    def __init__(self, run):
        self.run = run
        self.test = run.test

    def open(self):
        self.run.post(WM_COMMAND, 1161, 0)
        self.run.wait_box(CHEATS)

    def close(self):
        dismiss(self.run, CHEATS)

    def ask(self, line):
        answer = self.run.probe.ask(line)
        self.test.assertTrue(answer["ok"], "%s: %r" % (line, answer))
        return answer

    def text(self, control):
        return self.ask("control %d %s" % (control, CHEATS))["text"]

    def enabled(self, control):
        return self.ask("control %d %s" % (control, CHEATS))["enabled"]

    def set(self, control, text):
        self.ask("set-text %d %s\t%s" % (control, CHEATS, text))

    def rows(self, control):
        return self.ask("rows %d %s" % (control, CHEATS))

    def first_rows(self, control, n=1):
        """The number of rows, the selected row and the first n rows (a long
        list is slow to read whole)."""
        return self.ask("first-rows %d %d %s" % (control, n, CHEATS))

    def select(self, control, row):
        self.ask("select %d %d %s" % (control, row, CHEATS))

    def click(self, control):
        self.run.press(control, CHEATS)

    def wait(self, predicate, what, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if predicate():
                return
            time.sleep(0.1)
        self.test.fail("timed out waiting for " + what)

    def wait_text(self, control, text):
        self.wait(lambda: self.text(control) == text, "control %d to read %r (it reads %r)" % (control, text,
                                                                                                self.text(control)))

    def wait_rows(self, control, rows):
        """Waits until a list holds exactly these rows, reading no more of it
        than their number (the list may still hold 4096 rows)."""
        def held():
            answer = self.first_rows(control, len(rows))
            return answer["count"] == len(rows) and answer["rows"] == rows
        self.wait(held, "the rows %r of %d" % (rows, control))

    def search(self, new, value=None):
        """New Search or Refine; every search here changes the count line."""
        before = self.text(COUNT)
        if value is not None:
            self.set(VALUE, value)
        self.click(NEW_SEARCH if new else REFINE)
        self.wait(lambda: self.text(COUNT) != before, "the count line to change from %r" % before)

    def candidate_row(self, address):
        """The index and text of an address's candidate row. A long list is
        read only as far as that row: the probe reads each answer until two
        reads agree, and a whole list of 4096 rows, two messages a row, takes
        minutes on a loaded machine."""
        n = 64
        while True:
            answer = self.first_rows(CANDIDATES, n)
            for index, row in enumerate(answer["rows"]):
                if row.startswith(address + " "):
                    return index, row
            if n >= answer["count"]:
                self.test.fail("no candidate row for %s among %d rows" % (address, answer["count"]))
            n *= 4

    def no_other_box(self):
        self.test.assertEqual([b["caption"] for b in self.run.boxes()], [CHEATS])


def dismiss(run, caption):
    """Presses OK (Close) on a box and waits until it has gone and Zorv
    answers again (under Wine the window thread may stand still for a
    couple of seconds after a box closes)."""
    run.press(IDOK, caption)
    end = time.time() + 20
    while any(b["caption"].startswith(caption) for b in run.boxes()):
        if time.time() > end:
            run.test.fail("the box %r did not close" % caption)
        time.sleep(0.1)
    run.send(WM_NULL)


def press_a(run, times=1):
    """New presses of A, each held and released over several frames (sent,
    so that each key message has been handled before the wait)."""
    for _ in range(times):
        run.send(WM_KEYDOWN, VK_Z, key_lparam(scan=0x2C))
        time.sleep(0.4)
        run.send(WM_KEYUP, VK_Z, key_lparam(scan=0x2C, previous=True, transition=True))
        time.sleep(0.4)


def wait_score(test, run, score, seconds=20):
    """Waits until the demo's cartridge save holds this score (the game
    copies it from work RAM every frame)."""
    path = run.path("save", game_id(run.path("demo_cart.bin")) + ".sav")
    end = time.time() + seconds
    last = None
    while time.time() < end:
        if os.path.isfile(path):
            data = test.read(path)
            last = int.from_bytes(data[4:6], "big") if len(data) == 32768 else None
            if last == score:
                return
        time.sleep(0.1)
    test.fail("the cartridge save never showed score %d (last %r)" % (score, last))


def start_game(test, run):
    run.wait_main()
    run.load_rom(run.path("demo_cart.bin"))
    status = run.wait_status("Verified cold boot: demo_cart.bin")["status"]
    time.sleep(0.5)  # the game sets its scene up in its first frames
    return status


class CheatManagerTest(ZorvTestCase):
    def test_the_found_score_stays_locked_and_comes_back_unlocked(self):
        run = self.start(setup=cheat_setup())
        start_game(self, run)
        dialog = CheatDialog(run)
        dialog.open()
        # The texts and the remembered choices of a first opening.
        self.assertEqual(dialog.rows(SEARCH_MODE), {"ok": True, "selected": 0, "rows": ["Exact", "Fuzzy"]})
        self.assertEqual(dialog.rows(WIDTH), {"ok": True, "selected": 1, "rows": ["8-bit", "16-bit", "32-bit"]})
        self.assertEqual(dialog.text(VALUE), "0")
        self.assertTrue(dialog.enabled(VALUE))
        self.assertFalse(dialog.enabled(COMPARE))
        self.assertEqual(dialog.text(COUNT), "Candidate addresses: 0")
        self.assertEqual(dialog.rows(SAVED)["rows"], [])
        self.assertFalse(dialog.enabled(TOGGLE_LOCK))

        # The score is 0: most of work RAM holds 0, so the list is capped.
        dialog.search(True, "0")
        count = dialog.text(COUNT)
        self.assertTrue(count.endswith(" (showing first 4096; refine again) "), count)
        self.assertGreater(int(count.split(": ")[1].split(" ")[0]), 4096)
        self.assertEqual(dialog.first_rows(CANDIDATES, 0)["count"], 4096)
        dialog.close()

        # Two presses of A make it 2; the candidates wait in the application.
        press_a(run, 2)
        dialog.open()
        self.assertEqual(dialog.text(COUNT), count)
        # Refine after a change of width is refused.
        dialog.select(WIDTH, 0)
        dialog.click(REFINE)
        box = run.wait_box("Zorv - Cheats")
        self.assertEqual(box["text"], "The search mode or value width changed. Start a new search first.")
        dismiss(run, "Zorv - Cheats")
        dialog.select(WIDTH, 1)
        dialog.search(False, "2")
        dialog.wait_text(COUNT, "Candidate addresses: 1")
        self.assertEqual(dialog.rows(CANDIDATES)["rows"], ["$FC0010    2    (0x0002)"])

        # Selecting the candidate fills the edits; Write Once pokes a value
        # and keeps no cheat; Add + Lock keeps one.
        dialog.select(CANDIDATES, 0)
        dialog.wait_text(NAME, "$FC0010")
        self.assertEqual(dialog.text(WRITE_VALUE), "0x0002")
        dialog.set(WRITE_VALUE, "0x3")
        dialog.click(WRITE_ONCE)
        dialog.wait_rows(CANDIDATES, ["$FC0010    3    (0x0003)"])
        self.assertEqual(dialog.rows(SAVED)["rows"], [])
        self.assertFalse(os.path.exists(run.path(*CHEAT_FILE)))
        dialog.select(CANDIDATES, 0)
        dialog.wait_text(WRITE_VALUE, "0x0003")
        dialog.set(NAME, "Score")
        dialog.set(WRITE_VALUE, "500")
        dialog.click(ADD_LOCK)
        dialog.wait_rows(SAVED, ["[Locked] Score    $FC0010 = 0x01F4"])
        dialog.no_other_box()
        expected_file = b"; Zorv per-game cheat file\nZORV_CHT_1\nfc0010\t2\t01f4\t1\tScore\n"
        self.assertEqual(self.read(run.path(*CHEAT_FILE)), expected_file)
        dialog.close()

        # Presses of A no longer change the score.
        press_a(run, 3)
        self.assertEqual(run.close(), 0)
        identity = game_id(run.path("demo_cart.bin"))
        self.assertEqual(self.read(run.path("save", identity + ".sav"))[4:6], b"\x01\xf4")

        # The next start reads the cheat back, unlocked: A counts again.
        again = self.start(folder=run.folder, setup=None)
        start_game(self, again)
        press_a(again)
        dialog = CheatDialog(again)
        dialog.open()
        self.assertEqual(dialog.rows(SAVED)["rows"], ["[Unlocked] Score    $FC0010 = 0x01F4"])
        self.assertEqual(dialog.text(COUNT), "Candidate addresses: 0")
        dialog.search(True, "501")
        self.assertIn("$FC0010    501    (0x01F5)", dialog.rows(CANDIDATES)["rows"])
        dialog.close()

        # Lock all puts it back and keeps it.
        again.send(WM_COMMAND, 1162, 0)
        again.wait_status("All cheats locked: 1/1")
        press_a(again, 2)
        self.assertEqual(again.close(), 0)
        self.assertEqual(self.read(run.path("save", identity + ".sav"))[4:6], b"\x01\xf4")
        self.assertEqual(self.read(run.path(*CHEAT_FILE)), expected_file)

    def test_lock_unlock_remove_and_the_boxes_of_a_full_list_and_an_unwritable_file(self):
        # The score, unlocked, and 1,023 more cheats: the list is full.
        score = [0x0010, 2, 500, 0, "Score"]
        others = [[0x8000 + i, 1, 0, 0, "n%d" % i] for i in range(1, 1024)]
        run = self.start(setup=cheat_setup(cheat_text([score] + others)))
        start_game(self, run)
        path = run.path(*CHEAT_FILE)
        dialog = CheatDialog(run)

        def saved(count, first, selected=-1):
            expected = {"ok": True, "count": count, "selected": selected, "rows": [first]}
            dialog.wait(lambda: dialog.first_rows(SAVED) == expected, "the saved cheats %r" % expected)

        def toggle_row_0(expected):
            """Lock / Unlock on the first saved cheat, which then reads `expected`."""
            locking = expected.startswith("[Locked] ")
            dialog.select(SAVED, 0)
            dialog.wait_text(TOGGLE_LOCK, "Lock" if locking else "Unlock")
            dialog.click(TOGGLE_LOCK)
            # The same row is selected again, its button turned round.
            saved(1024, expected, selected=0)
            self.assertEqual(dialog.text(TOGGLE_LOCK), "Unlock" if locking else "Lock")

        # Locking writes the value at once (no frame runs while the dialog is
        # open: a refine finds it) and keeps it: A no longer counts.
        press_a(run, 2)
        wait_score(self, run, 2)
        dialog.open()
        saved(1024, "[Unlocked] Score    $FC0010 = 0x01F4")
        dialog.search(True, "2")
        dialog.wait_rows(CANDIDATES, ["$FC0010    2    (0x0002)"])
        toggle_row_0("[Locked] Score    $FC0010 = 0x01F4")
        score[3] = 1
        self.assertEqual(self.read(path), cheat_text([score] + others))
        dialog.set(VALUE, "500")
        dialog.click(REFINE)
        dialog.wait_rows(CANDIDATES, ["$FC0010    500    (0x01F4)"])
        dialog.close()
        press_a(run, 2)
        wait_score(self, run, 500)
        # Unlocking leaves the value as it was written: A counts on from it.
        dialog.open()
        toggle_row_0("[Unlocked] Score    $FC0010 = 0x01F4")
        score[3] = 0
        self.assertEqual(self.read(path), cheat_text([score] + others))
        dialog.close()
        press_a(run)
        wait_score(self, run, 501)

        # A full list takes no new cheat, but Add + Lock on a saved offset
        # and width still updates it.
        dialog.open()
        dialog.search(True, "0")
        self.assertFalse(dialog.first_rows(CANDIDATES)["rows"][0].startswith("$FC0010 "))  # the score is 501
        dialog.select(CANDIDATES, 0)
        dialog.set(WRITE_VALUE, "1")
        dialog.click(ADD_LOCK)
        box = run.wait_box("Zorv - Cheats")
        self.assertEqual(box["text"], "This game's cheat list reached its safe limit.")
        dismiss(run, "Zorv - Cheats")
        saved(1024, "[Unlocked] Score    $FC0010 = 0x01F4")
        self.assertEqual(self.read(path), cheat_text([score] + others))
        dialog.search(True, "501")
        dialog.wait_rows(CANDIDATES, ["$FC0010    501    (0x01F5)"])
        dialog.select(CANDIDATES, 0)
        dialog.wait_text(NAME, "$FC0010")
        dialog.set(NAME, "Score")
        dialog.set(WRITE_VALUE, "600")
        dialog.click(ADD_LOCK)
        saved(1024, "[Locked] Score    $FC0010 = 0x0258")
        dialog.no_other_box()
        self.assertEqual(self.read(path), cheat_text([[0x0010, 2, 600, 1, "Score"]] + others))

        # Remove: the cheat no longer writes, work RAM keeps its last value.
        dialog.select(SAVED, 0)
        dialog.wait_text(TOGGLE_LOCK, "Unlock")
        dialog.click(REMOVE)
        saved(1023, "[Unlocked] n1    $FC8001 = 0x00")
        self.assertFalse(dialog.enabled(REMOVE))
        self.assertEqual(self.read(path), cheat_text(others))
        dialog.close()
        press_a(run)
        wait_score(self, run, 601)

        # A file that cannot be written: every change of the list says so,
        # and the list keeps the change.
        os.remove(path)
        os.mkdir(path)
        dialog.open()
        for button, count, first in ((TOGGLE_LOCK, 1023, "[Locked] n1    $FC8001 = 0x00"),
                                     (REMOVE, 1022, "[Unlocked] n2    $FC8002 = 0x00")):
            dialog.select(SAVED, 0)
            dialog.wait(lambda: dialog.enabled(button), "the button %d to be enabled" % button)
            dialog.click(button)
            box = run.wait_box("Zorv - .cht not saved")
            prefix = "The cheat was applied to the current game, but the .cht file could not be saved:\n"
            self.assertTrue(box["text"].startswith(prefix) and len(box["text"]) > len(prefix), box["text"])
            dismiss(run, "Zorv - .cht not saved")
            saved(count, first, selected=0 if button == TOGGLE_LOCK else -1)
        dialog.close()
        self.assertTrue(os.path.isdir(path))
        self.assertEqual(run.close(), 0)

    def test_a_cheat_file_that_could_not_be_loaded_is_kept(self):
        kept = b"; my cheats\nNOT_A_HEADER\nfc0010\t2\t0001\t1\tx\n"
        run = self.start(setup=cheat_setup(kept))
        status = start_game(self, run)
        self.assertIn(".cht could not be loaded; using an empty cheat list", status)
        dialog = CheatDialog(run)
        dialog.open()
        self.assertEqual(dialog.rows(SAVED)["rows"], [])
        dialog.search(True, "0")
        index, _ = dialog.candidate_row("$FC0010")
        dialog.select(CANDIDATES, index)
        dialog.wait_text(NAME, "$FC0010")
        dialog.set(NAME, "Score")
        dialog.set(WRITE_VALUE, "7")
        dialog.click(ADD_LOCK)
        box = run.wait_box("Zorv - .cht kept unchanged")
        self.assertEqual(box["text"], "This game's .cht file exists but could not be loaded safely, so it is kept "
                                      "unchanged; cheat changes stay in memory for this session only.\n"
                                      "The cheat file header is invalid.")
        dismiss(run, "Zorv - .cht kept unchanged")
        dialog.wait_rows(SAVED, ["[Locked] Score    $FC0010 = 0x0007"])

        # Told once: an update says nothing more.
        dialog.select(SAVED, 0)
        dialog.wait_text(TOGGLE_LOCK, "Unlock")
        dialog.set(WRITE_VALUE, "8")
        dialog.click(UPDATE)
        dialog.wait_rows(SAVED, ["[Locked] Score    $FC0010 = 0x0008"])
        dialog.no_other_box()
        dialog.close()

        run.send(WM_COMMAND, 1162, 0)
        run.wait_status("All cheats locked: 1/1")
        press_a(run)
        self.assertEqual(run.close(), 0)
        self.assertEqual(self.read(run.path(*CHEAT_FILE)), kept)
        identity = game_id(run.path("demo_cart.bin"))
        self.assertEqual(self.read(run.path("save", identity + ".sav"))[4:6], b"\x00\x08")


if __name__ == "__main__":
    unittest.main()
