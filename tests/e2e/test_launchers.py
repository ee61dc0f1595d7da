"""The real program started the ways launchers start it: standard input
/dev/null and no terminal (desktop launchers, nohup, IDEs), standard streams
closed.  Each run shows its window on a private X server and ends by a real
key press in the window."""

import subprocess
import tempfile
import time
import unittest

import harness

# Long enough to see that the run does not end of itself: the old program
# took /dev/null for an exhausted key script and ended after 0.06 s.
RUNS_FOR = 1.5


class LaunchedRun:
    """rays with the standard streams a launcher gives it, in a session of
    its own with no controlling terminal."""

    def __init__(self, screen, shell_redirections, stdin=subprocess.DEVNULL):
        self.screen = screen
        self.log = tempfile.TemporaryFile()
        # exec keeps the process id, so the window can be found by it.
        self.process = subprocess.Popen(
            ["sh", "-c", 'exec "$0" ' + shell_redirections, harness.rays_binary()],
            stdin=stdin, stdout=self.log, stderr=self.log, env=screen.env,
            start_new_session=True)

    def find_window(self):
        out = self.screen.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                  str(self.process.pid), "--name", "^rays", timeout=10)
        self.window = int(out.split()[0])
        self.screen.xdotool("windowfocus", "--sync", str(self.window))

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.log.close()


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()

    def test_runs_until_the_user_ends_it(self):
        cases = [
            ("standard input /dev/null, output to a file (nohup, launchers)", ""),
            ("standard input closed", "<&-"),
            ("standard output and error closed", ">&- 2>&-"),
            ("all three closed", "<&- >&- 2>&-"),
        ]
        for what, redirections in cases:
            with self.subTest(what):
                run = LaunchedRun(self.screen, redirections)
                self.addCleanup(run.stop)
                run.find_window()
                self.assertIsNone(run.wait(RUNS_FOR),
                                  f"{what}: ended by itself; output {run.output()!r}")
                self.screen.press("Escape")
                status = run.wait(3)
                self.assertEqual(status, 0, f"{what}: Esc in the window; output {run.output()!r}")
                run.stop()


if __name__ == "__main__":
    unittest.main()
