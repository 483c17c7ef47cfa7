"""A player's game is out of the tests' reach. A Zorv started the way
scripts/run starts it for a player, in a Wine prefix of its own standing for
the player's, plays the demo while an end-to-end case runs beside it in the
tests' prefix and the test run's cleanup ends that prefix's programs; the
game runs on with the same X window and title, its picture still moving,
and its settings file (Zorv.ini in its run folder) unchanged.

This case ends the tests' Wine server in the middle of the run, so it runs
alone (RUN_SERIAL) and starts the server again for the tests after it."""

import os
import subprocess

from zorv_e2e import (PLAYER_PREFIX, ROOT, WINE_RUN, Probe, ZorvTestCase, bios_and, env_path, picture_motion,
                      prepare_player_prefix)

# How long the player's picture may stand still before the case fails.
STILL_LIMIT = 5


def quiet(command, env):
    """Runs a command with no pipe attached: Wine's background services
    would hold a pipe open."""
    subprocess.run(command, env=env, check=True, timeout=300,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def prefix_env(prefix):
    env = dict(os.environ)
    env["ZORV_WINEPREFIX"] = prefix
    env["WINEPREFIX"] = prefix
    return env


def prefix_of(kind):
    """The prefix that the project's scripts give a kind of run."""
    return subprocess.run(["bash", "-c", 'root="$1"; . "$1/scripts/wine-session.sh"; zorv_prefix "$2"', "-",
                           ROOT, kind], check=True, stdout=subprocess.PIPE, text=True).stdout.strip()


class IsolationTest(ZorvTestCase):
    def assert_picture_moves(self, xwindow, what):
        """The window is not one flat colour, and its picture changes within
        STILL_LIMIT seconds."""
        motion = picture_motion(env_path("ZORV_TEST_DISPLAY"), STILL_LIMIT, window=xwindow)
        self.assertNotEqual(motion, "flat", "%s: the player's window is one flat colour" % what)
        self.assertIsNone(motion, "%s: the player's picture did not move in %d s" % (what, STILL_LIMIT))

    @staticmethod
    def settings_file(run):
        """The bytes and modification time of a run's Zorv.ini."""
        path = run.path("Zorv.ini")
        with open(path, "rb") as f:
            return f.read(), os.stat(path).st_mtime_ns

    def test_a_players_game_runs_on_untouched_beside_a_test_run(self):
        test_prefix = env_path("ZORV_WINEPREFIX")
        kinds = {kind: os.path.realpath(prefix_of(kind)) for kind in ("player", "headless", "test")}
        self.assertEqual(len(set(kinds.values())), 3, "the kinds of run share a prefix: %r" % kinds)
        self.assertEqual(os.path.realpath(test_prefix), kinds["test"])
        self.assertNotEqual(os.path.realpath(PLAYER_PREFIX), os.path.realpath(test_prefix))

        # The player's game, as scripts/run starts it (GDI path), in its
        # own prefix prepared by scripts/wine-prefix.
        prepare_player_prefix()
        self.addCleanup(quiet, ["wineserver", "-k"], prefix_env(PLAYER_PREFIX))
        player = self.start(setup=bios_and(), as_player=True, prefix=PLAYER_PREFIX)
        player.wait_main()
        player.load_rom(player.path("demo_cart.bin"))
        player.wait_status("ROM running")
        before = player.state()
        self.assertNotEqual(before["xwindow"], 0)
        self.assert_picture_moves(before["xwindow"], "before the test run")
        settings = self.settings_file(player)

        # In the player's own Wine server, a probe for another Zorv.exe sees
        # the game's window and leaves it alone.
        stranger = Probe(player.env, env_path("ZORV_EXE"))
        try:
            self.assertFalse(stranger.ask("wait-main 1000")["ok"], "a probe for another Zorv.exe took the game")
            self.assertFalse(stranger.ask("state")["ok"])
            self.assertEqual(stranger.ask("boxes")["boxes"], [])
            self.assertEqual(stranger.ask("others")["others"], 1)
        finally:
            stranger.close()

        # An end-to-end case in the tests' prefix: its probe never sees the
        # game; it loads the demo and closes its own Zorv.
        case = self.start(setup=bios_and())
        case.wait_main()
        self.assertEqual(case.probe.ask("others")["others"], 0, "the test's probe sees the player's game")
        case.load_rom(case.path("demo_cart.bin"))
        case.wait_status("ROM running")
        self.assertNotEqual(case.state()["xwindow"], before["xwindow"])
        self.assertEqual(case.probe.ask("others")["others"], 0, "the test's probe sees the player's game")
        self.assertEqual(case.close(), 0)

        # The test run's cleanup (scripts/test), then the tests' Wine server
        # again for the cases after this one.
        quiet(["wineserver", "-k"], prefix_env(test_prefix))
        quiet(["wineserver", "-p"], prefix_env(test_prefix))
        quiet([WINE_RUN, "wineboot"], prefix_env(test_prefix))

        self.assertIsNone(player.process.poll(), "the player's Zorv was ended")
        after = player.state()
        self.assertTrue(after["ok"], "the player's window is gone")
        self.assertEqual(after["xwindow"], before["xwindow"])
        self.assertEqual(after["title"], before["title"])
        self.assert_picture_moves(after["xwindow"], "after the test run")
        self.assertEqual(self.settings_file(player), settings, "the player's Zorv.ini changed")
        self.assertEqual(player.close(), 0)
