#!/usr/bin/env python3
"""The real program drawing its picture inside a terminal, seen through tmux.

Each test starts `rays` with no graphical display in a pane of a private tmux
server, through pane_wrapper.py (which records the terminal modes before and
after and the exit status), then reads the pane back with capture-pane and
holds it against the screen braille-expect computes from the snapshot pages.

Needs the environment variables RAYS_BIN, RAYS_SNAPSHOT_BIN and
RAYS_BRAILLE_EXPECT_BIN (CTest sets them), and tmux (TMUX_BIN, or on PATH).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WRAPPER = os.path.join(HERE, "pane_wrapper.py")
COMMAND_TIMEOUT = 5
ANIMATION_PAGES = range(1, 7)
START_FRAME_DELAY_MS = 23
TOO_SMALL_MESSAGE = "Terminal too small: need 24x9"


def environment_without_display():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE")}
    env.setdefault("LANG", "C.UTF-8")
    return env


def wait_until(predicate, timeout, interval=0.02):
    """The predicate's first true value, or None once the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def sgr_foreground(colour):
    # Colour numbers are CGA's (bit 0 blue, bit 2 red), ANSI's run red,
    # green, blue: the low bits swap, so light blue 9 is 94.
    ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2)
    return (90 if colour & 8 else 30) + ansi


class Screen:
    """A pane read with `capture-pane -p -e -N`: every cell's glyph and its
    foreground and background SGR codes (None for the terminal's default)."""

    def __init__(self, raw):
        self.cells = []
        self.bold = []  # per cell, beside cells
        fg = bg = None
        bold = False
        for line in raw.split("\n")[:-1]:
            row = []
            bold_row = []
            i = 0
            while i < len(line):
                if line.startswith("\x1b[", i):
                    end = line.index("m", i)
                    params = line[i + 2:end]
                    fg, bg = self._apply_sgr(params, fg, bg)
                    for code in (int(p) if p else 0 for p in params.split(";")):
                        bold = True if code == 1 else False if code in (0, 22) else bold
                    i = end + 1
                else:
                    row.append((line[i], fg, bg))
                    bold_row.append(bold)
                    i += 1
            self.cells.append(row)
            self.bold.append(bold_row)
        # What `capture-pane -p` prints and braille-expect writes.
        self.text = "".join("".join(c[0] for c in row).rstrip(" ") + "\n" for row in self.cells)

    @staticmethod
    def _apply_sgr(params, fg, bg):
        codes = [int(p) if p else 0 for p in params.split(";")]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                fg = bg = None
            elif 30 <= code <= 37 or 90 <= code <= 97:
                fg = code
            elif code == 39:
                fg = None
            elif 40 <= code <= 47 or 100 <= code <= 107:
                bg = code
            elif code == 49:
                bg = None
            elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                # An indexed colour: kept as such so it never passes for SGR 40.
                if code == 38:
                    fg = ("indexed", codes[i + 2])
                else:
                    bg = ("indexed", codes[i + 2])
                i += 2
            i += 1
        return fg, bg


def describe_difference(expected, actual):
    exp_lines = expected.split("\n")
    act_lines = actual.split("\n")
    differing = [i for i in range(max(len(exp_lines), len(act_lines)))
                 if (exp_lines[i] if i < len(exp_lines) else None) != (act_lines[i] if i < len(act_lines) else None)]
    if not differing:
        return "identical"
    first = differing[0]
    return (f"{len(differing)} of {len(exp_lines)} lines differ; first at line {first + 1}:\n"
            f"  expected {exp_lines[first] if first < len(exp_lines) else '<none>'!r}\n"
            f"  actual   {act_lines[first] if first < len(act_lines) else '<none>'!r}")


