"""The real rays.exe under Wine, in a window on the X displays it is given,
the way a person runs it: keys typed by xdotool, the window captured from the
X server and held pixel for pixel to the pages the core drew (tests/golden).

scripts/test-windows.sh runs it, with these set:
  RAYS_WINDOWS_SCREENS  the screens, one a line: a display, a space and a
               Wine prefix. Each display is a private Xvfb of 1280x1024 with
               openbox; each prefix is one of its own, whose server and
               desktop were started on that display and are running. Without
               it, the one screen of DISPLAY and WINEPREFIX.
  RAYS_EXE     the cross-built rays.exe
  RAYS_ICON    the .ico its resources hold
  RAYS_WINDOWS_PRESSES  single Enter and Esc presses at random moments (20)

The tests, and the runs of the presses, go side by side, each on a screen
of its own for as long as it takes: a screen has one keyboard focus and one
pointer, and a Wine server one foreground window, which the keys go to.

Wine reports a Windows exit code to Linux as its low byte: 0xC000013A, the
status of an end by Ctrl+C, arrives as 58.
"""

import contextlib
import functools
import os
import queue
import random
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402
import key_presses  # noqa: E402

EXE = os.environ.get("RAYS_EXE", "")
PRESSES = int(os.environ.get("RAYS_WINDOWS_PRESSES", str(key_presses.PRESSES)))
SCREEN = (1280, 1024)
START_WINDOW = (960, 720)
CONTROL_C_STATUS = 0xC000013A & 0xFF


@functools.cache
def golden_pages():
    return [harness.read_picture_file(os.path.join(REPO, "tests", "golden", f"page{n}.png"))
            for n in range(harness.PAGE_COUNT)]


