"""rays when its X server fails it: the server goes away mid-run, or it takes
the connection and never answers."""

import signal
import subprocess
import time
import unittest

import harness

LOST_REASON = rb"\Arays: lost the connection to the display\n\Z"
# The program waits 3 s for a silent display before it gives up.
SILENT_PATIENCE = 3


class LostDisplayTest(unittest.TestCase):
    def test_a_server_that_goes_away_ends_the_program_at_once(self):
        screen = harness.VirtualScreen()
        self.addCleanup(screen.stop)
        run = harness.WindowRun(screen)
        self.addCleanup(run.stop)
        run.find_window()
        time.sleep(0.3)
        # The harness's own connection would die with the server, and Xlib
        # would end this test process when it next used it: drop it unused.
        screen.x = None
        killed = time.monotonic()
        screen.process.kill()
        harness.wait_until(lambda: not run.alive(), timeout=5, interval=0.002)
        took = time.monotonic() - killed
        self.assertFalse(run.alive(), f"still running 5 s after the server died; {run.describe()}")
        self.assertEqual(run.process.returncode, 1, run.describe())
        self.assertLess(took, 0.2, f"ended {took:.3f} s after the server died")
        self.assertRegex(run.error_output(), LOST_REASON, run.describe())
        self.assertTrue(run.terminal_output().endswith(harness.CLEAR_SCREEN),
                        f"the terminal should end blanked; {run.describe()}")

    def test_a_display_that_never_answers_is_given_up_with_the_report(self):
        for kind in ("a socket that never answers", "a stopped X server"):
            with self.subTest(kind):
                name = self.silent_display(kind)
                started = time.monotonic()
                run = harness.PipeRun(harness.quiet_environment(DISPLAY=name),
                                      stdin=subprocess.DEVNULL)
                self.addCleanup(run.stop)
                status = run.wait(SILENT_PATIENCE + 5)
                took = time.monotonic() - started
                self.assertIsNotNone(status, f"{kind}: still running after "
                                             f"{SILENT_PATIENCE + 5} s; {run.describe()}")
                # A reported run-time error: a failure, status 1.
                self.assertEqual(status, 1, run.describe())
                self.assertRegex(run.stdout(), harness.REPORT_PATTERN, run.describe())
                self.assertRegex(run.stderr().decode(errors="replace"),
                                 rf"(?m)^rays: the display {name} took the connection but did "
                                 rf"not answer", run.describe())
                self.assertLess(took, SILENT_PATIENCE + 2, f"{kind}: took {took:.1f} s")

    def silent_display(self, kind):
        if kind == "a stopped X server":
            screen = harness.VirtualScreen()
            self.addCleanup(screen.stop)
            screen.process.send_signal(signal.SIGSTOP)
            self.addCleanup(screen.process.send_signal, signal.SIGCONT)
            return screen.name
        display = harness.SilentDisplay()
        self.addCleanup(display.close)
        return display.name


if __name__ == "__main__":
    unittest.main()
