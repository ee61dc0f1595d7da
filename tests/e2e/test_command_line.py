"""The command line of the real program: help, version, usage errors, and
the options that choose how the demo is shown (none changes the demo)."""

import os
import pty
import re
import subprocess
import time
import unittest

import harness

RUN_TIMEOUT = 5
HINT = b"Try 'rays --help' for more information.\n"
OPTIONS = ["--help", "--version", "--window", "--terminal", "--fullscreen", "--integer-scale",
           "--draw-delay=MS"]
BRAILLE = re.compile("[\u2800-\u28ff]".encode())


def run_rays(*args, env=None):
    return subprocess.run([harness.rays_binary(), *args], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=RUN_TIMEOUT,
                          env=env or harness.quiet_environment())


class AnswersTest(unittest.TestCase):
    def test_help_and_version_go_to_standard_output(self):
        for args in (["-h"], ["--help"], ["--help", "stray"]):
            with self.subTest(args=args):
                result = run_rays(*args)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(result.stderr, b"")
                self.assertTrue(result.stdout.startswith(b"Usage: rays [OPTION]...\n"), result.stdout)
                for option in OPTIONS:
                    self.assertIn(option.encode(), result.stdout, f"--help does not tell {option}")
        for args in (["-V"], ["--version"]):
            with self.subTest(args=args):
                result = run_rays(*args)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertRegex(result.stdout,
                                 rb"\Arays 1\.1\.0 \((x87|software) extended arithmetic\)\n"
                                 rb"Copyright \(C\) 2026 The rays developers\n"
                                 rb"License MIT: <https://opensource\.org/license/mit>\n")

    def test_usage_errors_are_one_line_and_a_hint(self):
        cases = [
            (["foo"], b"rays: unexpected argument 'foo'\n"),
            (["--bogus"], b"rays: unrecognized option '--bogus'\n"),
            (["-q"], b"rays: invalid option -- 'q'\n"),
            (["--draw-delay=soon"],
             b"rays: invalid draw delay 'soon': give whole milliseconds from 0 to 60000\n"),
            (["--draw-delay"], b"rays: option '--draw-delay' requires an argument\n"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                result = run_rays(*args)
                self.assertEqual(result.returncode, 2, result)
                self.assertEqual(result.stdout, b"", "a usage error starts nothing")
                self.assertEqual(result.stderr, line + HINT)

    def test_a_screen_that_cannot_be_had_is_error_5(self):
        # (what, option, environment, the reason on standard error)
        cases = [
            ("--window without a display", "--window", harness.quiet_environment(),
             r"^rays: no graphical display"),
            ("--terminal with standard output a pipe", "--terminal",
             harness.quiet_environment(SDL_VIDEODRIVER="offscreen"),
             r"^rays: standard output is not a terminal$"),
        ]
        for what, option, env, reason in cases:
            with self.subTest(what):
                result = run_rays(option, env=env)
                self.assertEqual(result.returncode, 1, result)
                self.assertRegex(result.stdout, harness.REPORT_PATTERN)
                errors = result.stderr.decode(errors="replace").splitlines()
                self.assertEqual(len(errors), 1, errors)
                self.assertRegex(errors[0], reason, "standard error should say why")


class ShowingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def start(self, *args):
        run = harness.WindowRun(self.screen, args=args)
        self.addCleanup(run.stop)
        return run

    def assertEnds(self, run, what, status=0):
        ended = run.wait(3)
        self.assertIsNotNone(ended, f"{what}: still running; {run.describe()}")
        self.assertEqual(ended, status, f"{what}: {run.describe()}")

    def test_terminal_even_with_a_display(self):
        run = self.start("--terminal")
        braille = harness.wait_until(lambda: BRAILLE.search(run.terminal.snapshot()), timeout=5)
        self.assertTrue(braille, f"no braille picture in the terminal: {run.describe()}")
        windows = subprocess.run(["xdotool", "search", "--pid", str(run.process.pid)],
                                 env=self.screen.env, capture_output=True, timeout=5).stdout
        self.assertEqual(windows, b"", "--terminal opened a window")
        os.write(run.master, b"\x1b")
        self.assertEnds(run, "Esc typed into the terminal")

    def test_draw_delay_slows_the_drawing_and_enter_cuts_it_short(self):
        # 40 ms after each of some 2500 bars: the drawing would take 100 s,
        # where without the pause the animation runs within a second. The
        # drawing does not act on Esc, the animation does.
        run = self.start("--draw-delay=40")
        run.find_window()
        run.focus()
        time.sleep(1.5)
        run.press("Escape")
        self.assertIsNone(run.wait(0.5), "Esc ended the run: the drawing should still go on")
        run.press("Return")
        time.sleep(0.2)
        run.press("Escape")
        self.assertEnds(run, "Enter during the drawing, then Esc in the animation")

    def test_window_options_start_the_window(self):
        for args in (["--window"], ["--fullscreen"], ["--integer-scale"]):
            with self.subTest(args=args):
                run = self.start(*args)
                run.find_window()
                run.focus()
                time.sleep(0.3)
                run.press("Escape")
                self.assertEnds(run, " ".join(args))
                run.stop()


if __name__ == "__main__":
    unittest.main()