class Pane:
    """One run of the program in a tmux session of its own."""

    def __init__(self, test, name, cols, rows, stdin_bytes=None, stdin_null=False, args=(), env=None):
        self.test = test
        self.name = name
        self.dir = os.path.join(test.work_dir, name)
        os.mkdir(self.dir)
        command = [sys.executable, WRAPPER, self.dir]
        if stdin_bytes is not None:
            stdin_file = os.path.join(self.dir, "stdin")
            with open(stdin_file, "wb") as f:
                f.write(stdin_bytes)
            command += ["--stdin-file", stdin_file]
        if stdin_null:
            command.append("--stdin-null")
        if env:
            # env execs the program in its place: the wrapper's child is still it.
            command += ["/usr/bin/env", *(f"{k}={v}" for k, v in env.items())]
        command += [test.rays_bin, *args]
        test.tmux("new-session", "-d", "-s", name, "-x", str(cols), "-y", str(rows), "--", *command)
        pid_text = wait_until(lambda: self.read("pid"), COMMAND_TIMEOUT)
        test.assertIsNotNone(pid_text, f"the wrapper never started the program: {self.read('status')}")
        self.pid = int(pid_text)

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def format(self, fmt):
        return self.test.tmux("display-message", "-p", "-t", self.name, fmt).strip()

    def screen(self):
        return Screen(self.test.tmux("capture-pane", "-p", "-e", "-N", "-t", self.name))

    def text(self):
        return self.test.tmux("capture-pane", "-p", "-t", self.name)

    def keys(self, *keys):
        self.test.tmux("send-keys", "-t", self.name, *keys)

    def resize(self, cols, rows):
        self.test.tmux("resize-window", "-t", self.name, "-x", str(cols), "-y", str(rows))

    def tty_modes(self):
        tty = self.format("#{pane_tty}")
        return subprocess.run(["stty", "-g", "-F", tty], capture_output=True, text=True,
                              timeout=COMMAND_TIMEOUT, check=True).stdout.strip()

    def process_state(self):
        """The program's state letter from /proc (R, S, T, ...), or None once gone."""
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return None

    def close(self):
        # The program only: never anything this test did not start.
        if self.read("status") is None and self.process_state() not in (None, "Z"):
            try:
                os.kill(self.pid, signal.SIGCONT)
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.test.tmux("kill-session", "-t", self.name, check=False)


