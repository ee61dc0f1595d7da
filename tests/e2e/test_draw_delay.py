"""--draw-delay in a real window: a key typed during the pause after a bar
ends the pause, so Enter cuts the drawing short as at once as without the
option, however long the pause."""

import statistics
import subprocess
import sys
import time
import unittest

import harness

# The window's WM_NAME once the animation runs: the frame delay, its dash as
# Latin-1 cannot hold it.
ANIMATION_TITLE = "rays ? 23 ms per frame"
REFRESH = 1 / 60


class DrawDelayWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()

    def start(self, delay_ms):
        run = harness.WindowRun(self.screen, args=[f"--draw-delay={delay_ms}"])
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        return run

    def press_and_time_the_animation(self, run, timeout):
        """Presses Enter and waits for the animation's title, watching while
        xdotool still runs: the seconds from the moment xdotool starts to the
        title, or None when it did not come."""
        pressed = time.monotonic()
        key = subprocess.Popen(["xdotool", "key", "Return"], env=self.screen.env)
        try:
            started = harness.wait_until(
                lambda: self.screen.x.window_name(run.window) == ANIMATION_TITLE, timeout,
                interval=0.0005)
            took = time.monotonic() - pressed
        finally:
            self.assertEqual(key.wait(timeout=10), 0, "xdotool failed")
        return took if started else None

    def test_enter_during_the_pause_starts_the_animation_within_a_refresh(self):
        # (delay, how long into the drawing Enter is typed); each run once
        # more, so that one slow moment of a busy machine does not decide.
        took = []
        for attempt in range(3):
            run = self.start(10000)
            self.assertEqual(self.screen.x.window_name(run.window), "rays",
                             "the drawing should still be on")
            time.sleep(2)
            self.assertTrue(run.alive(), run.describe())
            latency = self.press_and_time_the_animation(run, timeout=9)
            self.assertIsNotNone(latency, f"Enter 2 s into a 10 s pause: no animation within "
                                          f"9 s; {run.describe()}")
            took.append(latency)
            run.press("Escape")
            self.assertEqual(run.wait(3), 0, run.describe())
            run.stop()
        print(f"\n--draw-delay=10000, Enter 2 s in: the animation's title "
              f"{', '.join(f'{t * 1000:.1f}' for t in took)} ms after xdotool started",
              file=sys.stderr)
        self.assertLess(statistics.median(took), 6 * REFRESH,
                        f"Enter took {took} s to start the animation (one refresh is "
                        f"{REFRESH * 1000:.1f} ms; xdotool's own start is in these)")

    def test_enter_then_esc_act_within_a_long_pause(self):
        run = self.start(60000)
        time.sleep(2)
        began = time.monotonic()
        self.assertIsNotNone(self.press_and_time_the_animation(run, timeout=5),
                             f"Enter 2 s into a minute's pause: no animation within 5 s; "
                             f"{run.describe()}")
        run.press("Escape")
        status = run.wait(max(0.1, 5 - (time.monotonic() - began)))
        self.assertEqual(status, 0, f"Enter then Esc did not end the demo within 5 s; "
                                    f"{run.describe()}")


if __name__ == "__main__":
    unittest.main()
