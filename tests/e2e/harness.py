"""Runs the real rays program the way a person would: in a window on an X
server, with a terminal as its standard input and output, keys typed on a
keyboard and a window manager that can close it.

Everything here has a timeout: a test that finds the program stuck fails, it
never hangs.  The binaries come from RAYS_BIN and RAYS_SNAPSHOT_BIN (CTest sets
them); without them the harness looks in the usual build folders.
"""

import atexit
import ctypes
import ctypes.util
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
import time

PAGE_WIDTH = 320
PAGE_HEIGHT = 200
PAGE_COUNT = 8
SCREEN_SIZE = (1280, 1024)
# The window rays opens on a 1280x1024 screen: the largest multiple of 320x240
# within three quarters of the desktop.
START_WINDOW_SIZE = (960, 720)
# What the program writes to the terminal to blank it, before the window opens
# and again when it ends.
CLEAR_SCREEN = b"\x1b[H\x1b[2J"
BLACK = (0, 0, 0)

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class HarnessError(Exception):
    """The test machinery itself failed: a tool is missing or timed out."""


def _find_binary(variable, name):
    path = os.environ.get(variable)
    if path:
        return path
    for build in ("build", "build-e2e"):
        candidate = os.path.join(_REPO, build, "src", name)
        if os.access(candidate, os.X_OK):
            return candidate
    raise HarnessError(f"{variable} is not set and no built {name} was found")


def rays_binary():
    return _find_binary("RAYS_BIN", "rays")


def snapshot_binary():
    return _find_binary("RAYS_SNAPSHOT_BIN", "rays-snapshot")


def require_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise HarnessError("missing tools: " + ", ".join(missing) +
                           " (scripts/install-deps.sh --test installs them)")


def wait_until(predicate, timeout, interval=0.01):
    """Polls predicate until it returns something true or timeout passes;
    returns the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def quiet_environment(**extra):
    """The caller's environment without anything that picks a display, so
    each run states its own."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(extra)
    return env


# ---------------------------------------------------------------- pictures

class Picture:
    """An RGB picture: width, height and rows of (r, g, b) bytes."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError(f"{width}x{height} picture needs {width * height * 3} bytes, "
                             f"got {len(rgb)}")
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def __eq__(self, other):
        return (isinstance(other, Picture) and self.width == other.width and
                self.height == other.height and self.rgb == other.rgb)

    def __hash__(self):
        return hash((self.width, self.height, self.rgb))


def parse_ppm(data):
    """Parses a binary PPM (P6, maxval 255), as ImageMagick writes it."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1  # the single whitespace byte before the raster
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maxval != 255:
        raise ValueError(f"not an 8-bit P6 PPM: {magic!r}, maxval {maxval}")
    return Picture(width, height, data[pos:pos + width * height * 3])


def _convert_tool():
    # /usr/local/bin may hold a stand-in that alters pictures; prefer the real
    # ImageMagick.
    return "/usr/bin/convert" if os.access("/usr/bin/convert", os.X_OK) else "convert"


