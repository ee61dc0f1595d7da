"""Keys a person presses in the window, with real key events (XTest), at
random moments of a frame: a single Enter or Esc ends the demo every time,
and each Left or Right press changes the speed exactly once, at the start
speed and at a frame delay of 736 steps.

RAYS_KEY_MOMENTS picks the random moments (a new number each run otherwise); a
failure names the number."""

import os
import random
import unittest

import harness
import key_presses

MOMENTS = int(os.environ.get("RAYS_KEY_MOMENTS") or random.randrange(1 << 30))


class WindowKeys(unittest.TestCase):
    slow = False

    @classmethod
    def setUpClass(cls):
        # One screen for each run side by side: a screen has one keyboard
        # focus, so each run gets its own.
        cls.lanes = key_presses.SLOW_LANES if cls.slow else 1
        cls.screens = [harness.virtual_screen()]
        cls.screens += key_presses.side_by_side_values(cls.lanes - 1, harness.VirtualScreen)
        cls.pages = harness.snapshot_pages()

    def start_run(self, lane=0):
        run = harness.WindowRun(self.screens[lane])
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        watch = harness.PageWatch(run, self.pages)
        shown = harness.wait_until(lambda: watch.page() in range(1, 7), timeout=5)
        self.assertTrue(shown, f"the animation never showed: {run.describe()}")
        return run, watch

    def start_ending_run(self, lane):
        run, _ = self.start_run(lane)
        return run.press, run.wait, run.describe

    def test_enter_ends_every_time(self):
        key_presses.check_key_ends_runs(self, self.start_ending_run, "Return", self.slow,
                                        key_presses.PRESSES, MOMENTS, self.lanes)

    def test_esc_ends_every_time(self):
        key_presses.check_key_ends_runs(self, self.start_ending_run, "Escape", self.slow,
                                        key_presses.PRESSES, MOMENTS + 1, self.lanes)

    def test_each_arrow_press_changes_the_speed_once(self):
        keys = key_presses.alternating("Right" if self.slow else "Left")
        stretches = key_presses.speed_press_lanes(keys, self.lanes)

        def presses(lane):
            first, count = stretches[lane]
            run, watch = self.start_run(lane)

            def look(seconds, interval):
                return watch.watch(seconds, interval)[0]

            delay = key_presses.START_DELAY_MS
            if self.slow:
                delay = key_presses.reach_slow_speed(run.press)
            key_presses.check_speed_presses(self, run.press, look, keys[first:first + count],
                                            delay, MOMENTS + 2, first + 1, len(keys))
            self.assertTrue(run.alive(), run.describe())

        key_presses.side_by_side(len(stretches), presses)


class StartSpeed(WindowKeys):
    slow = False


class SlowSpeed(WindowKeys):
    slow = True


del WindowKeys  # only the two speeds are tests

if __name__ == "__main__":
    unittest.main()
