"""The frame delay in the window's title and in the terminal's, after each
speed key: "rays — 46 ms per frame"."""

import os
import subprocess
import time
import unittest

import harness

TITLES = [("Left", "rays \u2014 46 ms per frame"),
          ("Right", "rays \u2014 23 ms per frame"),
          ("Right", "rays \u2014 11.5 ms per frame"),
          ("Right", "rays \u2014 5.75 ms per frame")]


class WindowTitleTest(unittest.TestCase):
    def test_title_follows_the_speed_keys(self):
        screen = harness.virtual_screen()
        run = harness.WindowRun(screen)
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()

        def title():
            return screen.xdotool("getwindowname", str(run.window)).strip()

        self.assertEqual(harness.wait_until(lambda: title() == "rays \u2014 23 ms per frame", 3),
                         True, f"at the start: {title()!r}")
        for key, expected in TITLES:
            run.press(key)
            shown = harness.wait_until(lambda: title() == expected, 1)
            self.assertTrue(shown, f"after {key}: {title()!r}, expected {expected!r}")
            time.sleep(0.1)
        # An end of its own: under the sanitizers a leak would change the status.
        run.press("Escape")
        self.assertEqual(run.wait(3), 0, f"Esc after the speed keys; {run.describe()}")


if __name__ == "__main__":
    unittest.main()