def read_picture_file(path):
    result = subprocess.run([_convert_tool(), path, "-depth", "8", "ppm:-"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if result.returncode != 0:
        raise HarnessError(f"convert {path} failed: {result.stderr.decode(errors='replace')}")
    return parse_ppm(result.stdout)


_snapshot_pages = None


def snapshot_pages():
    """The eight pages as they stand after the full drawing, from
    rays-snapshot; made once per test process."""
    global _snapshot_pages
    if _snapshot_pages is None:
        with tempfile.TemporaryDirectory(prefix="rays-snapshot-") as folder:
            subprocess.run([snapshot_binary(), folder], check=True, timeout=60,
                           stdout=subprocess.DEVNULL)
            _snapshot_pages = [read_picture_file(os.path.join(folder, f"page{n}.png"))
                               for n in range(PAGE_COUNT)]
    return _snapshot_pages


def picture_rect(width, height):
    """The largest 4:3 rectangle that fits a width x height window, centred:
    (x, y, w, h)."""
    if width * 3 <= height * 4:
        w, h = width, _round_half_up(3 * width / 4)
    else:
        w, h = _round_half_up(4 * height / 3), height
    return ((width - w) // 2, (height - h) // 2, w, h)


def _round_half_up(value):
    return int(value + 0.5)


def block_centres(width, height):
    """For each page column and row, the window coordinate of the centre of
    its block of window pixels."""
    x0, y0, w, h = picture_rect(width, height)
    xs = [x0 + int((c + 0.5) * w / PAGE_WIDTH) for c in range(PAGE_WIDTH)]
    ys = [y0 + int((r + 0.5) * h / PAGE_HEIGHT) for r in range(PAGE_HEIGHT)]
    return xs, ys


def sample_page(shot):
    """Maps a window screenshot back to a 320x200 page by taking the colour at
    the centre of each page pixel's block."""
    xs, ys = block_centres(shot.width, shot.height)
    src = shot.rgb
    out = bytearray(PAGE_WIDTH * PAGE_HEIGHT * 3)
    o = 0
    for y in ys:
        row = y * shot.width * 3
        for x in xs:
            i = row + x * 3
            out[o:o + 3] = src[i:i + 3]
            o += 3
    return Picture(PAGE_WIDTH, PAGE_HEIGHT, out)


def describe_difference(expected, actual, limit=5):
    """A summary of where two pictures of one size differ, for a failure
    message."""
    if (expected.width, expected.height) != (actual.width, actual.height):
        return (f"sizes differ: expected {expected.width}x{expected.height}, "
                f"got {actual.width}x{actual.height}")
    wrong = []
    for y in range(expected.height):
        for x in range(expected.width):
            if expected.pixel(x, y) != actual.pixel(x, y):
                wrong.append((x, y))
    if not wrong:
        return "no difference"
    lines = [f"{len(wrong)} of {expected.width * expected.height} pixels differ"]
    for x, y in wrong[:limit]:
        lines.append(f"  at ({x}, {y}): expected {expected.pixel(x, y)}, got {actual.pixel(x, y)}")
    return "\n".join(lines)


def closest_page(sampled, pages, numbers=range(1, 7)):
    """Of the pages with the given numbers (the animation pages unless told
    otherwise), the number of the one that differs from sampled in the
    fewest pixels, and that count."""
    best = None
    for index in numbers:
        page = pages[index]
        count = sum(1 for i in range(0, len(page.rgb), 3)
                    if page.rgb[i:i + 3] != sampled.rgb[i:i + 3])
        if best is None or count < best[1]:
            best = (index, count)
    return best


# ---------------------------------------------------------------- X11

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int),
                ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    # Only the leading fields that we read; the image is freed by Xlib.
    _fields_ = [("width", ctypes.c_int),
                ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int),
                ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int),
                ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte),
                ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                       ctypes.POINTER(_XErrorEvent))
