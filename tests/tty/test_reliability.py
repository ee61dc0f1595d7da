#!/usr/bin/env python3
"""The real program inside terminals that misbehave: huge, stalled, hung up,
flooded with a paste, stopped in mid-frame, or unable to show the picture.

Each scenario runs `rays` with no graphical display on a pseudo-terminal of
its own (the test holds the other end, so it can set any size, stop reading,
or close it) and checks how the run ends: the exit status, `stty -g` of the
terminal equal before and after, the screen handed back (the last alternate
screen switch in the output is the one off, the last cursor switch shows it),
and the time from the end being asked for to the program having gone. Peak
memory (VmHWM) is read just before the end. A table of what each scenario
measured is printed at the end.

Needs RAYS_BIN (CTest sets it).
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")
BEGIN = b"\x1b[?2026h"
END = b"\x1b[?2026l"
LEAVE = b"\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l"
ENTERED = b"\x1b[?25l\x1b[40m\x1b[2J"  # the end of the enter sequence, before any frame
ESC = b"\x1b"
REPORT = []


class Run:
    """One run of the program on a pseudo-terminal whose other end we hold."""

    def __init__(self, rays_bin, cols, rows, env=None, controlling=True):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.stty_before = self.stty()
        environment = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY and k != "NO_COLOR"}
        environment.setdefault("LANG", "C.UTF-8")
        environment["TERM"] = "xterm-256color"
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value

        def session():
            os.setsid()
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([rays_bin], stdin=self.slave, stdout=self.slave, stderr=subprocess.PIPE,
                                        env=environment, preexec_fn=session, close_fds=True)
        self.data = bytearray()
        self.peak_rss_kib = None
        self.end_seconds = None

    def stty(self):
        result = subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True, timeout=5)
        return result.stdout.decode().strip() or "stty failed: " + result.stderr.decode().strip()

    def drain(self, seconds, chunk=65536, pause=0.0):
        """Reads what comes for this long (`chunk` bytes a read, `pause`
        between reads, for a slow terminal); returns it."""
        start = len(self.data)
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.master], [], [], min(left, 0.05))
            if ready:
                try:
                    got = os.read(self.master, chunk)
                except OSError:
                    break
                if not got:
                    break
                self.data += got
                if pause:
                    time.sleep(pause)
        return bytes(self.data[start:])

    def type(self, data):
        os.write(self.master, data)

    def note_peak_memory(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            match = re.search(r"VmHWM:\s+(\d+) kB", f.read())
        self.peak_rss_kib = int(match.group(1)) if match else None

    def wait_end(self, asked_at, timeout=5, keep_reading=True):
        """Waits for the program to go, reading its output meanwhile unless
        told not to; returns its exit status, or None if it did not end."""
        deadline = asked_at + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            if keep_reading:
                self.drain(0.005)
            else:
                time.sleep(0.001)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
            return None
        self.end_seconds = time.monotonic() - asked_at
        return self.process.returncode

    def finish_reading(self):
        self.drain(0.3)

    def stderr_text(self):
        return self.process.stderr.read().decode(errors="replace")

    def screen_handed_back(self):
        last_screen = max((m.start(), m.group(1)) for m in re.finditer(rb"\x1b\[\?1049([hl])", self.data)) \
            if re.search(rb"\x1b\[\?1049[hl]", self.data) else None
        last_cursor = max((m.start(), m.group(1)) for m in re.finditer(rb"\x1b\[\?25([hl])", self.data)) \
            if re.search(rb"\x1b\[\?25[hl]", self.data) else None
        entered = last_screen is not None
        return (not entered or last_screen[1] == b"l") and (last_cursor is None or last_cursor[1] == b"h")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass
        self.process.stderr.close()


class TerminalReliabilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rays_bin = os.environ.get("RAYS_BIN")
        if not cls.rays_bin:
            raise unittest.SkipTest("set RAYS_BIN")

    @classmethod
    def tearDownClass(cls):
        if REPORT:
            lines = ["", f"{'scenario':44} {'status':>6} {'stty':>5} {'screen':>8} {'end s':>7} {'RSS KiB':>8}"]
            for row in REPORT:
                lines.append(f"{row[0]:44} {str(row[1]):>6} {str(row[2]):>5} {row[3]:>8} "
                             f"{row[4]:>7} {str(row[5]):>8}")
            sys.stderr.write("\n".join(lines) + "\n")

    def start(self, cols=200, rows=66, env=None, controlling=True):
        run = Run(self.rays_bin, cols, rows, env, controlling)
        self.addCleanup(run.close)
        return run

    def record(self, name, run, status, screen=None, stty_readable=True):
        stty_equal = run.stty() == run.stty_before if stty_readable else "n/a"
        if screen is None:
            screen = "back" if run.screen_handed_back() else "NOT back"
        end = f"{run.end_seconds:.3f}" if run.end_seconds is not None else "-"
        REPORT.append((name, status, stty_equal, screen, end, run.peak_rss_kib))
        return stty_equal

    def assert_ended(self, name, run, status, expected_status=0, max_end=1.0):
        run.finish_reading()
        stty_equal = self.record(name, run, status)
        self.assertEqual(status, expected_status, f"{name}: exit status")
        self.assertTrue(stty_equal, f"{name}: terminal modes not restored")
        self.assertTrue(run.screen_handed_back(), f"{name}: alternate screen or hidden cursor left on")
        self.assertLess(run.end_seconds, max_end, f"{name}: took {run.end_seconds:.3f} s to end")

    # --- scenarios -----------------------------------------------------------

    def test_terminal_sizes_far_beyond_the_picture(self):
        # Memory and bytes follow the 160 x 60 picture, never the terminal.
        baseline = None
        for name, cols, rows in [("200x66", 200, 66), ("10000x10000", 10000, 10000), ("65535x65535", 65535, 65535)]:
            with self.subTest(size=name):
                run = self.start(cols, rows)
                run.drain(1.5)
                refreshes = run.data.count(BEGIN)
                self.assertGreater(refreshes, 10, f"{name}: only {refreshes} refreshes in 1.5 s")
                run.note_peak_memory()
                asked = time.monotonic()
                run.type(ESC)
                status = run.wait_end(asked)
                self.assert_ended(f"terminal {name}, Esc", run, status)
                if baseline is None:
                    baseline = run.peak_rss_kib
                else:
                    self.assertLess(run.peak_rss_kib, baseline + 4096,
                                    f"{name}: peak RSS {run.peak_rss_kib} KiB, at 200x66 {baseline} KiB")

    def test_stalled_terminal_never_holds_the_program(self):
        # The terminal stops reading; the program keeps running (it reacts
        # to a signal at once), and the end throws the stale frames away so
        # the leave sequence gets in.
        for name, stall, sig in [("stalled 2 s, SIGTERM", 2.0, signal.SIGTERM),
                                 ("stalled 0.3 s, SIGTERM", 0.3, signal.SIGTERM),
                                 ("stalled 2 s, SIGHUP", 2.0, signal.SIGHUP)]:
            with self.subTest(scenario=name):
                run = self.start(160, 60)
                run.drain(0.5)
                time.sleep(stall)
                run.note_peak_memory()
                asked = time.monotonic()
                os.kill(run.process.pid, sig)
                status = run.wait_end(asked, keep_reading=False)
                # Ended by a signal: everything restored, then 128 + its number.
                self.assert_ended(name, run, status, expected_status=128 + sig, max_end=1.2)
                if stall > 1.0:
                    self.assertLess(run.end_seconds, 0.1, f"{name}: waited for a terminal that takes nothing")

    def test_stops_act_between_writes_never_inside_one(self):
        # A stop while the terminal is full, and so while a frame is only
        # partly out: the leave sequence must follow that frame's last byte,
        # never split one of its characters. Then a slow reader, with stops
        # all the while.
        run = self.start(160, 60)
        run.drain(0.3)
        for _ in range(6):
            time.sleep(0.5)
            os.kill(run.process.pid, signal.SIGTSTP)
            run.drain(0.1)
            os.kill(run.process.pid, signal.SIGCONT)
            run.drain(0.1)
        for _ in range(6):
            run.drain(0.06, chunk=700, pause=0.002)
            os.kill(run.process.pid, signal.SIGTSTP)
            run.drain(0.03)
            os.kill(run.process.pid, signal.SIGCONT)
        run.drain(0.3)
        run.note_peak_memory()
        asked = time.monotonic()
        run.type(ESC)
        status = run.wait_end(asked)
        self.assert_ended("12 stops, 6 while the terminal is full", run, status)
        data = bytes(run.data)
        leaves = [m.start() for m in re.finditer(re.escape(LEAVE), data)]
        self.assertGreaterEqual(len(leaves), 12, "a stop did not hand the terminal back")
        for at in leaves:
            self.assertTrue(data[:at].endswith((END, ENTERED)),
                            f"the leave sequence at byte {at} cut into a frame: {data[max(0, at - 40):at + 8]!r}")
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as error:
            self.fail(f"a character of the picture split at byte {error.start}: "
                      f"{data[max(0, error.start - 40):error.start + 40]!r}")

    def test_hang_up_without_a_controlling_terminal_ends_the_program(self):
        # Under setsid no SIGHUP comes: the read of the keys finds the end.
        run = self.start(160, 60, controlling=False)
        run.drain(0.5)
        run.note_peak_memory()
        asked = time.monotonic()
        os.close(run.master)
        status = run.wait_end(asked, keep_reading=False)
        # The terminal is gone: neither its modes nor its screen can be read.
        self.record("hang-up, no controlling terminal", run, status, screen="gone", stty_readable=False)
        self.assertEqual(status, 0)
        self.assertLess(run.end_seconds, 1.0)

    def test_a_huge_paste_does_not_freeze_the_picture(self):
        run = self.start(160, 60)
        run.drain(0.5)
        paste = b"x" * (1 << 20)
        sent = 0
        refreshes = 0
        deadline = time.monotonic() + 2.0
        os.set_blocking(run.master, False)
        while time.monotonic() < deadline:
            try:
                sent += os.write(run.master, paste[sent:sent + 65536]) if sent < len(paste) else 0
            except BlockingIOError:
                pass
            refreshes += run.drain(0.01).count(BEGIN)
        os.set_blocking(run.master, True)
        run.note_peak_memory()
        self.assertGreater(refreshes, 30, f"{refreshes} refreshes in 2 s of pasting {sent} bytes")
        asked = time.monotonic()
        os.kill(run.process.pid, signal.SIGTERM)
        status = run.wait_end(asked)
        self.assert_ended(f"1 MB paste: {sent >> 10} KiB, {refreshes} refreshes in 2 s", run, status,
                          expected_status=128 + signal.SIGTERM)

    def test_colour_conventions(self):
        colour = re.compile(rb"\x1b\[([0-9;]*)m")
        cases = [
            # name, environment, SGR codes that must appear, codes that must not
            ("xterm-256color", {}, {b"94"}, {b"1;34"}),
            ("TERM=xterm, 8 colours", {"TERM": "xterm"}, {b"1;34"}, {b"94"}),
            ("NO_COLOR=1", {"NO_COLOR": "1"}, set(), None),
            ("NO_COLOR empty", {"NO_COLOR": ""}, {b"94"}, set()),
        ]
        for name, env, present, absent in cases:
            with self.subTest(scenario=name):
                run = self.start(160, 60, env=env)
                run.drain(1.0)
                run.note_peak_memory()
                asked = time.monotonic()
                run.type(ESC)
                status = run.wait_end(asked)
                self.assert_ended(name, run, status)
                leave = run.data.rfind(b"\x1b[0m\x1b[?2026l")
                codes = set(colour.findall(bytes(run.data[:leave])))
                self.assertTrue(present <= codes, f"{name}: want {present}, saw {codes}")
                if absent is None:
                    self.assertEqual(codes, set(), f"{name}: colour sequences sent")
                else:
                    self.assertFalse(absent & codes, f"{name}: {absent & codes} sent")

    def test_terminals_that_cannot_show_the_picture(self):
        # No picture: run-time error 5 on the screen, the reason on standard
        # error; any key then ends the program, with status 1: a failure.
        for name, term, reason in [("TERM=dumb", "dumb", "TERM=dumb cannot move its cursor"),
                                   ("TERM unset", None, "TERM is not set"),
                                   ("TERM unknown", "no-such-terminal", "not in the terminfo database"),
                                   ("TERM of 5,000 characters", "x" * 5000,
                                    "not in the terminfo database")]:
            with self.subTest(scenario=name):
                run = self.start(160, 60, env={"TERM": term})
                run.drain(0.5)
                self.assertTrue(b"Illegal function call" in run.data, f"{name}: no run-time error 5 shown")
                run.note_peak_memory()
                asked = time.monotonic()
                run.type(b" ")
                status = run.wait_end(asked, timeout=3)
                self.assert_ended(name, run, status, expected_status=1, max_end=2.0)
                self.assertFalse(b"\x1b[?1049h" in run.data, f"{name}: entered the alternate screen")
                self.assertIn(reason, run.stderr_text(), name)


if __name__ == "__main__":
    unittest.main()
