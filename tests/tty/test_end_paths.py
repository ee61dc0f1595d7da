#!/usr/bin/env python3
"""Two ends that once went wrong, on pseudo-terminals the test holds the other
end of: a window whose terminal has stopped taking output (Ctrl+S) must still
end on SIGTERM, and the terminal picture with standard input /dev/null and no
controlling terminal to read keys from must keep running, not take /dev/null
for the end of its input.

Needs RAYS_BIN (CTest sets it)."""

import fcntl
import os
import pty
import signal
import subprocess
import termios
import time
import unittest


def without_display(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE")}
    env.update(extra)
    return env


def controlling_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class EndPathsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rays_bin = os.environ.get("RAYS_BIN")
        if not cls.rays_bin:
            raise unittest.SkipTest("set RAYS_BIN")

    def pty(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        return master, slave

    def run_rays(self, args, **popen):
        process = subprocess.Popen([self.rays_bin, *args], stderr=subprocess.PIPE, **popen)

        def stop():
            if process.poll() is None:
                process.kill()
                process.wait(5)
            process.stderr.close()
        self.addCleanup(stop)
        return process

    def ended(self, process, asked, timeout):
        try:
            status = process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None, None
        return status, time.monotonic() - asked

    def test_sigterm_ends_a_window_whose_terminal_takes_no_output(self):
        # SDL's invisible driver, asked for by name, counts as a display: a
        # window, and the terminal it was started from.
        master, slave = self.pty()
        process = self.run_rays([], stdin=slave, stdout=slave,
                                env=without_display(SDL_VIDEODRIVER="offscreen"),
                                preexec_fn=controlling_terminal)
        time.sleep(1.0)
        os.read(master, 65536)
        os.write(master, b"\x13")  # Ctrl+S: the terminal stops taking output
        time.sleep(0.3)
        asked = time.monotonic()
        process.send_signal(signal.SIGTERM)
        status, took = self.ended(process, asked, 5)
        self.assertEqual(status, 128 + signal.SIGTERM, "did not end on SIGTERM")
        self.assertLess(took, 1.5, "the end waited on the stopped terminal")

    def test_terminal_picture_with_dev_null_input_and_no_terminal_to_read(self):
        _, slave = self.pty()
        process = self.run_rays(["--terminal"], stdin=subprocess.DEVNULL, stdout=slave,
                                env=without_display(TERM="xterm-256color"),
                                start_new_session=True)
        time.sleep(1.5)
        self.assertIsNone(process.poll(), "/dev/null ended the demo as if it were a key script")
        asked = time.monotonic()
        process.send_signal(signal.SIGTERM)
        status, _ = self.ended(process, asked, 5)
        self.assertEqual(status, 128 + signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
