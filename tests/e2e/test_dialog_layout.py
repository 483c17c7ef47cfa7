"""The dialogs' layout in every language: no control of the input and
hotkey settings dialogs is cut, covers another or reaches out of its dialog,
with the default keyboard bindings, with controller bindings and with the
longest key names; no label of the About and cheat dialogs is cut or
covered either. The probe measures each control's text in the dialogs' font
against the control and every two visible controls against each other (two
text boxes that meet in dialog units and share a row of pixels where
neither draws its text only touch). No two binding buttons of the input
dialog touch, and a screenshot shows every caption of its controller
picture (L, R, SELECT, START and the face buttons' letters) as the picture
has it, with every binding button drawn over the picture.

One Zorv per set of bindings (written to Zorv.ini before it starts); the
six languages are switched inside it through the Language menu."""

import functools
import importlib.util
import os
import time
import unittest

from zorv_e2e import IDCANCEL, ROOT, WM_COMMAND, ZorvTestCase, bios_and, env_path, x_pixels

EM_DASH = "\u2014"
ELLIPSIS = "\u2026"
LANGUAGES = range(1171, 1177)  # the Language menu: the six languages
INPUT, HOTKEYS, ABOUT, CHEATS = 1151, 1153, 1201, 1161
PAD_BUTTONS = ["up", "down", "left", "right", "start", "select", "a", "b", "c", "x", "y", "z"]
# The input dialog's buttons in the same order.
PAD_BUTTON_IDS = [1111, 1113, 1115, 1117, 1131, 1133, 1119, 1121, 1123, 1125, 1127, 1129]
HOTKEY_ACTIONS = ["save_state", "load_state", "cycle_state_slot", "screenshot", "recording_start",
                  "recording_stop", "fps_toggle", "full_speed", "lock_all_cheats"]
# The rows' buttons, top to bottom, and the action of each.
HOTKEY_ROWS = [(1211, "save_state"), (1213, "load_state"), (1215, "screenshot"), (1217, "recording_start"),
               (1219, "recording_stop"), (1222, "fps_toggle"), (1224, "full_speed"),
               (1226, "cycle_state_slot"), (1228, "lock_all_cheats")]

# XInput user 1 on every hotkey, one button each.
HOTKEY_PADS = dict(zip(HOTKEY_ACTIONS, [16, 32, 4096, 8192, 16384, 32768, 256, 512, 1]))
HOTKEY_PAD_NAMES = dict(zip(HOTKEY_ACTIONS, ["Start", "Back", "A", "B", "X", "Y", "L", "R", "Up"]))
# The widest key names of the layout Wine gives the test display (X keysym
# names), and joystick 16's widest inputs (its hat and its last buttons).
LONG_KEYS = [242, 223, 28, 25, 109, 106, 145, 8, 20]
LONG_PADS = [65793, 65794, 65795, 65567, 65566, 65565, 65564, 65563, 65792]


PICTURE = 1106
PICTURE_SIZE = (580, 354)


@functools.lru_cache(maxsize=None)
def picture_layout():
    """The controller picture's button points and captions ({button: (word,
    x offset, y offset, dot size)}), read from the dialog's table as the
    build's make-controller.py reads it."""
    script = importlib.util.spec_from_file_location("make_controller",
                                                    os.path.join(ROOT, "resources", "make-controller.py"))
    module = importlib.util.module_from_spec(script)
    script.loader.exec_module(module)
    return module.read_layout(os.path.join(ROOT, "tools", "InputPicture.h"))