class Screen:
    """A display the script started, with the desktop of a Wine prefix on it."""

    def __init__(self, display, prefix):
        self.name = display
        self.env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix)
        self.x = harness.XConnection(self.name)

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise harness.HarnessError(f"xdotool {' '.join(args)} failed: "
                                       f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def press(self, *keys, delay_ms=12):
        self.xdotool("key", "--delay", str(delay_ms), *keys)


class Screens:
    """The screens, each lent to one test or run at a time."""

    def __init__(self):
        lines = os.environ.get("RAYS_WINDOWS_SCREENS") or \
            f"{os.environ['DISPLAY']} {os.environ['WINEPREFIX']}"
        self.free = queue.Queue()
        self.count = 0
        for line in lines.splitlines():
            if line.strip():
                self.free.put(Screen(*line.strip().split(" ", 1)))
                self.count += 1

    @contextlib.contextmanager
    def lent(self):
        screen = self.free.get()
        try:
            yield screen
        finally:
            self.free.put(screen)


@functools.cache
def screens():
    return Screens()


class OnAScreen(unittest.TestCase):
    """A test with a screen to itself, and the golden pages."""

    def setUp(self):
        self.screen = self.enterContext(screens().lent())
        self.pages = golden_pages()


class WineRun:
    """rays.exe under Wine; standard input NUL unless given, so keys come from
    the window."""

    def __init__(self, screen, args=(), stdin=subprocess.DEVNULL):
        self.screen = screen
        self.process = subprocess.Popen(["wine", EXE, *args], stdin=stdin,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=screen.env, start_new_session=True)
        self.output = harness._Drain(self.process.stdout.fileno())
        self.errors = harness._Drain(self.process.stderr.fileno())
        self.window = None

    def find_window(self, timeout=10):
        # Wine sets _NET_WM_PID to the Linux process of the Windows one.
        try:
            out = self.screen.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                      str(self.process.pid), "--name", "^rays( |$)",
                                      timeout=timeout)
        except subprocess.TimeoutExpired:
            raise harness.HarnessError(f"no window within {timeout} s; {self.describe()}") from None
        self.window = int(out.split()[0])
        self.screen.xdotool("windowfocus", "--sync", str(self.window))
        return self.window

    def title(self):
        return self.screen.xdotool("getwindowname", str(self.window)).strip()

    def wait_for_title(self, title, timeout=5):
        return harness.wait_until(lambda: self.title() == title, timeout)

    def press(self, *keys):
        self.screen.press(*keys)

    def capture(self):
        return self.screen.x.capture(self.window)

    def size(self):
        return self.screen.x.geometry(self.window)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stdout(self):
        self.output.join(5)
        return self.output.snapshot()

    def stderr(self):
        self.errors.join(5)
        return self.errors.snapshot()

    def describe(self):
        state = "running" if self.process.poll() is None else f"exited {self.process.returncode}"
        return (f"rays.exe {state}; stdout {self.output.snapshot()!r}; "
                f"stderr {self.errors.snapshot()!r}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.output.join(5)
        self.errors.join(5)
        self.process.stdout.close()
        self.process.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def animation_page(test, run, pages):
    """The animation page the window shows, held to be one of pages 1 to 6
    exactly, every one of its 64,000 pixels."""
    shot = run.capture()
    number, wrong = harness.closest_page(harness.sample_page(shot), pages)
    test.assertEqual(wrong, 0, f"{wrong} of 64000 pixels differ from page {number} "
                               f"at {shot.width}x{shot.height}")
    return shot, number


class Window(OnAScreen):
    def start(self, args=()):
        run = WineRun(self.screen, args)
        self.addCleanup(run.stop)
        run.find_window()
        self.assertTrue(run.wait_for_title("rays — 23 ms per frame", timeout=10), run.describe())
        return run

    def test_the_window_shows_the_pages_in_a_4_by_3_picture(self):
        run = self.start()
        self.assertEqual(run.size(), START_WINDOW)
        shot, _ = animation_page(self, run, self.pages)
        x, y, w, h = harness.picture_rect(shot.width, shot.height)
        self.assertEqual((w * 3, h * 4), (h * 4, h * 4), "a 4:3 picture")
        self.assertAlmostEqual((h / harness.PAGE_HEIGHT) / (w / harness.PAGE_WIDTH), 1.2)
        # Resized, the picture refits at once: black around it, crisp inside.
        self.screen.xdotool("windowsize", str(run.window), "700", "400")
        self.assertTrue(harness.wait_until(lambda: run.size() == (700, 400), 5))
        time.sleep(0.2)
        shot, _ = animation_page(self, run, self.pages)
        self.assertEqual(harness.outside_lit(shot, harness.picture_rect(700, 400)), [])
        run.press("Escape")
        self.assertEqual(run.wait(5), 0, run.describe())

    def test_every_picture_seen_over_a_while_is_a_whole_page(self):
        # A present copies only the rows whose page rows changed since the
        # page on view: a row left behind would make a picture that is no
        # page, some frames on. Before a resize and after it, which copies the
        # whole picture once and then only changes again.
        run = self.start()
        for size in (START_WINDOW, (800, 500)):
            if size != START_WINDOW:
                self.screen.xdotool("windowsize", str(run.window), *map(str, size))
                self.assertTrue(harness.wait_until(lambda: run.size() == size, 5))
            pages = set()
            for _ in range(6):
                time.sleep(random.uniform(0.1, 0.4))
                pages.add(animation_page(self, run, self.pages)[1])
            self.assertGreater(len(pages), 1, f"the animation stood still at {size}")
        run.press("Escape")
        self.assertEqual(run.wait(5), 0, run.describe())

    def test_keys_speed_full_screen_screenshot_and_the_end(self):
        run = self.start()
        run.press("Left")
        self.assertTrue(run.wait_for_title("rays — 46 ms per frame"), run.title())
        run.press("Right")
        self.assertTrue(run.wait_for_title("rays — 23 ms per frame"), run.title())
        run.press("Right")
        self.assertTrue(run.wait_for_title("rays — 11.5 ms per frame"), run.title())

        # F11: the whole screen, the picture 1280x960 between black bars, the
        # pointer hidden over it; F11 again: the window as it was.
        self.screen.xdotool("mousemove", "640", "512")
        run.press("F11")
        self.assertTrue(harness.wait_until(lambda: run.size() == SCREEN, 5), run.size())
        time.sleep(0.3)
        shot, _ = animation_page(self, run, self.pages)
        rect = harness.picture_rect(*SCREEN)
        self.assertEqual(rect, (0, 32, 1280, 960))
        self.assertEqual(harness.outside_lit(shot, rect), [])
        self.assertFalse(harness.pointer_shown(self.screen), "the pointer shows in full screen")
        run.press("F11")
        self.assertTrue(harness.wait_until(lambda: run.size() == START_WINDOW, 5), run.size())
        self.screen.xdotool("mousemove", "--window", str(run.window), "100", "100")
        self.assertTrue(harness.wait_until(lambda: harness.pointer_shown(self.screen), 3),
                        "the pointer stays hidden in the window")
        # Alt+Enter does the same, and never reaches the demo as Enter.
        run.press("alt+Return")
        self.assertTrue(harness.wait_until(lambda: run.size() == SCREEN, 5), run.size())
        run.press("alt+Return")
        self.assertTrue(harness.wait_until(lambda: run.size() == START_WINDOW, 5), run.size())
        self.assertIsNone(run.wait(0.3), "Alt+Enter ended the demo")

        # F12: the page on view, in the Pictures folder, its pixels those of a page.
        folder = pictures_folder(self.screen.env)
        before = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        run.press("F12")
        saved = harness.wait_until(lambda: sorted(set(os.listdir(folder)) - before)
                                   if os.path.isdir(folder) else [], 5)
        self.assertEqual(len(saved), 1, f"pictures saved in {folder}: {saved}")
        self.assertRegex(saved[0], r"^rays-\d{8}-\d{6}\.png$")
        picture = harness.read_picture_file(os.path.join(folder, saved[0]))
        self.assertIn(picture, self.pages[1:7], "the saved picture is no animation page")
        os.unlink(os.path.join(folder, saved[0]))

        run.press("Escape")
        self.assertEqual(run.wait(5), 0, run.describe())
        self.assertEqual(run.stdout(), b"1\n")

    def test_enter_while_drawing_starts_the_animation_and_enter_ends_it(self):
        run = WineRun(self.screen, ["--draw-delay=20"])
        self.addCleanup(run.stop)
        run.find_window()
        self.assertEqual(run.title(), "rays", "the drawing has no frame delay to show")
        run.press("Return")
        self.assertTrue(run.wait_for_title("rays — 23 ms per frame", timeout=2), run.title())
        run.press("Return")
        self.assertEqual(run.wait(5), 0, run.describe())

    def test_as_a_screensaver_a_move_of_the_pointer_ends_it(self):
        run = WineRun(self.screen, ["--screensaver"])
        self.addCleanup(run.stop)
        run.find_window()
        self.assertTrue(run.wait_for_title("rays — 23 ms per frame", timeout=10), run.describe())
        self.assertIsNone(run.wait(0.5), "it ended by itself")
        # Two moves over the window, the second relative to the first: where the
        # window opened under the pointer, Windows has told it where the pointer
        # was, and the first move ends it already, the window with it.
        self.screen.xdotool("mousemove", "--window", str(run.window), "200", "200",
                            "mousemove_relative", "60", "30")
        self.assertEqual(run.wait(5), 0, run.describe())

    def test_closing_the_window_ends_the_demo(self):
        run = self.start()
        self.screen.x.send_delete_window(run.window)
        self.assertEqual(run.wait(5), 0, run.describe())

    def test_ctrl_c_in_the_console_ends_it_with_status_control_c_exit(self):
        # Wine hands a SIGINT to a console program as Ctrl+C.
        run = self.start()
        run.process.send_signal(signal.SIGINT)
        self.assertEqual(run.wait(5), CONTROL_C_STATUS, run.describe())
        self.assertEqual(run.stdout(), b"1\n", "the console blanked only when it is one")

    def test_the_window_carries_the_programs_icon(self):
        run = self.start()
        icons = window_icons(self.screen, run.window)
        expected = ico_images(os.environ["RAYS_ICON"])
        shared = sorted(set(icons) & set(expected))
        self.assertTrue(shared, f"window icons {sorted(icons)}, the program's {sorted(expected)}")
        for size in shared:
            self.assertEqual(icons[size], expected[size], f"the {size}x{size} icon")


class FrameInterval(OnAScreen):
    def test_frames_at_the_start_speed_come_23_ms_apart(self):
        with WineRun(self.screen) as run:
            run.find_window()
            watch = harness.PageWatch(run, self.pages)
            harness.wait_until(lambda: watch.page() in range(1, 7), timeout=10)
            seen, _ = watch.watch(3.0)
        period = harness.frame_period(seen)
        changes = [t for t, page in seen[1:] if page]
        gaps = sorted((b - a) * 1000 for a, b in zip(changes, changes[1:]))
        print(f"\nframe interval at the start speed: mean {period * 1000:.2f} ms, p50 "
              f"{statistics.median(gaps):.2f} / p99 {gaps[int(0.99 * (len(gaps) - 1))]:.2f} ms "
              f"between page changes seen ({len(gaps)})", file=sys.stderr)
        delay = key_presses.START_DELAY_MS / 1000
        self.assertGreater(period, delay * key_presses.SLACK_BELOW)
        self.assertLess(period, delay * key_presses.SLACK_ABOVE + key_presses.OVERHEAD_S)


class Presses(unittest.TestCase):
    """One press of Enter or of Esc at a random moment of a 23 ms frame ends the
    animation, every time. Each press is a run of its own, on whichever screen
    is free."""

    def test_a_single_enter_or_esc_ends_the_animation_every_time(self):
        def press_once(key, number):
            """How long after the press the run ended, or None."""
            rng = random.Random(f"17:{key}:{number}")
            with screens().lent() as screen, WineRun(screen) as run:
                run.find_window()
                watch = harness.PageWatch(run, golden_pages())
                harness.wait_until(lambda: watch.page() in range(1, 7), timeout=10)
                key_presses.random_moment_of_a_frame(key_presses.START_DELAY_MS, rng)
                pressed = time.monotonic()
                run.press(key)
                if run.wait(1.0) == 0:
                    return time.monotonic() - pressed
            return None

        runs = [(key, number) for key in ("Return", "Escape") for number in range(PRESSES)]
        with ThreadPoolExecutor(max_workers=screens().count) as pool:
            times = list(pool.map(lambda run: press_once(*run), runs))
        for key in ("Return", "Escape"):
            ended = [t for (pressed, _), t in zip(runs, times) if pressed == key and t is not None]
            print(f"\n{key} once at a random moment: {len(ended)} of {PRESSES} ended"
                  + (f", median {statistics.median(ended) * 1000:.0f} ms after the press"
                     if ended else ""), file=sys.stderr)
            self.assertEqual(len(ended), PRESSES, key)


class KeyScripts(OnAScreen):
    def run_script(self, stdin, data=None):
        run = WineRun(self.screen, stdin=stdin)
        self.addCleanup(run.stop)
        if data is not None:
            run.process.stdin.write(data)
            run.process.stdin.close()
        return run.wait(20), run.stdout(), run.stderr()

    def test_a_pipe_one_byte_a_poll_its_end_ends_the_program(self):
        status, out, err = self.run_script(subprocess.PIPE, b"\r")
        self.assertEqual((status, out, err), (0, b"1\n", b""))

    def test_a_file_too(self):
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"rays-keys-{os.getpid()}")
        with open(path, "wb") as f:
            f.write(b"\r\x1b")
        self.addCleanup(os.unlink, path)
        with open(path, "rb") as keys:
            status, out, err = self.run_script(keys)
        self.assertEqual((status, out, err), (0, b"1\n", b""))


