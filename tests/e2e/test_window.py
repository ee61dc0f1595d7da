"""rays in a real window on a private X server, started from a terminal, with
real key presses: what a person at the machine sees and does."""

import re
import signal
import subprocess
import time
import unittest

import harness

# What the terminal shows from a whole run: the "1" line (the terminal turns
# the line feed into CR LF), then nothing but the screen being blanked, last
# of all at the end.
TERMINAL_PATTERN = re.compile(rb"\A1\r\n(?:" + re.escape(harness.CLEAR_SCREEN) + rb")+\Z")

# Frame delay 23 doubled five times: 736 countdown steps of a millisecond.
SLOW_PERIOD = 0.736


class WindowTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def start(self):
        run = harness.WindowRun(self.screen)
        self.addCleanup(run.stop)
        run.find_window()
        return run

    def assertEndsCleanly(self, run, timeout, what, status=0):
        ended = run.wait(timeout)
        self.assertIsNotNone(ended, f"{what}: still running after {timeout} s; {run.describe()}")
        self.assertEqual(ended, status, f"{what}: {run.describe()}")
        output = run.terminal_output()
        self.assertRegex(output, TERMINAL_PATTERN,
                         f"{what}: the terminal should show the '1' line and end blanked")

    def assertShowsAnimationPage(self, shot, what):
        """The window, sampled at the centre of each page pixel's block, is
        exactly one of the animation pages 1 to 6; returns its number."""
        sampled = harness.sample_page(shot)
        for number in range(1, 7):
            if sampled == self.pages[number]:
                return number
        number, _ = harness.closest_page(sampled, self.pages)
        self.fail(f"{what}: the {shot.width}x{shot.height} window shows none of pages 1-6; "
                  f"closest is page {number}:\n"
                  + harness.describe_difference(self.pages[number], sampled))

    def press_spaced(self, run, key, delays):
        """Presses key once per entry of delays, the frame delays in force
        before each press, leaving each press more than a frame so that it is
        the only key the next frame's first poll can meet."""
        for delay_ms in delays:
            run.press(key)
            time.sleep(1.5 * delay_ms / 1000 + 0.05)


class PictureTest(WindowTestCase):
    def test_window_shows_the_pages_exactly(self):
        run = self.start()
        self.assertEqual(run.size(), harness.START_WINDOW_SIZE)
        time.sleep(1)
        shot = self.screen.import_screenshot(run.window)
        self.assertEqual((shot.width, shot.height), harness.START_WINDOW_SIZE)
        self.assertShowsAnimationPage(shot, "at the start size")
        self.assertTrue(run.alive(), run.describe())

    def test_wide_window_is_pillarboxed(self):
        run = self.start()
        self.assertTrue(run.resize(1000, 600), f"the window stayed at {run.size()}")
        rect = harness.picture_rect(1000, 600)
        self.assertEqual(rect, (100, 0, 800, 600))

        def outside_is_black(shot):
            x0, y0, w, h = rect
            return all(shot.pixel(x, y) == harness.BLACK
                       for y in range(0, shot.height, 7)
                       for x in list(range(0, x0)) + list(range(x0 + w, shot.width)))

        # The next frame after the resize draws the picture at the new scale.
        shot = harness.wait_until(
            lambda: (lambda s: s if s and outside_is_black(s) and
                     harness.sample_page(s) in self.pages[1:7] else None)(run.capture()),
            timeout=3, interval=0.05)
        shot = self.screen.import_screenshot(run.window)
        self.assertEqual((shot.width, shot.height), (1000, 600))
        x0, _, w, _ = rect
        lit = [(x, y) for y in range(shot.height)
               for x in list(range(0, x0)) + list(range(x0 + w, shot.width))
               if shot.pixel(x, y) != harness.BLACK]
        self.assertFalse(lit, f"{len(lit)} pixels outside the picture are not black, "
                              f"the first at {lit[:1]}: {lit and shot.pixel(*lit[0])}")
        self.assertShowsAnimationPage(shot, "after the resize to 1000x600")

    def test_window_carries_the_icon_made_from_the_pages(self):
        run = self.start()
        out = subprocess.run(["xprop", "-id", str(run.window), "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                             env=self.screen.env, capture_output=True, text=True, timeout=10)
        # _NET_WM_ICON = width, height, then ARGB pixels.
        numbers = [int(n) for n in re.findall(r"\d+", out.stdout.split("=", 1)[-1])]
        self.assertGreaterEqual(len(numbers), 2, f"no icon on the window: {out.stdout!r}")
        self.assertEqual(numbers[:2], [48, 48])
        self.assertEqual(len(numbers), 2 + 48 * 48, out.stdout[:300])
        self.assertGreater(len(set(numbers[2:])), 1, "the icon is one flat colour")


class KeyTest(WindowTestCase):
    def test_escape_ends_at_once(self):
        run = self.start()
        run.focus()
        time.sleep(0.2)
        run.press("Escape")
        self.assertEndsCleanly(run, timeout=1.5, what="Escape")

    def test_left_slows_and_right_speeds_up(self):
        run = self.start()
        run.focus()
        time.sleep(0.3)
        watch = harness.PageWatch(run, self.pages)

        self.press_spaced(run, "Left", [23 * 2 ** k for k in range(5)])
        time.sleep(SLOW_PERIOD)  # the frame the last press came in
        seen, _ = watch.watch(3.2)
        pages = [page for _, page in seen]
        self.assertNotIn(0, pages, "the window showed a picture that is none of pages 1-6")
        steps = [(b - a) % 6 for a, b in zip(pages, pages[1:])]
        self.assertEqual(steps, [1] * len(steps), f"pages out of order at the slow speed: {pages}")
        # The first entry is the first sight, not a change.
        gaps = harness.intervals([t for t, _ in seen[1:]])
        self.assertGreaterEqual(len(gaps), 2, f"too few changes in 3.2 s: {seen}")
        for gap in gaps:
            self.assertGreater(gap, 0.6, f"after Left x5 frames should last ~{SLOW_PERIOD} s: {gaps}")
            self.assertLess(gap, 1.2, f"after Left x5 frames should last ~{SLOW_PERIOD} s: {gaps}")

        self.press_spaced(run, "Right", [23 * 2 ** k for k in range(5, 0, -1)])
        seen, _ = watch.watch(1)
        advanced = harness.frames_advanced(seen)
        self.assertGreaterEqual(advanced, 8, f"after Right x5 the pages should change many "
                                             f"times a second, saw {[p for _, p in seen]}")
        self.assertTrue(run.alive(), run.describe())

    def test_closing_the_window_ends(self):
        run = self.start()
        time.sleep(0.3)
        run.close_window()
        self.assertEndsCleanly(run, timeout=3, what="WM_DELETE_WINDOW")

    def test_end_signals_end_cleanly(self):
        # Everything put back, then the status a shell gives a program the
        # signal killed: 128 + its number.
        for name in ("SIGTERM", "SIGHUP", "SIGINT"):
            with self.subTest(signal=name):
                run = self.start()
                time.sleep(0.3)
                number = getattr(signal, name)
                run.process.send_signal(number)
                self.assertEndsCleanly(run, timeout=3, what=name, status=128 + number)
                run.stop()


if __name__ == "__main__":
    unittest.main()