def fit_picture(width, height):
    """The picture's drawn rectangle in a control of width x height: 94 % of
    the width at the picture's proportions, or 90 % of the height when that
    is lower; truncated, centred."""
    drawn_w = width * 94 // 100
    drawn_h = drawn_w * PICTURE_SIZE[1] // PICTURE_SIZE[0]
    if drawn_h > height * 90 // 100:
        drawn_h = height * 90 // 100
        drawn_w = drawn_h * PICTURE_SIZE[0] // PICTURE_SIZE[1]
    return ((width - drawn_w) // 2, (height - drawn_h) // 2, drawn_w, drawn_h)


def caption_boxes(drawn_w, drawn_h):
    """Each caption's letters on the picture drawn at drawn_w x drawn_h:
    (word, (x, y, width, height)) in the drawn picture's pixels, rounded
    outwards."""
    points, captions = picture_layout()
    boxes = []
    for button, (word, dx, dy, dot) in sorted(captions.items()):
        width, height = (6 * len(word) - 1) * dot, 7 * dot
        centre_x, centre_y = points[button][0] + dx, points[button][1] + dy
        # In halves of a picture pixel, then onto the drawn picture.
        left, right = 2 * centre_x - width, 2 * centre_x + width
        top, bottom = 2 * centre_y - height, 2 * centre_y + height
        x0 = left * drawn_w // (2 * PICTURE_SIZE[0])
        x1 = -(-right * drawn_w // (2 * PICTURE_SIZE[0]))
        y0 = top * drawn_h // (2 * PICTURE_SIZE[1])
        y1 = -(-bottom * drawn_h // (2 * PICTURE_SIZE[1]))
        boxes.append((word, (x0, y0, x1 - x0, y1 - y0)))
    return boxes


def crop(pixels, width, rect):
    """A rectangle (x, y, w, h) of RGB rows `width` pixels wide."""
    x, y, w, h = rect
    return b"".join(pixels[((y + row) * width + x) * 3:((y + row) * width + x + w) * 3] for row in range(h))


def contrast(rgb):
    """The difference between the lightest and the darkest pixel."""
    levels = [rgb[i] * 3 + rgb[i + 1] * 6 + rgb[i + 2] for i in range(0, len(rgb), 3)]
    return (max(levels) - min(levels)) // 10 if levels else 0


def touch(a, b):
    """Whether two screen rectangles [left, top, right, bottom) overlap or
    share an edge."""
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def ini(lines):
    return "[Zorv]\ncheat=1\n" + "".join("%s=%s\n" % item for item in lines)


def controller_ini():
    """Player 1 on XInput controller 1 with its default buttons, Start on
    Enter and Select on Right Shift; each hotkey also on a button of it."""
    lines = [("p1_device", 1), ("p1_start", 13), ("p1_select", 161)]
    for action in HOTKEY_ACTIONS:
        lines += [("hotkey_pad_%s_device" % action, 1), ("hotkey_pad_%s" % action, HOTKEY_PADS[action])]
    return ini(lines)


def longest_ini():
    """Every pad button on the widest key name with the widest XInput name;
    the hotkeys on the next widest keys and joystick 16's widest inputs."""
    lines = [("p1_device", 1)]
    for button in PAD_BUTTONS:
        lines += [("p1_%s" % button, LONG_KEYS[0]), ("p1_pad_%s" % button, 32)]
    for action, key, pad in zip(HOTKEY_ACTIONS, LONG_KEYS, LONG_PADS):
        lines += [("hotkey_%s" % action, key), ("hotkey_pad_%s_device" % action, 20),
                  ("hotkey_pad_%s" % action, pad)]
    return ini(lines)


KEYBOARD_INPUT = ["Up / " + EM_DASH, "Down / " + EM_DASH, "Left / " + EM_DASH, "Right / " + EM_DASH,
                  "1 / " + EM_DASH, "5 / " + EM_DASH, "Z / " + EM_DASH, "X / " + EM_DASH, "A / " + EM_DASH,
                  "S / " + EM_DASH, "Q / " + EM_DASH, "W / " + EM_DASH]
CONTROLLER_INPUT = ["Up / Up", "Down / Down", "Left / Left", "Right / Right", "Return / Start", "Shift / Select",
                    "Z / A", "X / B", "A / X", "S / Y", "Q / L", "W / R"]
HOTKEY_KEYS = {"save_state": "F5", "load_state": "F7", "cycle_state_slot": "F6", "screenshot": "F8",
               "recording_start": "F9", "recording_stop": "F10", "fps_toggle": "F12", "full_speed": "BackSpace",
               "lock_all_cheats": "+"}
KEYBOARD_HOTKEYS = {a: HOTKEY_KEYS[a] + " / " + EM_DASH for a in HOTKEY_ACTIONS}
CONTROLLER_HOTKEYS = {a: HOTKEY_KEYS[a] + " / X1:" + HOTKEY_PAD_NAMES[a] for a in HOTKEY_ACTIONS}


class DialogLayoutTest(ZorvTestCase):
    maxDiff = None

    def layout_problems(self, run, commands):
        """Opens each dialog in each language; answers what the probe finds
        (cut, covered, out of the dialog) and the dialogs' control texts by
        language and command."""
        problems = []
        texts = {}
        for language in LANGUAGES:
            run.command(language)
            for command in commands:
                run.post(WM_COMMAND, command, 0)
                caption = run.wait_box("")["caption"]
                answer = run.probe.ask("cut-labels " + caption)
                self.assertTrue(answer["ok"], answer)
                for kind in ("cut", "overlaps", "outside"):
                    problems += [(language, caption, kind, found) for found in answer[kind]]
                controls = run.controls(caption)
                texts[language, command] = {i: c["text"] for i, c in controls.items()}
                if command == INPUT:
                    problems += self.touching_buttons(language, controls)
                    problems += self.covered_captions(run, language, controls)
                run.press(IDCANCEL, caption)
                run.wait_no_box(caption)
        return problems, texts

    @staticmethod
    def touching_buttons(language, controls):
        """The input dialog's binding buttons that touch another."""
        rects = [(i, controls[i]["rect"]) for i in PAD_BUTTON_IDS]
        return [(language, "binding buttons touch", (i, a), (j, b))
                for n, (i, a) in enumerate(rects) for j, b in rects[n + 1:] if touch(a, b)]

    def covered_captions(self, run, language, controls, seconds=20):
        """The captions of the input dialog's controller picture that the
        screen does not show as the picture has them. Looks until every
        binding button shows over the picture (its pixels are not the
        picture's there) and every caption shows as the picture has it, or
        until `seconds` have passed."""
        left, top, right, bottom = controls[PICTURE]["rect"]
        width, height = right - left, bottom - top
        dx, dy, drawn_w, drawn_h = fit_picture(width, height)
        captions = caption_boxes(drawn_w, drawn_h)
        # Each binding button's part of the drawn picture.
        buttons = []
        for i in PAD_BUTTON_IDS:
            b = controls[i]["rect"]
            x0, y0 = max(b[0] - left - dx, 0), max(b[1] - top - dy, 0)
            x1, y1 = min(b[2] - left - dx, drawn_w), min(b[3] - top - dy, drawn_h)
            if x1 > x0 and y1 > y0:
                buttons.append((i, (x0, y0, x1 - x0, y1 - y0)))
        rects = [r for _, r in captions] + [r for _, r in buttons]
        answer = run.probe.ask("controller-picture %d %d %s" % (drawn_w, drawn_h,
                                                                ";".join("%d,%d,%d,%d" % r for r in rects)))
        self.assertTrue(answer["ok"], answer)
        expected = [bytes.fromhex(h) for h in answer["pixels"]]
        for (word, _), pixels in zip(captions, expected):
            # The box holds the caption's letters, not a flat part of the picture.
            self.assertGreater(contrast(pixels), 60, word)
        display = env_path("ZORV_TEST_DISPLAY")
        end = time.time() + seconds
        while True:
            shot = x_pixels(display, (left + dx, top + dy, drawn_w, drawn_h))
            seen = [crop(shot, drawn_w, r) for r in rects]
            drawn_over = all(seen[len(captions) + n] != expected[len(captions) + n] for n in range(len(buttons)))
            covered = [(language, "caption not shown whole", word, r)
                       for (word, r), pixels, shown in zip(captions, expected, seen) if shown != pixels]
            if (drawn_over and not covered) or time.time() > end:
                return covered if drawn_over else [(language, "binding buttons not drawn", buttons)]
            time.sleep(0.2)

    def check_bindings(self, setup, input_texts, hotkey_texts, others=()):
        """The input and hotkey dialogs (and `others`, with the demo
        running) with these bindings: laid out cleanly in every language,
        each binding button reading its text whole (when texts are given).
        Answers the dialogs' texts."""
        run = self.start(setup=bios_and(setup))
        run.wait_main()
        if others:
            # The cheat dialog opens only over a running game.
            run.load_rom(run.path("demo_cart.bin"))
            run.wait_status("ROM running")
        problems, texts = self.layout_problems(run, (INPUT, HOTKEYS) + tuple(others))
        self.assertEqual(problems, [])
        for language in LANGUAGES:
            if input_texts is not None:
                self.assertEqual([texts[language, INPUT][i] for i in PAD_BUTTON_IDS], input_texts, language)
            if hotkey_texts is not None:
                self.assertEqual({a: texts[language, HOTKEYS][i] for i, a in HOTKEY_ROWS}, hotkey_texts, language)
        self.assertEqual(run.close(), 0)
        return texts

    def test_default_keyboard_bindings_and_the_about_and_cheat_dialogs(self):
        self.check_bindings(ini([]), KEYBOARD_INPUT, KEYBOARD_HOTKEYS, others=(ABOUT, CHEATS))

    def test_controller_bindings(self):
        self.check_bindings(controller_ini(), CONTROLLER_INPUT, CONTROLLER_HOTKEYS)

    def test_the_longest_key_names(self):
        texts = self.check_bindings(longest_ini(), None, None)
        # The names are long enough to need shortening, else this case would
        # not be the one it claims to be.
        for language in LANGUAGES:
            inputs = texts[language, INPUT]
            hotkeys = texts[language, HOTKEYS]
            self.assertTrue(any(ELLIPSIS in inputs[i] for i in PAD_BUTTON_IDS), inputs)
            self.assertTrue(any(ELLIPSIS in hotkeys[i] for i, _ in HOTKEY_ROWS), hotkeys)


if __name__ == "__main__":
    unittest.main()