_ZPIXMAP = 2
_CLIENT_MESSAGE = 33
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class XConnection:
    """A plain Xlib connection for what xdotool does not do: closing a window
    the way a window manager does, and fast window captures."""

    _lib = None
    _last_error = [0]

    @classmethod
    def _library(cls):
        if cls._lib is None:
            lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            lib.XInternAtom.restype = ctypes.c_ulong
            lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_long, ctypes.POINTER(_XEvent)]
            lib.XFlush.argtypes = [ctypes.c_void_p]
            lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.XGetImage.restype = ctypes.POINTER(_XImage)
            lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_int]
            lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
            lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
                [ctypes.POINTER(ctypes.c_ulong)] + [ctypes.POINTER(ctypes.c_int)] * 2 + \
                [ctypes.POINTER(ctypes.c_uint)] * 4
            lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                       ctypes.POINTER(ctypes.c_char_p)]
            lib.XSetErrorHandler.restype = ctypes.c_void_p
            lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER_TYPE]

            # Xlib's own handler exits the process on any error, and a window
            # that has just gone away gives one; note the error instead.
            def handler(_display, event):
                cls._last_error[0] = event.contents.error_code
                return 0
            cls._handler = _ERROR_HANDLER_TYPE(handler)
            lib.XSetErrorHandler(cls._handler)
            cls._lib = lib
        return cls._lib

    def __init__(self, display_name):
        self.lib = self._library()
        self.display = self.lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise HarnessError(f"cannot open X display {display_name}")

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None

    def _sync_errors(self):
        self._last_error[0] = 0
        self.lib.XSync(self.display, 0)
        return self._last_error[0]

    def send_delete_window(self, window):
        """Asks the window's client to close it, as a window manager's close
        button does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
        protocols = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        delete = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.send_event = 1
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = delete
        event.xclient.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        if self._sync_errors():
            raise HarnessError(f"sending WM_DELETE_WINDOW to window {window} failed")

    def window_name(self, window):
        """The window's WM_NAME (Latin-1, so a character beyond it may read
        as '?'), quick enough to poll at every refresh; None when it has
        none or is gone."""
        name = ctypes.c_char_p()
        self._last_error[0] = 0
        if not self.lib.XFetchName(self.display, window, ctypes.byref(name)) or \
                self._last_error[0]:
            return None
        try:
            return name.value.decode("latin-1")
        finally:
            self.lib.XFree(ctypes.cast(name, ctypes.c_void_p))

    def geometry(self, window):
        """(width, height) of the window, or None when it is gone."""
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = (ctypes.c_uint() for _ in range(4))
        self._last_error[0] = 0
        ok = self.lib.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                   ctypes.byref(border), ctypes.byref(depth))
        if not ok or self._last_error[0]:
            return None
        return (w.value, h.value)

    def capture(self, window):
        """The window's contents as a Picture, or None when it is gone."""
        raw = self.capture_raw(window)
        return None if raw is None else _bgrx_to_picture(*raw)

    def capture_raw(self, window, region=None):
        """The window's pixels as Xlib gives them, (bytes, width, height,
        bytes per row), or None when it is gone.  region (x, y, width,
        height) takes a part of the window only, which is much quicker."""
        if region is None:
            size = self.geometry(window)
            if size is None:
                return None
            region = (0, 0) + size
        left, top, width, height = region
        self._last_error[0] = 0
        image = self.lib.XGetImage(self.display, window, left, top, width, height,
                                   _ALL_PLANES, _ZPIXMAP)
        if not image or self._last_error[0]:
            return None
        try:
            img = image.contents
            if img.bits_per_pixel != 32 or img.red_mask != 0xFF0000 or img.blue_mask != 0xFF:
                raise HarnessError(f"unexpected X image layout: {img.bits_per_pixel} bits, "
                                   f"red mask {img.red_mask:#x}")
            raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        finally:
            stride = img.bytes_per_line
            self.lib.XDestroyImage(image)
        return raw, width, height, stride