class CommandLine(OnAScreen):
    def run_exe(self, *args):
        result = subprocess.run(["wine", EXE, *args], stdin=subprocess.DEVNULL,
                                capture_output=True, env=self.screen.env, timeout=30)
        return result.returncode, result.stdout, result.stderr

    def test_version_help_and_a_wrong_option(self):
        status, out, _ = self.run_exe("--version")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(b"rays "), out)
        self.assertIn(b"(x87 extended arithmetic)", out)
        status, out, _ = self.run_exe("--help")
        self.assertEqual(status, 0)
        self.assertIn(b"in the Pictures folder", out)
        self.assertNotIn(b"XDG_PICTURES_DIR", out)
        self.assertIn(b"3221225786", out)
        status, _, err = self.run_exe("--bogus")
        self.assertEqual((status, err.splitlines()[0]), (2, b"rays: unrecognized option '--bogus'"))

    def test_what_only_linux_has_is_a_wrong_command_line(self):
        status, _, err = self.run_exe("--record=run.gif")
        self.assertEqual(status, 2)
        self.assertIn(b"recording is not available on Windows", err)
        status, _, err = self.run_exe("--screensaver", "--window-id=0x1234")
        self.assertEqual(status, 2)
        self.assertIn(b"--window-id is not available on Windows", err)

    def test_no_console_picture_is_error_5_with_its_reason(self):
        status, out, err = self.run_exe("--terminal")
        self.assertEqual(status, 1)
        self.assertRegex(out, harness.REPORT_PATTERN)
        self.assertIn(b"inside the console", err)