class TerminalTestCase(unittest.TestCase):
    """A private tmux server for the tests of one class, and the tools to
    start the program in its panes and read them back."""

    @classmethod
    def setUpClass(cls):
        missing = [v for v in ("RAYS_BIN", "RAYS_SNAPSHOT_BIN", "RAYS_BRAILLE_EXPECT_BIN") if not os.environ.get(v)]
        if missing:
            raise unittest.SkipTest("set " + ", ".join(missing))
        cls.rays_bin = os.environ["RAYS_BIN"]
        cls.expect_bin = os.environ["RAYS_BRAILLE_EXPECT_BIN"]
        cls.tmux_bin = os.environ.get("TMUX_BIN") or shutil.which("tmux")
        if not cls.tmux_bin:
            raise unittest.SkipTest("tmux is not installed")
        cls.work_dir = tempfile.mkdtemp(prefix="rays-tty-")
        cls.pages_dir = os.path.join(cls.work_dir, "pages")
        os.mkdir(cls.pages_dir)
        subprocess.run([os.environ["RAYS_SNAPSHOT_BIN"], cls.pages_dir], check=True, capture_output=True,
                       timeout=30)
        # A socket of our own inside the work directory, gone with it.
        cls.socket = os.path.join(cls.work_dir, "tmux.sock")
        cls.expected_cache = {}
        cls.sessions = 0
        # One server for the whole module. Left to itself it exits with its
        # last session, and the next test's new session could reach it while
        # it is going away.
        cls.tmux_command("start-server", ";", "set-option", "-g", "exit-empty", "off")

    @classmethod
    def tearDownClass(cls):
        cls.tmux_command("kill-server")
        shutil.rmtree(cls.work_dir, ignore_errors=True)

    @classmethod
    def tmux_command(cls, *args):
        return subprocess.run([cls.tmux_bin, "-S", cls.socket, "-f", "/dev/null", "-u", *args],
                              capture_output=True, timeout=COMMAND_TIMEOUT, env=environment_without_display())

    def setUp(self):
        self.panes = []

    def tearDown(self):
        for pane in self.panes:
            pane.close()

    # --- tools -------------------------------------------------------------

    def tmux(self, *args, check=True):
        result = self.tmux_command(*args)
        if check and result.returncode != 0:
            self.fail(f"tmux {' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("utf-8", errors="replace")

    def start(self, cols=200, rows=70, stdin_bytes=None, stdin_null=False, args=(), env=None):
        type(self).sessions += 1
        pane = Pane(self, f"s{self.sessions}", cols, rows, stdin_bytes, stdin_null, args, env)
        self.panes.append(pane)
        return pane

    def expected(self, page, cols, rows):
        """(text, colour rows) braille-expect gives for a page at a size."""
        key = (page, cols, rows)
        if key not in self.expected_cache:
            png = os.path.join(self.pages_dir, f"page{page}.png")

            def run(*flags):
                return subprocess.run([self.expect_bin, *flags, png, str(cols), str(rows)], check=True,
                                      capture_output=True, timeout=COMMAND_TIMEOUT).stdout.decode("utf-8")

            self.expected_cache[key] = (run(), run("--colours").split("\n")[:-1])
        return self.expected_cache[key]

    def matching_page(self, screen, cols, rows):
        for page in ANIMATION_PAGES:
            if screen.text == self.expected(page, cols, rows)[0]:
                return page
        return None

    def wait_for_picture(self, pane, cols, rows, timeout=5):
        """The first capture that shows one of the animation pages exactly,
        as (page, screen). The animation moves on while tmux reads a frame,
        so a capture may catch half of one; it is taken again."""
        last = [None]

        def attempt():
            last[0] = pane.screen()
            page = self.matching_page(last[0], cols, rows)
            return (page, last[0]) if page else None

        found = wait_until(attempt, timeout)
        if not found:
            best = min(ANIMATION_PAGES, key=lambda p: sum(
                a != b for a, b in zip(self.expected(p, cols, rows)[0].split("\n"), last[0].text.split("\n"))))
            self.fail(f"no capture at {cols}x{rows} showed a page of the animation; nearest, page {best}: "
                      + describe_difference(self.expected(best, cols, rows)[0], last[0].text))
        return found

    def wait_for_text(self, pane, expected, what="unexpected screen", timeout=3):
        last = [None]

        def attempt():
            last[0] = pane.screen()
            return last[0] if last[0].text == expected else None

        screen = wait_until(attempt, timeout)
        if screen is None:
            self.fail(f"{what}: " + describe_difference(expected, last[0].text))
        return screen

    def assert_colours(self, screen, page, cols, rows):
        colours = self.expected(page, cols, rows)[1]
        self.assertEqual(len(screen.cells), rows)
        wrong = []
        for y, row in enumerate(screen.cells):
            # A full redraw clears the screen to black and writes only the
            # lit cells; capture-pane leaves out the cleared cells after a
            # row's last written one (those before it show the clear's black).
            self.assertLessEqual(len(row), cols, f"row {y + 1} has {len(row)} cells")
            for x in range(len(row), cols):
                if colours[y][x] != "0":
                    wrong.append(f"({x + 1},{y + 1}) missing, want colour {colours[y][x]}")
            for x, (glyph, fg, bg) in enumerate(row):
                want_fg = sgr_foreground(int(colours[y][x], 16)) if glyph != " " else fg
                if bg != 40 or fg != want_fg:
                    wrong.append(f"({x + 1},{y + 1}) {glyph!r} fg {fg} bg {bg}, want fg {want_fg} bg 40")
        self.assertFalse(wrong, f"{len(wrong)} cells in the wrong colours, e.g. " + "; ".join(wrong[:5]))

    def assert_ended_cleanly(self, pane, rows, status="0"):
        ended = wait_until(lambda: pane.read("status"), COMMAND_TIMEOUT)
        self.assertEqual(ended, status, f"the program did not end with status {status}")
        self.assertEqual(pane.read("stty_after"), pane.read("stty_before"), "terminal modes not restored")
        self.assertEqual(pane.format("#{alternate_on} #{cursor_flag}"), "0 1",
                         "not back on the main screen with the cursor shown")
        screen = self.wait_for_text(pane, f"wrapper: ended with status {status}\n" + "\n" * (rows - 1),
                                    "the main screen was not left blank")
        attributes = {(fg, bg) for row in screen.cells for _, fg, bg in row}
        self.assertEqual(attributes, {(None, None)}, "colours left set on the main screen")

    def changes(self, pane, seconds):
        """The times at which the pane's text changed while watched."""
        times = []
        last = pane.text()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            text = pane.text()
            if text != last:
                times.append(time.monotonic())
                last = text
            time.sleep(0.005)
        return times

    @staticmethod
    def press_spaced(pane, key, delays_ms):
        # One key per frame: two typed during one countdown would both reach
        # the frame's two polls, and the second poll only looks for Enter.
        for delay in delays_ms:
            pane.keys(key)
            time.sleep(delay / 1000 + 0.08)


class TerminalPictureTest(TerminalTestCase):
    def test_picture_fits_each_terminal_size(self):
        pane = self.start(200, 70)
        page, screen = self.wait_for_picture(pane, 200, 70)
        self.assert_colours(screen, page, 200, 70)
        self.assertEqual(pane.format("#{alternate_on} #{cursor_flag}"), "1 0",
                         "the picture belongs on the alternate screen with the cursor hidden")

        for cols, rows in [(80, 24), (24, 9)]:
            with self.subTest(size=f"{cols}x{rows}"):
                pane.resize(cols, rows)
                page, screen = self.wait_for_picture(pane, cols, rows)
                self.assert_colours(screen, page, cols, rows)

        # Too small for any picture: the message that fits, or plain black.
        for cols, rows, message in [(40, 8, TOO_SMALL_MESSAGE), (23, 9, "need 24x9"), (8, 3, None)]:
            with self.subTest(size=f"{cols}x{rows}"):
                pane.resize(cols, rows)
                screen = self.wait_for_text(pane, self.expected(1, cols, rows)[0])
                if message:
                    self.assertIn(message, screen.text)
                else:
                    self.assertEqual(screen.text.strip(), "")
                self.assert_colours(screen, 1, cols, rows)

        pane.resize(200, 70)
        self.wait_for_picture(pane, 200, 70)
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, 70)

    def test_left_slows_and_right_speeds_the_animation(self):
        pane = self.start(120, 45)
        self.wait_for_picture(pane, 120, 45)
        fast = self.changes(pane, 1.0)
        self.assertGreaterEqual(len(fast), 5, "the animation should change many times a second at the start")

        delays = [START_FRAME_DELAY_MS << k for k in range(6)]  # 23 ... 736, before each Left
        self.press_spaced(pane, "Left", delays)
        time.sleep(delays[-1] / 1000)  # the last Left is met by the next frame's first poll
        seen = self.changes(pane, 4.6)
        # A frame can reach tmux in two reads; changes this close are one frame.
        frames = [t for i, t in enumerate(seen) if i == 0 or t - seen[i - 1] > 0.3]
        gaps = [round(b - a, 2) for a, b in zip(frames, frames[1:])]
        self.assertGreaterEqual(len(gaps), 2, f"after Left x6 the picture changed at {len(frames)} moments")
        self.assertTrue(all(1.2 <= g <= 1.9 for g in gaps),
                        f"after Left x6 a frame should last 23 * 64 ms = 1.47 s; gaps {gaps}")

        self.press_spaced(pane, "Right", [START_FRAME_DELAY_MS << k for k in range(6, 0, -1)])
        time.sleep(0.1)
        fast = self.changes(pane, 1.0)
        self.assertGreaterEqual(len(fast), 5, "after Right x6 the animation should be fast again")
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, 45)

    def test_ctrl_c_is_a_key_and_esc_ends_cleanly(self):
        pane = self.start(100, 40)
        self.wait_for_picture(pane, 100, 40)
        self.assertNotEqual(pane.tty_modes(), pane.read("stty_before"),
                            "the program should have put the terminal in raw mode")
        pane.keys("C-c")
        time.sleep(0.5)
        self.assertIsNone(pane.read("status"), "Ctrl+C ended the program")
        self.wait_for_picture(pane, 100, 40)
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, 40)

    def test_end_signals_leave_the_terminal_as_found(self):
        # Every signal whose default action would end the process (some with
        # a core dump) ends it the orderly way, with the shell's status for it.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                    signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGTRAP,
                    signal.SIGSYS, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM,
                    signal.SIGPROF):
            with self.subTest(signal=sig.name):
                pane = self.start(100, 40)
                self.wait_for_picture(pane, 100, 40)
                os.kill(pane.pid, sig)
                self.assert_ended_cleanly(pane, 40, status=str(128 + sig))

    def test_stop_from_outside_hands_back_the_terminal_until_continued(self):
        pane = self.start(100, 40)
        self.wait_for_picture(pane, 100, 40)
        os.kill(pane.pid, signal.SIGTSTP)
        self.assertTrue(wait_until(lambda: pane.process_state() == "T", 3), "the program did not stop")
        self.assertEqual(pane.tty_modes(), pane.read("stty_before"), "modes not restored while stopped")
        self.assertEqual(pane.format("#{alternate_on} #{cursor_flag}"), "0 1",
                         "while stopped the main screen and cursor belong to the shell")

        os.kill(pane.pid, signal.SIGCONT)
        self.wait_for_picture(pane, 100, 40)
        self.assertEqual(pane.format("#{alternate_on} #{cursor_flag}"), "1 0")
        self.assertNotEqual(pane.tty_modes(), pane.read("stty_before"), "raw mode not taken again")
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, 40)

    def test_fewer_colours_show_the_same_picture(self):
        # Eight colours: bright ones bold on their dark counterpart. No colour
        # at all: the terminal's own, not even the black background.
        for name, env in [("TERM=xterm", {"TERM": "xterm"}), ("NO_COLOR=1", {"NO_COLOR": "1"})]:
            with self.subTest(scenario=name):
                pane = self.start(100, 40, env=env)
                page, screen = self.wait_for_picture(pane, 100, 40)
                colours = self.expected(page, 100, 40)[1]
                wrong = []
                for y, row in enumerate(screen.cells):
                    for x, (glyph, fg, bg) in enumerate(row):
                        if glyph == " ":
                            continue
                        colour = int(colours[y][x], 16)
                        if "NO_COLOR" in env:
                            want = (None, None, False)
                        else:
                            want = (sgr_foreground(colour & 7), 40, colour >= 8)
                        if (fg, bg, screen.bold[y][x]) != want:
                            wrong.append(f"({x + 1},{y + 1}) fg {fg} bg {bg} bold {screen.bold[y][x]}, want {want}")
                self.assertFalse(wrong, f"{name}: {len(wrong)} cells wrong, e.g. " + "; ".join(wrong[:5]))
                pane.keys("Escape")
                self.assert_ended_cleanly(pane, 40)

    def test_redirected_input_ends_the_program(self):
        # Enter, then the end of input; and the end of input alone.
        for stdin_bytes in (b"\r", b""):
            with self.subTest(stdin=stdin_bytes):
                pane = self.start(100, 40, stdin_bytes=stdin_bytes)
                self.assert_ended_cleanly(pane, 40)


if __name__ == "__main__":
    unittest.main()
