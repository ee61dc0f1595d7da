#!/usr/bin/env python3
"""The screensaver in a real terminal, under tmux: it asks the terminal for a
report of every move of the pointer (xterm's any-motion tracking, SGR
coordinates), a key or a report ends it with status 0, and every way out
(the end, a signal, a crash, a stop) turns the reports off again. tmux keeps
what the pane asked for in #{mouse_any_flag} and #{mouse_sgr_flag}; a
report is sent into the pane as the terminal would send it."""

import os
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from test_terminal import TerminalTestCase, wait_until  # noqa: E402

COLS, ROWS = 100, 40
MOUSE_FLAGS = "#{mouse_any_flag} #{mouse_sgr_flag}"
REPORTING, NOT_REPORTING = "1 1", "0 0"
# The pointer moved to column 10, row 5 with no button held (32 + 3), and a
# press of the left button there.
POINTER_MOVE = "\x1b[<35;10;5M"
CLICK = "\x1b[<0;10;5M"


class TerminalScreensaverTest(TerminalTestCase):
    def start_screensaver(self):
        pane = self.start(COLS, ROWS, args=("--screensaver",))
        self.wait_for_picture(pane, COLS, ROWS)
        self.assertEqual(pane.format(MOUSE_FLAGS), REPORTING,
                         "the screensaver did not ask for the pointer's moves")
        return pane

    def assert_reports_off(self, pane, what):
        self.assertEqual(pane.format(MOUSE_FLAGS), NOT_REPORTING,
                         f"{what}: the terminal still reports the pointer")

    def test_a_key_or_the_pointer_ends_it_and_the_reports_stop(self):
        stirs = [("a key the demo ignores", ("a",)),
                 ("a move of the pointer", ("-l", POINTER_MOVE)),
                 ("a click", ("-l", CLICK))]
        for what, keys in stirs:
            with self.subTest(what):
                pane = self.start_screensaver()
                time.sleep(0.3)
                self.assertIsNone(pane.read("status"), f"{what}: it ended by itself")
                pane.keys(*keys)
                self.assert_ended_cleanly(pane, ROWS)
                self.assert_reports_off(pane, what)

    def test_every_other_way_out_stops_the_reports_too(self):
        ways = [("SIGTERM", signal.SIGTERM, str(128 + signal.SIGTERM)),
                ("a crash (SIGABRT)", signal.SIGABRT, f"signal {signal.SIGABRT.value}")]
        for what, sig, status in ways:
            with self.subTest(what):
                pane = self.start_screensaver()
                os.kill(pane.pid, sig)
                self.assert_ended_cleanly(pane, ROWS, status=status)
                self.assert_reports_off(pane, what)

        with self.subTest("a stop, then continued"):
            pane = self.start_screensaver()
            os.kill(pane.pid, signal.SIGTSTP)
            self.assertTrue(wait_until(lambda: pane.process_state() == "T", 3),
                            "the program did not stop")
            self.assert_reports_off(pane, "stopped")
            os.kill(pane.pid, signal.SIGCONT)
            self.wait_for_picture(pane, COLS, ROWS)
            self.assertEqual(pane.format(MOUSE_FLAGS), REPORTING, "not asked again after the stop")
            pane.keys("-l", POINTER_MOVE)
            self.assert_ended_cleanly(pane, ROWS)

    def test_the_demo_itself_asks_for_no_reports_and_ignores_one(self):
        pane = self.start(COLS, ROWS)
        self.wait_for_picture(pane, COLS, ROWS)
        self.assert_reports_off(pane, "the demo")
        pane.keys("-l", POINTER_MOVE)
        time.sleep(0.3)
        self.assertIsNone(pane.read("status"), "a pointer report ended the demo")
        self.wait_for_picture(pane, COLS, ROWS)
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, ROWS)


if __name__ == "__main__":
    unittest.main()
