#!/usr/bin/env python3
"""The picture in terminals that show pixels, end to end: the real program
in a real xterm -ti vt340, kitty or foot, its screen read back and held
against the pages pixel for pixel, and every way out (Esc, Enter, SIGTERM,
a hang-up, a crash, a stop and a return) leaving no picture behind and the
keyboard as it was (Esc is a lone ESC again, not kitty's ESC [ 27 u).

    test_pixel_terminals.py [-v] xterm|kitty|foot|sixel2png|multiplexers|choice

sixel2png needs no display: the program on a pseudo-terminal that answers
as a sixel terminal does, its output decoded by libsixel's sixel2png.
multiplexers: inside tmux, and inside screen, the picture is braille.
choice: which way is drawn, from the answers of a pseudo-terminal, the
option and RAYS_TERMINAL_GRAPHICS; no answer at all, braille in half a
second.

Needs RAYS_BIN and RAYS_SNAPSHOT_BIN (CTest sets them).
"""

import fcntl
import hashlib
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

    def test_resize_fits_the_picture_anew(self):
        if not self.terminal.resizable:
            self.skipTest(f"{self.terminal.name}'s window keeps its size here")
        pid = self.terminal.start_rays()
        self.addCleanup(self.terminal.finish_run, pid)
        _, before = self.expect_picture("before the resize")
        self.terminal.resize(1100, 640)
        harness.wait_until(lambda: self.terminal.picture_place() != before, 10)
        _, after = self.expect_picture("after the resize")
        self.assertNotEqual(after, before, "the picture kept its size")
        self.terminal.press("Escape")
        self.expect_clean_end("exit 0", "Esc after the resize")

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
        process, master = start_on_pty((self.COLS, self.ROWS, self.XPIXEL, self.YPIXEL))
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

    def test_sixels_larger_than_the_pty_takes_at_once_drop_no_frame(self):
        # A 4K terminal: each page's sixel is about 25 KB, three times what a
        # pty takes in one write. The rest of each must go on as the terminal
        # reads, not a part a refresh: that took three refreshes a frame and
        # dropped every other frame (24 frames a second, not 43.5).
        process, master = start_on_pty((384, 110, 3840, 2200))
        out = bytearray()
        pages = []  # a digest of each whole sixel, in order
        answered = False
        rounds = None  # where the animation's rounds were first seen
        # Under a sanitizer the drawing of a 4K picture takes a good part of it.
        deadline = time.monotonic() + 60
        try:
            while time.monotonic() < deadline and (rounds is None or len(pages) < rounds + 48):
                if select.select([master], [], [], 0.05)[0]:
                    out += os.read(master, 1 << 20)
                if not answered and b"\x1b[c" in out:
                    answered = True
                    os.write(master, b"\x1b[?2;0;4000;4000S\x1b[?2;0;3840;2200S\x1b[?62;4;22c")
                last = 0
                for sixel in re.finditer(rb"\x1bP9;1q.*?\x1b\\", out, re.S):
                    pages.append(hashlib.sha1(sixel.group()).digest())
                    last = sixel.end()
                del out[:last]
                if rounds is None:
                    for start in range(max(0, len(pages) - 24), len(pages) - 11):
                        if len(set(pages[start:start + 6])) == 6 and \
                                pages[start + 6:start + 12] == pages[start:start + 6]:
                            rounds = start
                            break
        finally:
            process.kill()
            process.wait(5)
            os.close(master)
        self.assertIsNotNone(rounds, f"no two rounds of the six pages in {len(pages)} sixels")
        # Each sixel's place in the round, and the frames dropped between two.
        # A machine busy enough to keep the test from reading may cost one
        # now and then; sending the rest a refresh later dropped every other.
        place = {page: index for index, page in enumerate(pages[rounds:rounds + 6])}
        shown = [place.get(page) for page in pages[rounds:]]
        self.assertNotIn(None, shown, "a sixel of the animation that is none of its six pages")
        dropped = sum((b - a - 1) % 6 for a, b in zip(shown, shown[1:]))
        self.assertLessEqual(dropped, len(shown) // 10,
                             f"{dropped} frames dropped between {len(shown)} sixels")


def start_on_pty(size, args=(), env=None):
    """rays --terminal on a pseudo-terminal of its own, its controlling
    terminal, of `size` (columns, rows, pixels across, pixels down), with
    the way of drawing left for it to find; the process and the pty's
    master side."""
    master, slave = pty.openpty()
    cols, rows, xpixel, ypixel = size
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpixel, ypixel))
    environment = harness.quiet_environment(TERM="xterm-256color", LANG="C.UTF-8")
    environment.pop("RAYS_TERMINAL_GRAPHICS", None)
    environment.update(env or {})

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen([harness.rays_binary(), "--terminal", *args], stdin=slave,
                               stdout=slave, stderr=subprocess.DEVNULL, env=environment,
                               preexec_fn=own_terminal)
    os.close(slave)
    return process, master


