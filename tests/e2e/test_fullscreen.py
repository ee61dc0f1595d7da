"""rays full screen on a private X server with a window manager: F11 and
Alt+Enter switch between the window and the whole screen, and the demo goes
on as if no key had been pressed."""

import time
import unittest

import harness


class FullScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.ManagedScreen()
        cls.pages = harness.snapshot_pages()

    @classmethod
    def tearDownClass(cls):
        cls.screen.stop()

    def start(self):
        run = harness.WindowRun(self.screen)
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        return run

    def assertShowsAnimationPageFitted(self, run, size, what):
        """Once the window has the size, its screenshot is one of pages 1 to 6
        at the fitted scale with black all around."""
        self.assertTrue(harness.wait_until(lambda: run.size() == size, timeout=5),
                        f"{what}: the window is {run.size()}, not {size}; {run.describe()}")
        rect = harness.picture_rect(*size)

        def fitted(shot):
            return (shot and (shot.width, shot.height) == size and
                    harness.sample_page(shot) in self.pages[1:7])
        # The first frame at the new size may come a refresh later.
        harness.wait_until(lambda: fitted(run.capture()), timeout=3, interval=0.05)
        shot = self.screen.import_screenshot(run.window)
        self.assertEqual((shot.width, shot.height), size, what)
        sampled = harness.sample_page(shot)
        if sampled not in self.pages[1:7]:
            number, _ = harness.closest_page(sampled, self.pages)
            self.fail(f"{what}: the {size[0]}x{size[1]} screen shows none of pages 1-6; "
                      f"closest is page {number}:\n"
                      + harness.describe_difference(self.pages[number], sampled))
        lit = harness.outside_lit(shot, rect)
        self.assertFalse(lit, f"{what}: {len(lit)} pixels around the picture {rect} are not "
                              f"black, the first at {lit[:1]}")

    def assertStillAtStartSpeed(self, run, what):
        watch = harness.PageWatch(run, self.pages)
        seen, _ = watch.watch(1.0)
        period = harness.frame_period(seen)
        self.assertIsNotNone(period, f"{what}: the pages stopped: {seen}")
        # 23 countdown steps of a millisecond; Left would double it, Right halve it.
        self.assertGreater(period, 0.018, f"{what}: frames of {period * 1000:.1f} ms")
        self.assertLess(period, 0.040, f"{what}: frames of {period * 1000:.1f} ms")

    def assertPointerShown(self, run, shown, what):
        # Over the window, which in full screen is the whole screen.
        self.screen.xdotool("mousemove", "--window", str(run.window), "100", "100")
        seen = harness.wait_until(lambda: harness.pointer_shown(self.screen) == shown,
                                  timeout=3, interval=0.05)
        self.assertTrue(seen, f"{what}: the pointer should be {'shown' if shown else 'hidden'}")

    def test_keys_switch_between_window_and_whole_screen(self):
        for keys in (["F11"], ["alt+Return"], ["alt+KP_Enter"]):
            with self.subTest(keys=keys):
                # One run at a time: a run left full screen would cover the next.
                run = self.start()
                try:
                    self.switch_there_and_back(run, keys)
                finally:
                    run.stop()

    def switch_there_and_back(self, run, keys):
        self.assertEqual(run.size(), harness.START_WINDOW_SIZE)
        self.assertPointerShown(run, True, "in the window")
        run.press(*keys)
        self.assertShowsAnimationPageFitted(run, harness.SCREEN_SIZE, f"after {keys[0]}")
        self.assertPointerShown(run, False, f"full screen after {keys[0]}")
        self.assertTrue(run.alive(), run.describe())
        run.press(*keys)
        self.assertShowsAnimationPageFitted(run, harness.START_WINDOW_SIZE,
                                            f"after {keys[0]} again")
        self.assertPointerShown(run, True, f"back in the window after {keys[0]}")
        self.assertTrue(run.alive(), f"{keys[0]} ended the demo: {run.describe()}")
        self.assertStillAtStartSpeed(run, f"after {keys[0]} twice")

    def test_alt_enter_is_never_the_demos_enter(self):
        # Enter met by a frame's second read ends the demo; Alt+Enter, pressed
        # often enough to meet both reads, must not.
        run = self.start()
        for _ in range(6):
            run.press("alt+Return")
            time.sleep(0.15)
        self.assertTrue(run.alive(), f"Alt+Enter ended the demo: {run.describe()}")
        back = harness.wait_until(lambda: run.size() == harness.START_WINDOW_SIZE, timeout=5)
        self.assertTrue(back, f"an even number of presses left the window at {run.size()}")
        run.press("Escape")
        self.assertEqual(run.wait(3), 0, run.describe())


if __name__ == "__main__":
    unittest.main()
