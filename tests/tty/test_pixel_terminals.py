#!/usr/bin/env python3
"""The picture in terminals that show pixels, end to end: the real program
in a real xterm -ti vt340, kitty or foot, its screen read back and held
against the pages pixel for pixel, and every way out (Esc, Enter, SIGTERM,
a hang-up, a crash, a stop and a return) leaving no picture behind and the
keyboard as it was (Esc is a lone ESC again, not kitty's ESC [ 27 u).

    test_pixel_terminals.py [-v] xterm|kitty|foot|sixel2png|multiplexers

sixel2png needs no display: the program on a pseudo-terminal that answers
as a sixel terminal does, its output decoded by libsixel's sixel2png.
multiplexers: inside tmux, and inside screen, the picture is braille.

Needs RAYS_BIN and RAYS_SNAPSHOT_BIN (CTest sets them).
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
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pixel_terminals as pt  # noqa: E402

harness = pt.harness
TERMINAL = None  # the class under test, from the command line
ESC = b"\x1b"


class PixelTerminalTest(unittest.TestCase):
    """One terminal, one rays after another in it."""

    @classmethod
    def setUpClass(cls):
        cls.terminal = TERMINAL()

    @classmethod
    def tearDownClass(cls):
        cls.terminal.close()

    def expect_picture(self, when):
        number, shot, place = self.terminal.shown_page()
        area = self.terminal.text_area()
        cols, rows, _, ypixel = self.terminal.winsize()
        colours = pt.margins(shot, place, area, ypixel // rows)
        self.assertEqual(colours, {bytes(3)}, f"{when}: the picture is not on black")
        self.assertGreater(pt.lit_pixels(shot, area), 1000, "the light blue is seen where it is")
        return number, place

    def expect_clean_end(self, status, when):
        self.assertEqual(self.terminal.status(), status, when)
        time.sleep(0.3)
        shot = self.terminal.capture()
        self.assertEqual(pt.lit_pixels(shot, self.terminal.text_area()), 0,
                         f"{when}: the picture is still on the screen")
        self.assertEqual(self.terminal.key_after("Escape"), ESC,
                         f"{when}: Esc is no lone ESC: the keyboard protocol is still on")

    def test_exact_picture_then_every_way_out(self):
        ways = [
            ("Esc", lambda pid: self.terminal.press("Escape"), "exit 0"),
            ("Enter", lambda pid: self.terminal.press("Return"), "exit 0"),
            ("SIGTERM", lambda pid: os.kill(pid, signal.SIGTERM), "exit 143"),
            ("a hang-up", lambda pid: os.kill(pid, signal.SIGHUP), "exit 129"),
            ("a crash", lambda pid: os.kill(pid, signal.SIGSEGV), "signal 11"),
        ]
        for name, end, status in ways:
            with self.subTest(name):
                pid = self.terminal.start_rays()
                try:
                    number, place = self.expect_picture(f"before {name}")
                    self.assertGreaterEqual(place[2], 320, "a picture of at least the page's size")
                    end(pid)
                    self.expect_clean_end(status, name)
                finally:
                    self.terminal.finish_run(pid)

    def test_stop_and_return_redraws_the_picture(self):
        pid = self.terminal.start_rays()
        self.addCleanup(self.terminal.finish_run, pid)
        self.expect_picture("before the stop")
        os.kill(pid, signal.SIGTSTP)
        self.terminal.stopped()
        time.sleep(0.3)
        shot = self.terminal.capture()
        self.assertEqual(pt.lit_pixels(shot, self.terminal.text_area()), 0,
                         "stopped, the picture is still on the screen")
        self.terminal.resume()
        self.expect_picture("after the return")
        self.terminal.press("Escape")
        self.expect_clean_end("exit 0", "Esc after the return")


class Sixel2PngTest(unittest.TestCase):
    """rays on a pseudo-terminal that answers as a sixel terminal: every
    sixel it writes, decoded by sixel2png, is a page pixel for pixel."""

    COLS, ROWS, XPIXEL, YPIXEL = 100, 40, 1000, 800

    def test_sixels_decode_to_the_pages(self):
        harness.require_tools("sixel2png")
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", self.ROWS, self.COLS, self.XPIXEL, self.YPIXEL))
        env = harness.quiet_environment(TERM="xterm-256color", LANG="C.UTF-8")

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen([harness.rays_binary(), "--terminal"], stdin=slave,
                                   stdout=slave, stderr=subprocess.DEVNULL, env=env,
                                   preexec_fn=own_terminal)
        os.close(slave)
        out = bytearray()
        answered = False
        deadline = time.monotonic() + 8
        try:
            while time.monotonic() < deadline:
                if select.select([master], [], [], 0.05)[0]:
                    out += os.read(master, 1 << 20)
                if not answered and b"\x1b[c" in out:
                    answered = True
                    os.write(master, b"\x1b[?2;0;2000;2000S\x1b[?2;0;1000;800S\x1b[?62;4;22c")
            os.write(master, b"\r")
            process.wait(10)
            while select.select([master], [], [], 0.2)[0]:
                try:
                    out += os.read(master, 1 << 20)
                except OSError:
                    break
        finally:
            if process.poll() is None:
                process.kill()
            os.close(master)
        self.assertEqual(process.returncode, 0)
        sixels = re.findall(rb"\x1bP9;1q.*?\x1b\\", bytes(out), re.S)
        self.assertGreater(len(sixels), 12, "the drawing and some rounds of the animation")
        x, y, w, h = pt.placement(self.COLS, self.ROWS, self.XPIXEL, self.YPIXEL)
        cell_w, cell_h = self.XPIXEL // self.COLS, self.YPIXEL // self.ROWS
        pad_x, pad_y = x % cell_w, y % cell_h
        scaled = pt.ScaledPages(w, h)
        matched = set()
        with tempfile.TemporaryDirectory() as folder:
            # The animation's sixels: each page comes round once in six.
            for index, sixel in enumerate(sixels[-12:]):
                source = os.path.join(folder, f"{index}.six")
                png = os.path.join(folder, f"{index}.png")
                with open(source, "wb") as f:
                    f.write(sixel)
                subprocess.run(["sixel2png", "-i", source, "-o", png], check=True, timeout=30)
                picture = harness.read_picture_file(png)
                self.assertEqual((picture.width, picture.height), (pad_x + w, pad_y + h))
                number, why = pt.match_page(picture, (pad_x, pad_y, w, h), scaled, 1)
                self.assertIsNotNone(number, f"sixel {index}: {why}")
                matched.add(number)
        self.assertEqual(matched, set(range(1, 7)), "all six pages in twelve frames")


class MultiplexerTest(unittest.TestCase):
    """tmux and screen answer for the terminal outside them and say nothing
    of sixel or kitty's graphics (and pass neither on): the picture inside
    them is braille."""

    def braille_cells_in(self, command):
        harness.require_tools("tmux", "screen")
        server = f"rays-pixels-{os.getpid()}-{len(command)}"
        env = harness.quiet_environment(LANG="C.UTF-8")
        tmux = ["tmux", "-L", server, "-f", "/dev/null"]
        subprocess.run([*tmux, "new-session", "-d", "-x", "170", "-y", "64", command], env=env,
                       check=True, timeout=10)
        try:
            def braille():
                pane = subprocess.run([*tmux, "capture-pane", "-p"], env=env, capture_output=True,
                                      text=True, timeout=10).stdout
                return sum(1 for c in pane if 0x2800 <= ord(c) <= 0x28FF)
            return harness.wait_until(lambda: braille() > 500 and braille(), 15, 0.2)
        finally:
            subprocess.run([*tmux, "kill-server"], env=env, timeout=10,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_braille_inside_tmux_and_screen(self):
        rays = harness.rays_binary()
        for name, command in (("tmux", f"{rays} --terminal"),
                              ("screen", f"screen -U {rays} --terminal")):
            with self.subTest(name):
                self.assertGreater(self.braille_cells_in(command), 500,
                                   f"inside {name}: no braille picture")


def main():
    global TERMINAL
    which = [a for a in sys.argv[1:] if not a.startswith("-")]
    if not which:
        raise SystemExit(__doc__)
    name = which[0]
    sys.argv = [a for a in sys.argv if a != name]
    if name == "sixel2png":
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Sixel2PngTest)
    elif name == "multiplexers":
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(MultiplexerTest)
    else:
        TERMINAL = pt.TERMINALS[name]
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(PixelTerminalTest)
    result = unittest.TextTestRunner(verbosity=2 if "-v" in sys.argv else 1).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