def run_on_answering_pty(args=(), answer=b"", env=None, seconds=3.0, size=(100, 40, 1000, 800)):
    """rays on a pseudo-terminal that answers its questions with `answer`
    (none: it answers nothing at all); everything it wrote, and when the
    questions came and the first frame after them."""
    process, master = start_on_pty(size, args, env)
    out = bytearray()
    asked = first_frame = None
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            if select.select([master], [], [], 0.01)[0]:
                try:
                    out += os.read(master, 1 << 20)
                except OSError:
                    break  # the program has ended
            if asked is None and b"\x1b[c" in out:
                asked = time.monotonic()
                if answer:
                    os.write(master, answer)
            if asked is not None and first_frame is None and \
                    re.search(rb"\x1b\[\?2026h|\x1b_Ga=T", out[out.find(b"\x1b[c"):]):
                first_frame = time.monotonic()
        # Enter ends the animation; one that comes while the rays are still
        # being drawn (a slow build, a busy machine) only cuts the drawing
        # short, and the next ends the animation. The output is read on
        # meanwhile, so the terminal never stalls the program's end.
        ended = time.monotonic() + 10
        next_enter = time.monotonic()
        while process.poll() is None and time.monotonic() < ended:
            if time.monotonic() >= next_enter:
                os.write(master, b"\r")
                next_enter = time.monotonic() + 1.0
            if select.select([master], [], [], 0.01)[0]:
                try:
                    os.read(master, 1 << 20)
                except OSError:
                    pass
        process.wait(1)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(5)
        os.close(master)
    return bytes(out), asked, first_frame


def drawn_with(out):
    if b"\x1b_Ga=T" in out:
        return "kitty"
    if b"\x1bP9;1q" in out:
        return "sixel"
    if "\u2800".encode()[:2] in out:
        return "braille"
    return "nothing"


class ChoiceTest(unittest.TestCase):
    """Which way the picture is drawn, from the terminal's answers, the
    option and the environment."""

    SIXEL = b"\x1b[?2;0;2000;2000S\x1b[?62;4;22c"
    KITTY = b"\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[?62;22c"
    SMALL_SIXEL = b"\x1b[?2;0;300;200S\x1b[?62;4;22c"

    def test_answers_option_and_environment(self):
        cases = [
            ("kitty answers OK", (), self.KITTY, {}, "kitty"),
            ("DA1 holds 4", (), self.SIXEL, {}, "sixel"),
            ("a sixel too small for the page", (), self.SMALL_SIXEL, {}, "braille"),
            ("a plain DA1", (), b"\x1b[?62;22c", {}, "braille"),
            ("the environment chooses", (), self.SIXEL, {"RAYS_TERMINAL_GRAPHICS": "braille"},
             "braille"),
            ("the option beats the environment", ("--terminal-graphics=sixel",), self.KITTY,
             {"RAYS_TERMINAL_GRAPHICS": "braille"}, "sixel"),
            ("kitty by name in a sixel terminal", ("--terminal-graphics=kitty",), self.SIXEL, {},
             "kitty"),
            ("a wrong name in the environment is auto", (), self.KITTY,
             {"RAYS_TERMINAL_GRAPHICS": "pixels"}, "kitty"),
        ]
        for name, args, answer, env, expected in cases:
            with self.subTest(name):
                out, _, _ = run_on_answering_pty(args, answer, env, seconds=2.0)
                self.assertEqual(drawn_with(out), expected)

    def test_no_answer_is_braille_within_half_a_second(self):
        out, asked, first = run_on_answering_pty(answer=b"", seconds=2.5)
        self.assertIsNotNone(asked, "no questions asked")
        self.assertEqual(drawn_with(out), "braille")
        self.assertIsNotNone(first, "no frame after the questions")
        self.assertLess(first - asked, 0.6, "waited too long for answers that never came")

    def test_keys_typed_while_it_asks_arrive(self):
        # Enter typed before the answers, in the same read: the drawing stops
        # and the animation starts, and Esc then ends the program.
        started = time.monotonic()
        out, _, _ = run_on_answering_pty(answer=b"\r" + self.SIXEL + b"\x1b[27u", seconds=5)
        self.assertIn(b"\x1b[?1049l", out, "the program did not end")
        self.assertLess(time.monotonic() - started, 4, "Enter and Esc were lost")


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
        # screen detaches when its terminal goes, and would live on: told
        # not to, it ends with the tmux server.
        with tempfile.NamedTemporaryFile("w", suffix=".screenrc") as screenrc:
            screenrc.write("autodetach off\n")
            screenrc.flush()
            self.check_multiplexers(rays, screenrc.name)

    def check_multiplexers(self, rays, screenrc):
        for name, command in (("tmux", f"{rays} --terminal"),
                              ("screen", f"screen -U -c {screenrc} {rays} --terminal")):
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
    elif name == "choice":
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(ChoiceTest)
    else:
        TERMINAL = pt.TERMINALS[name]
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(PixelTerminalTest)
    result = unittest.TextTestRunner(verbosity=2 if "-v" in sys.argv else 1).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
