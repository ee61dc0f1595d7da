#!/usr/bin/env python3
"""--draw-delay in the terminal picture, under tmux: a key typed during the
pause after a bar ends the pause, so Enter cuts the drawing short as at once
as without the option, however long the pause."""

import os
import statistics
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from test_terminal import TerminalTestCase, environment_without_display, wait_until  # noqa: E402

COLS, ROWS = 100, 40
ANIMATION_TITLE = "rays \u2014 23 ms per frame"
REFRESH = 1 / 60
# The title is set only where the terminal keeps a stack of titles; tmux
# keeps one whatever TERM its panes are given.
TITLED = {"TERM": "xterm-256color"}


class DrawDelayTerminalTest(TerminalTestCase):
    def title(self, pane):
        return pane.format("#{pane_title}")

    def press_and_time_the_animation(self, pane, timeout):
        """Sends Enter and waits for the animation's title, watching while
        tmux still takes the key: the seconds from the moment the key is
        sent to the title, or None when it did not come."""
        pressed = time.monotonic()
        key = subprocess.Popen([self.tmux_bin, "-S", self.socket, "send-keys", "-t", pane.name,
                                "Enter"], env=environment_without_display())
        try:
            started = wait_until(lambda: self.title(pane) == ANIMATION_TITLE, timeout,
                                 interval=0.0005)
            took = time.monotonic() - pressed
        finally:
            self.assertEqual(key.wait(timeout=10), 0, "tmux send-keys failed")
        return took if started else None

    def test_enter_during_the_pause_starts_the_animation_within_a_refresh(self):
        took = []
        for attempt in range(3):
            pane = self.start(COLS, ROWS, args=["--draw-delay=10000"], env=TITLED)
            time.sleep(2)
            self.assertIsNone(pane.read("status"), "the program ended during the drawing")
            self.assertNotEqual(self.title(pane), ANIMATION_TITLE, "the drawing should still be on")
            latency = self.press_and_time_the_animation(pane, timeout=9)
            self.assertIsNotNone(latency, "Enter 2 s into a 10 s pause: no animation within 9 s")
            took.append(latency)
            pane.keys("Escape")
            self.assert_ended_cleanly(pane, ROWS)
        print(f"\n--draw-delay=10000, Enter 2 s in: the animation's title "
              f"{', '.join(f'{t * 1000:.1f}' for t in took)} ms after send-keys started",
              file=sys.stderr)
        self.assertLess(statistics.median(took), 6 * REFRESH,
                        f"Enter took {took} s to start the animation (one refresh is "
                        f"{REFRESH * 1000:.1f} ms; tmux's own start is in these)")

    def test_enter_then_esc_act_within_a_long_pause(self):
        pane = self.start(COLS, ROWS, args=["--draw-delay=60000"], env=TITLED)
        time.sleep(2)
        began = time.monotonic()
        self.assertIsNotNone(self.press_and_time_the_animation(pane, timeout=5),
                             "Enter 2 s into a minute's pause: no animation within 5 s")
        pane.keys("Escape")
        ended = wait_until(lambda: pane.read("status"), max(0.1, 5 - (time.monotonic() - began)))
        self.assertEqual(ended, "0", "Enter then Esc did not end the demo within 5 s")
        self.assert_ended_cleanly(pane, ROWS)


if __name__ == "__main__":
    unittest.main()