def _bgrx_to_picture(raw, width, height, stride):
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        out = y * width * 3
        rgb[out + 0:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    return Picture(width, height, rgb)


# ---------------------------------------------------------------- X server

class VirtualScreen:
    """A private Xvfb with a 1280x1024 screen; the X server picks a free
    display number itself and tells it once it accepts connections."""

    def __init__(self):
        require_tools("Xvfb", "xdpyinfo", "xdotool")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, start_new_session=True)
        os.close(write_end)
        try:
            number = _read_line(read_end, timeout=20)
        finally:
            os.close(read_end)
        if not number:
            self.stop()
            raise HarnessError("Xvfb did not start: " + self._stderr())
        self.name = ":" + number.strip()
        self.env = quiet_environment(DISPLAY=self.name)
        ready = wait_until(lambda: subprocess.run(
            ["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, timeout=10).returncode == 0, timeout=20, interval=0.1)
        if not ready:
            self.stop()
            raise HarnessError(f"Xvfb on {self.name} does not accept connections")
        self.x = XConnection(self.name)
        atexit.register(self.stop)

    def _stderr(self):
        try:
            return self.process.communicate(timeout=5)[1].decode(errors="replace")
        except subprocess.TimeoutExpired:
            return "(no output)"

    def stop(self):
        if getattr(self, "x", None):
            self.x.close()
            self.x = None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        if self.process.stderr:
            self.process.stderr.close()

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
        if result.returncode != 0:
            raise HarnessError(f"xdotool {' '.join(args)} failed: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def press(self, *keys, delay_ms=12):
        """Real key events (XTest) for the focused window."""
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def import_screenshot(self, window):
        """The window's contents through ImageMagick's import, an X client of
        its own."""
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=30)
        if result.returncode != 0:
            raise HarnessError("import failed: " + result.stderr.decode(errors="replace"))
        return parse_ppm(result.stdout)


def _read_line(fd, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip() if b"\n" in data else ""


_screen = None


def virtual_screen():
    """The X server shared by the tests of one process."""
    global _screen
    if _screen is None or _screen.process.poll() is not None:
        _screen = VirtualScreen()
    return _screen


# ---------------------------------------------------------------- the program

class _Drain(threading.Thread):
    """Collects everything written to a file descriptor until it closes, so
    the writer never blocks on a full terminal or pipe."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd = fd
        self.data = bytearray()
        self.lock = threading.Lock()
        self.start()

    def run(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # EIO: the terminal's last slave descriptor closed
                break
            if not chunk:
                break
            with self.lock:
                self.data += chunk

    def snapshot(self):
        with self.lock:
            return bytes(self.data)


def _make_controlling_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class WindowRun:
    """rays started from a terminal (a pty as standard input and output, so
    keys come from its window) on the virtual screen."""

    def __init__(self, screen, extra_env=None, args=()):
        self.screen = screen
        master, slave = pty.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        env = dict(screen.env)
        env.update(extra_env or {})
        self.process = subprocess.Popen(
            [rays_binary(), *args], stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env,
            start_new_session=True, preexec_fn=_make_controlling_terminal, close_fds=True)
        os.close(slave)
        self.master = master
        self.terminal = _Drain(master)
        self.errors = _Drain(self.process.stderr.fileno())
        self.window = None
        self.status = None

    def find_window(self, timeout=10):
        """Waits for the program's window, titled "rays" (during the animation
        followed by its frame delay), and returns its id."""
        try:
            out = self.screen.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                      str(self.process.pid), "--name", "^rays( |$)",
                                      timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"no window of rays appeared within {timeout} s; "
                               f"{self.describe()}") from None
        self.window = int(out.split()[0])
        return self.window

    def focus(self):
        self.screen.xdotool("windowfocus", "--sync", str(self.window))

    def press(self, *keys, delay_ms=12):
        self.screen.press(*keys, delay_ms=delay_ms)

    def capture(self):
        """Fast capture of the window through Xlib; None when it is gone."""
        return self.screen.x.capture(self.window)

    def size(self):
        return self.screen.x.geometry(self.window)

    def resize(self, width, height):
        self.screen.xdotool("windowsize", str(self.window), str(width), str(height))
        return wait_until(lambda: self.size() == (width, height), timeout=5)

    def close_window(self):
        self.screen.x.send_delete_window(self.window)

    def wait(self, timeout):
        """The exit status, or None when the program is still running after
        timeout seconds."""
        try:
            self.status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.status

    def alive(self):
        return self.process.poll() is None

    def terminal_output(self, timeout=5):
        """Everything written to the terminal; after the exit it waits for the
        drain to see the terminal close."""
        if not self.alive():
            self.terminal.join(timeout)
        return self.terminal.snapshot()

    def error_output(self, timeout=5):
        if not self.alive():
            self.errors.join(timeout)
        return self.errors.snapshot()

    def describe(self):
        state = "running" if self.alive() else f"exited with {self.process.returncode}"
        return (f"rays {state}; terminal: {self.terminal.snapshot()!r}; "
                f"stderr: {self.errors.snapshot()!r}")

    def stop(self):
        """Ends the program if a test left it running, and frees the terminal."""
        if self.alive():
            self.process.kill()
            self.process.wait(timeout=10)
        self.terminal.join(5)
        self.errors.join(5)
        if self.master is not None:
            os.close(self.master)
            self.master = None
        self.process.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class PipeRun:
    """rays with standard input and output redirected to pipes, so that every
    key poll reads one byte of input."""

    def __init__(self, env, stdin=subprocess.PIPE, args=(), stdout=subprocess.PIPE):
        self.process = subprocess.Popen([rays_binary(), *args], stdin=stdin, stdout=stdout,
                                        stderr=subprocess.PIPE, env=env,
                                        start_new_session=True)
        self.output = _Drain(self.process.stdout.fileno()) if self.process.stdout else None
        self.errors = _Drain(self.process.stderr.fileno())

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def close_input(self):
        if self.process.stdin and not self.process.stdin.closed:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stdout(self):
        if self.output is None:
            return b""
        if not self.alive():
            self.output.join(5)
        return self.output.snapshot()

    def stderr(self):
        if not self.alive():
            self.errors.join(5)
        return self.errors.snapshot()

    def describe(self):
        state = "running" if self.alive() else f"exited with {self.process.returncode}"
        return f"rays {state}; stdout: {self.stdout()!r}; stderr: {self.stderr()!r}"

    def stop(self):
        self.close_input()
        if self.alive():
            self.process.kill()
            self.process.wait(timeout=10)
        if self.output is not None:
            self.output.join(5)
            self.process.stdout.close()
        self.errors.join(5)
        self.process.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# ---------------------------------------------------------------- frame timing

class PageWatch:
    """Tells which animation page the window shows from one captured window
    row, quick enough to see every frame at the start speed.

    The row is a page row on which pages 1 to 6 all differ, so that the page
    is known, not only that the picture changed, and a skipped frame still
    counts."""

    def __init__(self, run, pages, size=None):
        self.run = run
        width, height = size or run.size()
        xs, ys = block_centres(width, height)
        self.xs = xs
        self.row = None
        for r in sorted(range(PAGE_HEIGHT), key=lambda r: abs(r - PAGE_HEIGHT // 2)):
            rows = [page.rgb[r * PAGE_WIDTH * 3:(r + 1) * PAGE_WIDTH * 3] for page in pages[1:7]]
            if len(set(rows)) == 6:
                self.row = r
                self.known = {row: n for n, row in enumerate(rows, start=1)}
                break
        if self.row is None:
            raise HarnessError("no page row tells pages 1 to 6 apart")
        self.region = (0, ys[self.row], width, 1)

    def page(self):
        """The page shown now: 1 to 6, 0 for a picture that is none of them,
        None when the window is gone."""
        raw = self.run.screen.x.capture_raw(self.run.window, self.region)
        if raw is None:
            return None
        data = raw[0]
        rgb = bytearray(PAGE_WIDTH * 3)
        for i, x in enumerate(self.xs):
            rgb[i * 3:i * 3 + 3] = (data[x * 4 + 2], data[x * 4 + 1], data[x * 4])
        return self.known.get(bytes(rgb), 0)

    def watch(self, duration, pause=0.0005):
        """Watches the window for duration seconds: a list of (monotonic
        time, page) with an entry each time the page shown was seen to
        change (the first sight included), and the number of looks."""
        seen = []
        looks = 0
        deadline = time.monotonic() + duration
        while time.monotonic() < deadline:
            page = self.page()
            now = time.monotonic()
            if page is None:
                break
            looks += 1
            if not seen or seen[-1][1] != page:
                seen.append((now, page))
            time.sleep(pause)
        return seen, looks


def frames_advanced(seen):
    """How many frames the pages in seen went through, counting a page that
    was skipped between two looks."""
    pages = [page for _, page in seen if page]
    return sum((b - a) % 6 for a, b in zip(pages, pages[1:]))


def frame_period(seen):
    """The mean frame period from the first to the last page change seen
    (the first sight is no change: it may come at any point of a frame)."""
    changes = [(t, page) for t, page in seen[1:] if page]
    advanced = frames_advanced(changes)
    times = [t for t, _ in changes]
    if advanced == 0:
        return None
    return (times[-1] - times[0]) / advanced


def intervals(times):
    return [b - a for a, b in zip(times, times[1:])]


def median(values):
    ordered = sorted(values)
    if not ordered:
        return None
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


REPORT_PATTERN = re.compile(
    rb"\A1\n\nIllegal function call in module RAYS     at address "
    rb"[0-9A-F]{4}:[0-9A-F]{4}\n\Z")


# ---------------------------------------------------------------- window manager

class ManagedScreen(VirtualScreen):
    """A private Xvfb with a window manager, openbox: only a window manager
    makes a window full screen when its client asks."""

    def __init__(self):
        require_tools("openbox", "xprop")
        super().__init__()
        self.manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        running = wait_until(self._manager_running, timeout=20, interval=0.1)
        if not running:
            self.stop()
            raise HarnessError(f"openbox did not take over the screen {self.name}")

    def _manager_running(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return b"window id" in result.stdout

    def stop(self):
        manager = getattr(self, "manager", None)
        if manager is not None:
            if manager.poll() is None:
                manager.terminate()
                try:
                    manager.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    manager.kill()
                    manager.wait(timeout=5)
            manager.stderr.close()
            self.manager = None
        super().stop()


def outside_lit(shot, rect):
    """The pixels of shot outside the rectangle (x, y, w, h) that are not
    black."""
    x0, y0, w, h = rect
    return [(x, y) for y in range(shot.height) for x in range(shot.width)
            if not (x0 <= x < x0 + w and y0 <= y < y0 + h) and shot.pixel(x, y) != BLACK]


class SilentDisplay:
    """A display that takes connections and never answers: a Unix socket
    where an X server's would be, listening, never read.  A display number
    far above those Xvfb picks for itself, with a lock file as a server keeps,
    so that no real server starts there meanwhile."""

    def __init__(self, first=600, last=700):
        import socket
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        for number in range(first, last):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            except FileExistsError:
                continue
            os.write(fd, f"{os.getpid():10d}\n".encode())
            os.close(fd)
            self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.path = f"/tmp/.X11-unix/X{number}"
            try:
                self.socket.bind(self.path)
            except OSError:
                self.socket.close()
                os.unlink(lock)
                continue
            self.socket.listen(16)
            self.lock = lock
            self.name = f":{number}"
            return
        raise HarnessError(f"no free display number from {first} to {last}")

    def close(self):
        self.socket.close()
        for path in (self.path, self.lock):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short),
                ("y", ctypes.c_short),
                ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort),
                ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


_xfixes = None


def pointer_shown(screen):
    """Whether the pointer, wherever it is on the screen, shows anything: the
    cursor image the X server draws (XFixes) has a pixel that is not wholly
    transparent."""
    global _xfixes
    if _xfixes is None:
        lib = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        lib.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        lib.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int)]
        lib.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        lib.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        _xfixes = lib
    display = screen.x.display
    event, error, major, minor = (ctypes.c_int() for _ in range(4))
    if not _xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        raise HarnessError("the X server has no XFixes extension")
    major.value, minor.value = 6, 0
    _xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
    image = _xfixes.XFixesGetCursorImage(display)
    if not image:
        raise HarnessError("XFixesGetCursorImage failed")
    try:
        img = image.contents
        count = img.width * img.height
        return any((img.pixels[i] >> 24) & 0xFF for i in range(count))
    finally:
        screen.x.lib.XFree(image)
