#!/usr/bin/env python3
"""rays under a Wayland compositor that offers no seat: weston's headless back
end, which has no keyboard or pointer to offer. The window's library would
crash starting up there; the program says why there is no window instead,
and draws in the terminal where there is one.

Needs weston (Debian's weston package), tmux and the variables
test_terminal.py reads."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from test_terminal import TerminalTestCase, environment_without_display, wait_until  # noqa: E402

SOCKET = "wayland-rays"
REASON = (f"rays: no graphical display: the Wayland display {SOCKET} offers no seat, "
          "so no key could reach a window there")


class HeadlessWeston:
    """weston with its headless back end, alone in a runtime folder of its
    own, so that its socket name is free whatever else runs."""

    def __init__(self):
        weston = shutil.which("weston")
        if weston is None:
            raise RuntimeError("weston is not installed (scripts/install-deps.sh --test installs it)")
        self.runtime = tempfile.mkdtemp(prefix="rays-wayland-")
        os.chmod(self.runtime, 0o700)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w+")
        self.process = subprocess.Popen(
            [weston, "--backend=headless-backend.so", f"--socket={SOCKET}", "--idle-time=0",
             "--no-config"],
            env={**environment_without_display(), "XDG_RUNTIME_DIR": self.runtime},
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, SOCKET)), 10):
            self.stop()
            raise RuntimeError("weston did not open its socket: " + self.output())
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": SOCKET}

    def output(self):
        self.log.seek(0)
        return self.log.read()[-2000:]

    def stop(self):
        # weston and the helpers it started, in the session made for it.
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait(timeout=10)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class SeatlessWaylandTest(TerminalTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.weston = HeadlessWeston()

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()
        super().tearDownClass()

    def test_window_only_gives_the_reason(self):
        # --window, with nothing to draw in otherwise: run-time error 5 and
        # the reason, soon, for each Wayland display that cannot show one.
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(silent.close)
        silent.bind(os.path.join(self.weston.runtime, "silent"))
        silent.listen(4)  # takes connections, never reads them
        runtime = {"XDG_RUNTIME_DIR": self.weston.runtime}
        cases = [("a compositor without a seat", self.weston.env, REASON),
                 ("a socket that never answers", {**runtime, "WAYLAND_DISPLAY": "silent"},
                  "rays: no graphical display: the Wayland display silent took the connection "
                  "but did not answer in 3 s"),
                 ("no compositor there", {**runtime, "WAYLAND_DISPLAY": "absent"},
                  "rays: no graphical display: cannot connect to the Wayland display absent: "
                  "No such file or directory")]
        for what, env, reason in cases:
            with self.subTest(what):
                started = time.monotonic()
                result = subprocess.run([self.rays_bin, "--window"], stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=20,
                                        env={**environment_without_display(), **env})
                took = time.monotonic() - started
                self.assertEqual(result.returncode, 1, result)
                self.assertIn(b"Illegal function call", result.stdout)
                self.assertEqual(result.stderr.decode(errors="replace"), reason + "\n")
                self.assertLess(took, 5, f"{what}: the reason came after {took:.1f} s")

    def test_the_picture_comes_in_the_terminal(self):
        pane = self.start(100, 40, env=self.weston.env)
        self.wait_for_picture(pane, 100, 40)
        self.assertIsNone(pane.read("status"), "the program ended")
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, 40)


if __name__ == "__main__":
    unittest.main()
