"""Real terminals that show pixels, for the tests of the picture drawn in
them: xterm as a VT340 (sixel) and kitty (its graphics protocol) on a private
Xvfb, foot (sixel) under weston's X11 back end on one. Each runs
job_shell.py, which runs rays as a job whenever asked and reports through
files how it ended and what the terminal sent after it.

What the terminal shows is read back from the X server (xterm, kitty) or
with weston-screenshooter (foot), and held against the pages rays-snapshot
draws, scaled as the program scales them: pixel for pixel, colours exact or
within 1 of 255 where the protocol gives them in percent (sixel).
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
PALETTE_LEVELS = (0, 85, 170, 255)
LIGHT_BLUE = (85, 85, 255)


def fit(width, height):
    """The largest 4:3 rectangle in width x height, as the program rounds it."""
    if width * 3 <= height * 4:
        return width, (2 * width * 3 + 4) // 8
    return (2 * height * 4 + 3) // 6, height


def placement(cols, rows, xpixel, ypixel, largest=None):
    """Where the program puts the picture: (x, y, width, height) in the text
    area's pixels, the largest 4:3 within its whole cells but their last
    row, centred."""
    cell_w, cell_h = xpixel // cols, ypixel // rows
    area_w, area_h = cols * cell_w, (rows - 1) * cell_h
    box_w, box_h = area_w, area_h
    if largest:
        box_w, box_h = min(box_w, largest[0]), min(box_h, largest[1])
    w, h = fit(box_w, box_h)
    return (area_w - w) // 2, (area_h - h) // 2, w, h


class ScaledPages:
    """The six animation pages scaled to one size, as rows of RGB bytes."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pages = {}
        for number in range(1, 7):
            page = harness.snapshot_pages()[number]
            columns = [x * 320 // width for x in range(width)]
            lines = {}
            rows = []
            for y in range(height):
                source = y * 200 // height
                if source not in lines:
                    base = source * 320 * 3
                    lines[source] = b"".join(page.rgb[base + 3 * c:base + 3 * c + 3] for c in columns)
                rows.append(lines[source])
            self.pages[number] = rows


def crop(shot, x, y, width, height):
    rows = [shot.rgb[((y + r) * shot.width + x) * 3:((y + r) * shot.width + x + width) * 3]
            for r in range(height)]
    return harness.Picture(width, height, b"".join(rows))


def snap_to_palette(tolerance):
    """A bytes.translate table taking each channel within `tolerance` of a
    palette level to that level (and leaving every other value alone)."""
    table = bytearray(range(256))
    for level in PALETTE_LEVELS:
        for v in range(max(0, level - tolerance), min(255, level + tolerance) + 1):
            table[v] = level
    return bytes(table)


def match_page(shot, place, scaled, tolerance):
    """The number of the page the shot shows exactly inside `place`, or None;
    and a line saying what differed."""
    x0, y0, w, h = place
    table = snap_to_palette(tolerance)
    stride = shot.width * 3
    rows = [shot.rgb[(y0 + y) * stride + x0 * 3:(y0 + y) * stride + (x0 + w) * 3].translate(table)
            for y in range(h)]
    best = None
    for number, expected in scaled.pages.items():
        wrong = sum(1 for a, b in zip(rows, expected) if a != b)
        if wrong == 0:
            return number, "exact"
        if best is None or wrong < best[1]:
            best = (number, wrong)
    return None, f"closest: page {best[0]} with {best[1]} of {h} rows wrong"


def margins(shot, place, text_area, cell_height):
    """The colours outside the picture, inside the text area but its last
    row of cells (where the pointer is kept)."""
    x0, y0, w, h = place
    seen = set()
    for y in range(0, text_area[1] - cell_height, 3):
        row = shot.rgb[y * shot.width * 3:(y * shot.width + text_area[0]) * 3]
        if y0 <= y < y0 + h:
            row = row[:x0 * 3] + row[(x0 + w) * 3:]
        seen.update(row[i:i + 3] for i in range(0, len(row), 3))
    return seen


def lit_pixels(shot, text_area):
    """How many pixels of the text area show the picture's light blue (within 1)."""
    table = snap_to_palette(1)
    count = 0
    needle = bytes(LIGHT_BLUE)
    for y in range(text_area[1]):
        row = shot.rgb[y * shot.width * 3:(y * shot.width + text_area[0]) * 3].translate(table)
        count += sum(1 for i in range(0, len(row), 3) if row[i:i + 3] == needle)
    return count


class PixelTerminal:
    """One terminal running job_shell.py; subclasses start it and read its
    screen."""

    name = "?"
    tolerance = 0  # per channel, out of 255
    resizable = True
    largest = None  # the largest sixel the terminal allows, when it has a limit

    def __init__(self):
        harness.require_tools(*self.tools)
        self.folder = tempfile.mkdtemp(prefix=f"rays-{self.name}-")
        self.runs = 0
        self.processes = []
        self.screen = harness.VirtualScreen()
        try:
            self.start()
        except BaseException:
            self.close()  # what was started so far, weston above all
            raise

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.screen.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def spawn(self, argv, env):
        log = open(os.path.join(self.folder, f"{os.path.basename(argv[0])}.log"), "w")
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        self.processes.append(process)
        return process

    def shell_command(self):
        return [sys.executable, JOB_SHELL, self.folder, harness.rays_binary()]

    def file(self, name, timeout=20):
        path = os.path.join(self.folder, name)
        if not harness.wait_until(lambda: os.path.exists(path), timeout):
            raise harness.HarnessError(f"{self.name}: no {name} after {timeout} s")
        with open(path) as f:
            return f.read()

    def winsize(self):
        cols, rows, xpixel, ypixel = map(int, self.file("winsize").split())
        return cols, rows, xpixel, ypixel

    def start_rays(self, *args, binary=None):
        self.runs += 1
        with open(os.path.join(self.folder, f"go-{self.runs}.part"), "w") as f:
            f.write("\n".join(([f"@{binary}"] if binary else []) + ["--terminal", *args]) + "\n")
        os.replace(os.path.join(self.folder, f"go-{self.runs}.part"),
                   os.path.join(self.folder, f"go-{self.runs}"))
        return int(self.file(f"pid-{self.runs}"))

    def status(self, timeout=20):
        return self.file(f"status-{self.runs}", timeout)

    def key_after(self, key):
        """What the terminal sends for `key` once rays has ended."""
        self.file(f"status-{self.runs}")
        time.sleep(0.2)
        self.press(key)
        return bytes.fromhex(self.file(f"key-{self.runs}"))

    def finish_run(self, pid):
        """After a run that failed half way: ends it and lets the shell go on
        to the next."""
        folder = self.folder
        number = self.runs
        if os.path.exists(os.path.join(folder, f"stopped-{number}")):
            self.resume()
        # A run asked to end a moment ago may still be ending: a kill then
        # would leave the terminal as no end of the program does.
        status = os.path.join(folder, f"status-{number}")
        if not harness.wait_until(lambda: os.path.exists(status), 3):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.file(f"status-{number}")
        if not os.path.exists(os.path.join(folder, f"key-{number}")):
            time.sleep(0.2)
            self.press("space")
            self.file(f"key-{number}")

    def stopped(self):
        return self.file(f"stopped-{self.runs}")

    def resume(self):
        open(os.path.join(self.folder, f"resume-{self.runs}"), "w").close()

    def text_area(self):
        """The pixels of the whole cells."""
        cols, rows, xpixel, ypixel = self.winsize()
        return cols * (xpixel // cols), rows * (ypixel // rows)

    def picture_place(self):
        cols, rows, xpixel, ypixel = self.winsize()
        return placement(cols, rows, xpixel, ypixel, self.largest)

    def shown_page(self, timeout=20):
        """Waits until the terminal shows one of the animation pages exactly;
        its number, or a HarnessError saying how close it came."""
        deadline = time.monotonic() + timeout
        scaled = None
        why = "no screenshot"
        while time.monotonic() < deadline:
            place = self.picture_place()
            if scaled is None or (scaled.width, scaled.height) != place[2:]:
                scaled = ScaledPages(place[2], place[3])
            shot = self.capture()
            if shot is not None:
                number, why = match_page(shot, place, scaled, self.tolerance)
                if number:
                    return number, shot, place
            time.sleep(0.2)
        raise harness.HarnessError(f"{self.name}: the picture never matched a page ({why})")


class Xterm(PixelTerminal):
    name = "xterm"
    tools = ("xterm",)
    tolerance = 1

    def start(self):
        env = dict(self.screen.env, LANG="C.UTF-8", TERM="xterm")
        self.process = self.spawn(
            ["xterm", "-ti", "vt340", "-b", "0", "-geometry", "100x40", "-fa", "DejaVu Sans Mono",
             "-fs", "10", "-e", *self.shell_command()], env)
        self.file("winsize")
        self.window = int(self.screen.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                              str(self.process.pid)).split()[0])

    def capture(self):
        return self.screen.x.capture(self.window)

    def press(self, *keys):
        self.screen.xdotool("windowfocus", "--sync", str(self.window))
        self.screen.press(*keys)

    def resize(self, width, height):
        self.screen.xdotool("windowsize", "--sync", str(self.window), str(width), str(height))


class Kitty(PixelTerminal):
    name = "kitty"
    tools = ("kitty",)

    def start(self):
        # Mesa's software renderer is enough for kitty's OpenGL.
        env = dict(self.screen.env, LANG="C.UTF-8", LIBGL_ALWAYS_SOFTWARE="1",
                   KITTY_CONFIG_DIRECTORY=self.folder)
        self.process = self.spawn(
            ["kitty", "--config", "NONE", "-o", "window_padding_width=0", "-o", "font_size=10",
             "-o", "initial_window_width=100c", "-o", "initial_window_height=40c",
             "-o", "remember_window_size=no", *self.shell_command()], env)
        self.file("winsize")
        self.window = int(self.screen.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                              str(self.process.pid)).split()[0])

    def capture(self):
        # kitty centres its cells in the window, the pixels left over split
        # around them.
        shot = self.screen.x.capture(self.window)
        if shot is None:
            return None
        _, _, xpixel, ypixel = self.winsize()
        return crop(shot, (shot.width - xpixel) // 2, (shot.height - ypixel) // 2, xpixel, ypixel)

    def press(self, *keys):
        self.screen.xdotool("windowfocus", "--sync", str(self.window))
        self.screen.press(*keys)

    def resize(self, width, height):
        self.screen.xdotool("windowsize", "--sync", str(self.window), str(width), str(height))


class Foot(PixelTerminal):
    """foot under weston's kiosk shell, full size at the output's corner;
    weston's headless back end has no seat, and foot needs one."""

    name = "foot"
    tools = ("foot", "weston", "weston-screenshooter")
    tolerance = 1
    resizable = False  # full size in weston's kiosk shell

    def start(self):
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        socket = f"wayland-rays-{os.getpid()}"
        env = dict(self.screen.env, XDG_RUNTIME_DIR=runtime)
        self.weston = self.spawn(
            ["weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--debug",
             f"--socket={socket}", "--width=1000", "--height=800", "--idle-time=0"], env)
        self.wayland = dict(env, WAYLAND_DISPLAY=socket, LANG="C.UTF-8")
        self.wayland.pop("DISPLAY")
        if not harness.wait_until(lambda: os.path.exists(os.path.join(runtime, socket)), 20):
            raise harness.HarnessError("weston did not start")
        # weston's window on the X server, the only one there.
        self.window = int(self.screen.xdotool("search", "--sync", "--onlyvisible", "--class",
                                              "Weston Compositor").split()[0])
        self.process = self.spawn(["foot", "-o", "pad=0x0", "-f", "DejaVu Sans Mono:size=10",
                                   *self.shell_command()], self.wayland)
        self.file("winsize")
        # The pointer's picture is in weston's screenshots: out of the way, on
        # the last row of cells, which the picture never covers.
        self.screen.xdotool("mousemove", "--window", str(self.window), "999", "799")
        # On a busy machine foot's surface could come up without weston's
        # keyboard focus, and then no key ever reached it. A click activates
        # the surface under the pointer in the kiosk shell; the shell at its
        # prompt ignores it. (A real click, through XTest: weston's X11 back
        # end ends on a sent one.)
        self.screen.xdotool("windowfocus", "--sync", str(self.window))
        self.screen.xdotool("click", "1")

    def text_area(self):
        # foot tells its pixels a moment after it starts.
        harness.wait_until(lambda: self.winsize()[2] > 0, 10)
        return super().text_area()

    def picture_place(self):
        self.text_area()
        return super().picture_place()

    def capture(self):
        self.screen.xdotool("mousemove", "--window", str(self.window), "999", "799")
        for old in glob.glob(os.path.join(self.folder, "wayland-screenshot*.png")):
            os.remove(old)
        subprocess.run(["weston-screenshooter"], env=self.wayland, cwd=self.folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        shots = glob.glob(os.path.join(self.folder, "wayland-screenshot*.png"))
        return harness.read_picture_file(shots[0]) if shots else None

    def press(self, *keys):
        self.screen.xdotool("windowfocus", "--sync", str(self.window))
        self.screen.press(*keys)


TERMINALS = {"xterm": Xterm, "kitty": Kitty, "foot": Foot}