def pictures_folder(env):
    """The Pictures folder of Wine's user in the prefix of env, as a Linux path."""
    result = subprocess.run(["wine", "cmd", "/c", "echo", "%USERPROFILE%"], capture_output=True,
                            stdin=subprocess.DEVNULL, env=env, timeout=30)
    profile = result.stdout.decode().strip()
    path = subprocess.run(["winepath", "-u", profile + "\\Pictures"], capture_output=True,
                          env=env, timeout=30).stdout.decode().strip()
    return os.path.realpath(path)


def window_icons(screen, window):
    """_NET_WM_ICON's images: size -> [ARGB words]."""
    out = subprocess.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"],
                         env=screen.env, capture_output=True, text=True, timeout=10).stdout
    numbers = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()] if "=" in out else []
    icons, at = {}, 0
    while at + 2 <= len(numbers):
        width, height = numbers[at], numbers[at + 1]
        icons[(width, height)] = [v & 0xFFFFFFFF for v in numbers[at + 2:at + 2 + width * height]]
        at += 2 + width * height
    return icons


def ico_images(path):
    """The .ico's 32-bit images: size -> [ARGB words], top row first."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack("<HHH", data[:6])
    assert kind == 1, path
    images = {}
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        w, h = w or 256, h or 256
        if bits != 32:
            continue
        header = struct.unpack("<IiiHHI", data[offset:offset + 20])
        pixels = data[offset + header[0]:offset + header[0] + w * h * 4]
        rows = [pixels[y * w * 4:(y + 1) * w * 4] for y in range(h)][::-1]
        images[(w, h)] = [struct.unpack("<I", row[x * 4:x * 4 + 4])[0]
                          for row in rows for x in range(w)]
    return images


class SideBySide(unittest.TestSuite):
    """Runs its tests at once, each in a thread of its own, as many at a time
    as there are screens (the presses' test lends them to its runs and holds
    none itself); each test's outcome is told whole as it ends."""

    def run(self, result, debug=False):
        tests = list(self)
        screens()  # the X connections, opened before the threads
        golden_pages()
        told = threading.Lock()

        def run_one(test):
            outcome = _Outcome()
            test(outcome)
            with told:
                outcome.tell(test, result)

        with ThreadPoolExecutor(max_workers=screens().count + 1) as pool:
            for done in [pool.submit(run_one, test) for test in tests]:
                done.result()
        return result


class _Outcome(unittest.TestResult):
    """What a test's run gave, to be told to the real result afterwards."""

    def __init__(self):
        super().__init__()
        self.calls = []

    def _keep(name):  # noqa: N805
        return lambda self, *args: self.calls.append((name, args))

    addSuccess = _keep("addSuccess")
    addFailure = _keep("addFailure")
    addError = _keep("addError")
    addSkip = _keep("addSkip")
    addExpectedFailure = _keep("addExpectedFailure")
    addUnexpectedSuccess = _keep("addUnexpectedSuccess")
    addSubTest = _keep("addSubTest")

    def tell(self, test, result):
        result.startTest(test)
        for name, args in self.calls:
            getattr(result, name)(*args)
        result.stopTest(test)


def load_tests(loader, tests, pattern):
    """All the tests side by side; the longest (the presses, then the frame
    interval) first, so that the others fill the screens around them."""
    def each(suite):
        for test in suite:
            yield from each(test) if isinstance(test, unittest.TestSuite) else [test]

    longest = (Presses, FrameInterval)
    return SideBySide(sorted(each(tests), key=lambda test: next(
        (n for n, case in enumerate(longest) if isinstance(test, case)), len(longest))))


if __name__ == "__main__":
    unittest.main()
