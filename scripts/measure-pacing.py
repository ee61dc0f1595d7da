#!/usr/bin/env python3
"""How well rays keeps its frames on time, and what its presenting costs,
beside baseline-presenter (the six pages shown the cheapest way). A report,
not a test.

    scripts/measure-pacing.py [--build DIR] [--rays BIN] [--bench-build DIR2]
                              [--seconds S] [--terminal-only] [--real-terminals]
                              [--before OLD_RAYS] [--trials N]
                              [--windows-exe EXE]... [--windows-only]
                              [--terminal-only --paired-cpu ROUNDS]

Needs Xvfb, xdotool and, for the page copy row, perf and root
(scripts/install-deps.sh --measure). --build is the build directory of this
tree (for baseline-presenter); --rays picks the program to measure (another
tree's build, say), by default DIR/src/rays; --bench-build the build whose
platform_bench and core_bench measure the drawing phase, by default DIR.

In one run, on a private Xvfb of 960x720 and on a pseudo-terminal of 160x60,
each scenario runs the program and then the baseline presenter at the same
pace, and reports them side by side:
  - window presents, timed from the program's own X requests: a small proxy
    sits between the program and Xvfb and notes the moment each image
    request (MIT-SHM PutImage, or core PutImage) arrives, for the client's
    process id: the interval between presents at the start speed (p50, p99),
    presents per second at the fastest speed (Right x 5);
  - terminal writes, timed as they arrive on the pty: refreshes per second at
    the fastest speed and the longest gap between two;
  - CPU (the scheduler's run time of every thread, /proc/PID/task/*/schedstat) at the start speed, the slowest
    speed (Left x 5), with the window unmapped, and in the terminal;
  - signals: SIGTERM to the process's exit, in the window and in the
    terminal;
  - page copy -> present at the start speed, from uprobes (perf probe; needs
    root) on the display's copyPage and on SDL_UpdateWindowSurface, which the
    program calls once the page is scaled into the surface; skipped without
    perf;
  - the drawing phase on the platform (platform_bench's
    BM_drawFigureSetOnThePlatform in the window) beside the core alone
    (core_bench's BM_drawFigureSet);
  - the terminal's pixels on a pseudo-terminal that answers as a sixel or a
    kitty terminal: CPU at the start speed beside baseline-presenter's
    writer of frames made beforehand ("premade", also beside braille), bytes
    per refresh, and the sixels beside sixel-cheapest's;
  - with --real-terminals (scripts/install-deps.sh --test), in kitty, xterm
    -ti vt340 and foot: the picture's place and exactness, frames written
    per second at the start speed, and Esc and Enter to the end, beside
    --before, the program before a change, when given.

With --windows-exe (scripts/test-windows.sh builds it, in build-windows/x87/
src/windows/rays.exe), the Windows program runs under Wine beside the Linux
window in the same run, on the same display, at the start speed, in turns:
its present interval and its CPU, alone, with the Wine server's added, and
with only what the server spends beyond its own services' time (the
server's time while the Linux window has its turn), each also as a multiple
of the Linux window's (a private prefix in a temporary folder, its server
and desktop started on the display first). Given more than once, each
program takes its turns, so that two builds compare in one run.
--windows-only leaves out everything else but the Linux window's start
speed. --terminal-only leaves out the window's scenarios. With it,
--paired-cpu ROUNDS measures only the terminal's CPU beside the premade
writer (braille at the start and the fastest speed, sixel and kitty at the
start speed, and --before beside them in braille), with every program
running at the same time, two copies each, copy k of each on the same core;
it reports each ratio's median and range over the rounds.
"""

import argparse
import ctypes
import ctypes.util
import fcntl
import json
import os
import pathlib
import pty
import select
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tests" / "tty"))
from measure_window import KeyInjector  # noqa: E402
from measure_terminal import BEGIN, RIGHT  # noqa: E402

SCREEN = (960, 720)
TERMINAL = (160, 60)
START_PERIOD_US = 23000
SLOWEST_PERIOD_US = 23 * 32 * 1000
REFRESH_US = 16667
XK_LEFT, XK_RIGHT, XK_ESCAPE = 0xFF51, 0xFF53, 0xFF1B
NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def cpu_seconds(pid):
    """Processor time of all the process's threads, from the scheduler's own
    nanosecond count (utime and stime come in 10 ms ticks, too coarse for a
    share of 0.3 %)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


# ------------------------------------------------------------------ X server


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], 20)
        number = os.read(read_end, 64).decode().strip() if ready else ""
        os.close(read_end)
        if not number:
            raise SystemExit("Xvfb did not start")
        self.number = int(number)
        self.name = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class ImageRequestProxy:
    """A display of its own that forwards every connection to Xvfb and notes,
    per client process, when each image request passes."""

    def __init__(self, server, shm_opcode):
        self.server_path = f"/tmp/.X11-unix/X{server.number}"
        self.number = server.number + 100
        while os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            self.number += 1
        self.path = f"/tmp/.X11-unix/X{self.number}"
        self.name = f":{self.number}"
        self.shm_opcode = shm_opcode
        self.presents = {}  # pid -> [monotonic times]
        self.lock = threading.Lock()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def times(self, pid):
        with self.lock:
            return list(self.presents.get(pid, []))

    def stop(self):
        self.listener.close()
        os.unlink(self.path)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            creds = client.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
            pid = struct.unpack("3i", creds)[0]
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(self.server_path)
            threading.Thread(target=self._forward, args=(client, upstream, pid), daemon=True).start()

    def _forward(self, client, upstream, pid):
        pending = bytearray()
        setup_done = False
        order = "<"
        sockets = [client, upstream]
        try:
            while True:
                ready, _, _ = select.select(sockets, [], [])
                if upstream in ready:
                    data = upstream.recv(65536)
                    if not data:
                        return
                    client.sendall(data)
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        return
                    arrived = time.monotonic()
                    upstream.sendall(data)
                    pending += data
                    if not setup_done:
                        if len(pending) < 12:
                            continue
                        order = "<" if pending[0] == ord("l") else ">"
                        name_len, data_len = struct.unpack(order + "HH", pending[6:10])
                        size = 12 + (name_len + 3) // 4 * 4 + (data_len + 3) // 4 * 4
                        if len(pending) < size:
                            continue
                        del pending[:size]
                        setup_done = True
                    self._parse(pending, order, pid, arrived)
        except OSError:
            return
        finally:
            client.close()
            upstream.close()

    def _parse(self, pending, order, pid, arrived):
        at = 0
        while len(pending) - at >= 4:
            opcode, minor = pending[at], pending[at + 1]
            (units,) = struct.unpack(order + "H", pending[at + 2:at + 4])
            if units == 0:  # BIG-REQUESTS: the length follows as 32 bits
                if len(pending) - at < 8:
                    break
                (units,) = struct.unpack(order + "I", pending[at + 4:at + 8])
            size = units * 4
            if size < 4 or len(pending) - at < size:
                break
            if opcode == 72 or (opcode == self.shm_opcode and minor == 3):
                with self.lock:
                    self.presents.setdefault(pid, []).append(arrived)
            at += size
        del pending[:at]


def shm_opcode(display_name):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.POINTER(ctypes.c_int)] * 3
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    major, event, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    found = x11.XQueryExtension(display, b"MIT-SHM", ctypes.byref(major), ctypes.byref(event),
                                ctypes.byref(error))
    x11.XCloseDisplay(display)
    return major.value if found else -1


# ------------------------------------------------------------------ runs


class Run:
    """A program on a pty of its own (its controlling terminal), so that keys
    come from its window, or from the pty when there is no display."""

    def __init__(self, argv, display=None, size=(80, 24), pixels=(0, 0), answer=b""):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", size[1], size[0], pixels[0], pixels[1]))
        # What the terminal answers to the program's questions at the start
        # (DA1 last); none: a terminal that knows none of them but DA1.
        self.answer = answer or b"\x1b[?62;22c"
        env = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY}
        if display:
            env["DISPLAY"] = display
        env.setdefault("LANG", "C.UTF-8")

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                                        env=env, preexec_fn=own_terminal, close_fds=True)
        os.close(slave)
        self.pid = self.process.pid
        self.refreshes = []  # arrival times of ESC[?2026h on the pty
        self.marker = BEGIN
        self.received = []  # (arrival time, bytes) of every read
        self.stalled = threading.Event()
        self.closed = False
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        tail = b""
        while not self.closed:
            if self.stalled.is_set():
                time.sleep(0.001)
                continue
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            arrived = time.monotonic()
            if self.answer and b"\x1b[c" in tail + chunk:
                os.write(self.master, self.answer)
                self.answer = b""
            data = tail + chunk
            self.refreshes.extend([arrived] * data.count(self.marker))
            self.received.append((arrived, len(chunk)))
            tail = data[-(len(self.marker) - 1):]

    def bytes_since(self, begin):
        return sum(n for t, n in self.received if t >= begin)

    def type(self, data):
        os.write(self.master, data)

    def cpu(self, seconds):
        before = cpu_seconds(self.pid)
        start = time.monotonic()
        time.sleep(seconds)
        return (cpu_seconds(self.pid) - before) / (time.monotonic() - start) * 100

    def end_by_signal(self, sig=signal.SIGTERM):
        """Milliseconds from the signal to the exit, and the exit status."""
        exit_fd = os.pidfd_open(self.pid)
        try:
            sent = time.monotonic()
            os.kill(self.pid, sig)
            ready, _, _ = select.select([exit_fd], [], [], 5)
            ended = time.monotonic()
        finally:
            os.close(exit_fd)
        status = self.process.wait(5) if ready else None
        return (ended - sent) * 1000 if ready else float("inf"), status

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)
        self.closed = True
        self.reader.join(1)
        os.close(self.master)


def window_of(display, pid, timeout=10):
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                         env=env, capture_output=True, timeout=timeout, text=True).stdout.split()
    if not out:
        raise SystemExit(f"no window of process {pid}")
    window = out[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=10)
    return window


def taps(keys, keysym, count, gap):
    for _ in range(count):
        keys.tap(keysym)
        time.sleep(gap)


# ------------------------------------------------------------------ scenarios


def window_scenarios(rays, baseline, screen, proxy, keys, seconds):
    rows = []

    def start(argv):
        run = Run(argv, display=proxy.name)
        window = window_of(screen.name, run.pid)
        time.sleep(1.0)  # the drawing is over and the animation runs
        return run, window

    def intervals(run, seconds):
        begin = time.monotonic()
        time.sleep(seconds)
        times = [t for t in proxy.times(run.pid) if t >= begin]
        return [(b - a) * 1000 for a, b in zip(times, times[1:])], len(times) / seconds

    # Start speed: intervals and CPU, then the end by a signal.
    for name, argv in (("rays", [rays]), ("baseline", [baseline, "window", str(START_PERIOD_US)])):
        run, _ = start(argv)
        gaps, _ = intervals(run, seconds)
        cpu = run.cpu(seconds)
        latency, status = run.end_by_signal()
        run.stop()
        rows.append((name, "window start speed: present interval p50 / p99 ms",
                     f"{statistics.median(gaps):.2f} / {percentile(gaps, 0.99):.2f}"
                     f" (min {min(gaps):.2f}, max {max(gaps):.2f}, n {len(gaps)})"))
        rows.append((name, "window start speed: CPU % of a core", f"{cpu:.2f}"))
        rows.append((name, "window: SIGTERM to exit, ms (status)", f"{latency:.1f} ({status})"))

    # Fastest speed: presents per second.
    for name, argv in (("rays", [rays]), ("baseline", [baseline, "window", str(REFRESH_US)])):
        run, _ = start(argv)
        if name == "rays":
            taps(keys, XK_RIGHT, 5, 0.1)
            time.sleep(0.3)
        gaps, rate = intervals(run, seconds)
        cpu = run.cpu(seconds)
        run.stop()
        rows.append((name, "window fastest: presents per second (interval p50 / max ms)",
                     f"{rate:.1f} ({statistics.median(gaps):.2f} / {max(gaps):.2f})"))
        rows.append((name, "window fastest: CPU % of a core", f"{cpu:.2f}"))

    # Slowest speed: CPU.
    for name, argv in (("rays", [rays]), ("baseline", [baseline, "window", str(SLOWEST_PERIOD_US)])):
        run, _ = start(argv)
        if name == "rays":
            for delay in (23, 46, 92, 184, 368):  # one press per frame
                keys.tap(XK_LEFT)
                time.sleep(1.5 * delay / 1000 + 0.05)
            time.sleep(1.0)
        cpu = run.cpu(max(seconds, 4 * SLOWEST_PERIOD_US / 1e6))
        run.stop()
        rows.append((name, "window slowest (Left x 5): CPU % of a core", f"{cpu:.2f}"))

    # Unmapped at the start speed: CPU.
    for name, argv in (("rays", [rays]), ("baseline", [baseline, "window", str(START_PERIOD_US)])):
        run, window = start(argv)
        subprocess.run(["xdotool", "windowunmap", "--sync", window],
                       env=dict(os.environ, DISPLAY=screen.name), timeout=10)
        time.sleep(0.5)
        before = len(proxy.times(run.pid))
        cpu = run.cpu(seconds)
        presented = len(proxy.times(run.pid)) - before
        run.stop()
        rows.append((name, "window unmapped: CPU % of a core (presents meanwhile)",
                     f"{cpu:.2f} ({presented})"))
    return rows


def process_cpu(pids, seconds):
    """Per cent of a core, of the processes together, over `seconds`."""
    before = sum(cpu_seconds(p) for p in pids)
    start = time.monotonic()
    time.sleep(seconds)
    return (sum(cpu_seconds(p) for p in pids) - before) / (time.monotonic() - start) * 100


def wine_server_of(prefix):
    """The process id of the Wine server of `prefix` (other prefixes may have
    theirs on the machine)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    raise SystemExit(f"no Wine server runs for {prefix}")


def windows_scenarios(rays, exes, screen, proxy, seconds, rounds):
    """The Linux window and each rays.exe under Wine at the start speed, in
    turns. The Wine server's time is counted during every turn: during the
    Linux window's it is what the server spends with no rays.exe running (its
    services' own), so that what it spends for rays.exe is the difference."""
    prefix = tempfile.mkdtemp(prefix="rays-wine-")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=screen.name,
               WINEDLLOVERRIDES="winemenubuilder.exe=d")
    os.makedirs(os.path.join(prefix, "home"), exist_ok=True)
    env["HOME"] = os.path.join(prefix, "home")
    subprocess.run([str(ROOT / "scripts" / "wine-run.sh"), prefix, "cmd", "/c", "exit", "0"],
                   env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    server = wine_server_of(prefix)
    names = ["rays.exe"] if len(exes) == 1 else [f"rays.exe {n + 1}" for n in range(len(exes))]
    programs = [("rays", [rays])] + [(name, ["wine", exe]) for name, exe in zip(names, exes)]
    gaps = {name: [] for name, _ in programs}
    own = {name: [] for name, _ in programs}
    served = {name: [] for name, _ in programs}  # the server's time during the turn
    try:
        for _ in range(rounds):
            for name, argv in programs:
                saved = {k: os.environ.get(k) for k in ("WINEPREFIX", "WINEDEBUG", "HOME")}
                os.environ.update({k: env[k] for k in saved})
                try:
                    run = Run(argv, display=proxy.name)
                finally:
                    for k, v in saved.items():
                        if v is None:
                            os.environ.pop(k, None)
                        else:
                            os.environ[k] = v
                window_of(screen.name, run.pid, timeout=20)
                time.sleep(1.0)
                begin = time.monotonic()
                time.sleep(seconds)
                times = [t for t in proxy.times(run.pid) if t >= begin]
                gaps[name].extend((b - a) * 1000 for a, b in zip(times, times[1:]))
                before = (cpu_seconds(run.pid), cpu_seconds(server), time.monotonic())
                time.sleep(seconds)
                after = (cpu_seconds(run.pid), cpu_seconds(server), time.monotonic())
                own[name].append((after[0] - before[0]) / (after[2] - before[2]) * 100)
                served[name].append((after[1] - before[1]) / (after[2] - before[2]) * 100)
                run.stop()
    finally:
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=30)
        subprocess.run(["rm", "-rf", prefix])
    rows = []
    median = statistics.median
    linux = median(own["rays"])
    idle = median(served["rays"])
    for name, _ in programs:
        if gaps[name]:
            rows.append((name, "window start speed: present interval p50 / p99 ms",
                         f"{median(gaps[name]):.2f} / {percentile(gaps[name], 0.99):.2f}"
                         f" (min {min(gaps[name]):.2f}, max {max(gaps[name]):.2f},"
                         f" n {len(gaps[name])})"))
        rows.append((name, "window start speed: CPU % of a core",
                     f"{median(own[name]):.2f} (median of {len(own[name])})"))
    rows.append(("wineserver", "Wine server alone (its services), CPU % of a core",
                 f"{idle:.2f} (median of {len(served['rays'])}, while rays ran)"))
    for name, _ in programs[1:]:
        total = median([a + b for a, b in zip(own[name], served[name])])
        share = median([a + b - idle for a, b in zip(own[name], served[name])])
        rows.append((name, "with the Wine server's time: CPU % of a core",
                     f"{total:.2f}; with only what it adds: {share:.2f}"))
        rows.append((name, "x the Linux window (alone / +server / +server's added)",
                     f"{median(own[name]) / linux:.2f} / {total / linux:.2f} / {share / linux:.2f}"))
    return rows


def terminal_scenarios(rays, baseline, seconds, before=None):
    rows = []
    earlier = (("before", [before]),) if before else ()
    for name, argv in (("rays", [rays]), *earlier,
                       ("baseline", [baseline, "terminal", str(START_PERIOD_US)]),
                       ("premade", [baseline, "braille", str(START_PERIOD_US)])):
        run = Run(argv, size=TERMINAL)
        time.sleep(1.0)
        cpu = run.cpu(seconds)
        latency, status = run.end_by_signal()
        run.stop()
        rows.append((name, "terminal start speed: CPU % of a core", f"{cpu:.2f}"))
        rows.append((name, "terminal: SIGTERM to exit, ms (status)", f"{latency:.1f} ({status})"))

    for name, argv in (("rays", [rays]), *earlier,
                       ("baseline", [baseline, "terminal", str(REFRESH_US)]),
                       ("premade", [baseline, "braille", str(REFRESH_US)])):
        run = Run(argv, size=TERMINAL)
        time.sleep(1.0)
        if name in ("rays", "before"):
            for _ in range(5):
                run.type(RIGHT)
                time.sleep(0.1)
            time.sleep(0.3)
        begin = time.monotonic()
        cpu = run.cpu(seconds)
        times = [t for t in run.refreshes if t >= begin]
        gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
        # A terminal that stops reading for a while, then a signal: the end
        # must not wait for the terminal.
        run.stalled.set()
        time.sleep(1.0)
        latency, status = run.end_by_signal()
        run.stalled.clear()
        run.stop()
        rows.append((name, "terminal fastest: writes per second (longest gap ms)",
                     f"{len(times) / seconds:.1f} ({max(gaps) if gaps else float('nan'):.1f})"))
        rows.append((name, "terminal fastest: CPU % of a core", f"{cpu:.2f}"))
        rows.append((name, "terminal stalled 1 s: SIGTERM to exit, ms (status)",
                     f"{latency:.1f} ({status})"))
    return rows


# A terminal of 96 x 37 cells of 10 x 20 pixels: the picture is 960 x 720.
PIXEL_TERMINAL = (96, 37)
PIXEL_AREA = (960, 740)
ANSWERS = {
    "sixel": b"\x1b[?2;0;2000;2000S\x1b[?2;0;960;740S\x1b[?62;4;22c",
    "kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[?62;22c",
}
# What one refresh of each begins with.
MARKERS = {"sixel": BEGIN, "kitty": b"\x1b[48;2;0;0;0m\x1b[H "}


def pixel_scenarios(rays, baseline, build, seconds):
    """sixel and kitty on a pseudo-terminal that answers as such a terminal
    does: CPU at the start speed beside a writer of the same frames made
    beforehand, bytes per refresh, and (sixel) against the cheapest sixel."""
    rows = []
    cheapest = subprocess.run([str(build / "bench" / "sixel-cheapest"), "960", "720", "0", "0"],
                              capture_output=True, text=True, timeout=120).stdout.split()
    cheapest_mean = statistics.mean(int(n) for n in cheapest) if cheapest else float("nan")
    for how in ("sixel", "kitty"):
        for name, argv in (("rays", [rays]), ("premade", [baseline, how, str(START_PERIOD_US)])):
            run = Run(argv, size=PIXEL_TERMINAL, pixels=PIXEL_AREA,
                      answer=ANSWERS[how] if name == "rays" else b"")
            run.marker = MARKERS[how]
            time.sleep(2.0)  # the drawing is over, and every page was sent once
            begin = time.monotonic()
            cpu = run.cpu(seconds)
            ended = time.monotonic()
            refreshes = [t for t in run.refreshes if begin <= t < ended]
            sent = run.bytes_since(begin)
            run.stop()
            rate = len(refreshes) / (ended - begin)
            per = sent / len(refreshes) if refreshes else float("nan")
            rows.append((name, f"{how} start speed: CPU % of a core", f"{cpu:.2f}"))
            rows.append((name, f"{how} start speed: refreshes per second, bytes per refresh",
                         f"{rate:.1f}, {per:.0f}"))
            if how == "sixel" and name == "rays":
                rows.append((name, "sixel bytes per refresh / the cheapest sixel of the page",
                             f"{per / cheapest_mean:.3f} ({per:.0f} / {cheapest_mean:.0f})"))
    return rows


PAIRED = (("braille start", "braille", START_PERIOD_US), ("braille fastest", "braille", REFRESH_US),
          ("sixel start", "sixel", START_PERIOD_US), ("kitty start", "kitty", START_PERIOD_US))


def pin(pid, core):
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(task), {core})
        except OSError:
            pass


def paired_cpu_scenarios(rays, before, baseline, rounds, seconds):
    """CPU beside the writer of pre-made bytes, all at the same time and each
    round on cores of their own: run alone in turn, the machine's noise falls
    on each program differently, and one run's ratio moves by a third. Here
    copy k of every program shares core k (a share of a per cent each, they
    never wait for one another), so a core's neighbours and clock weigh on
    all alike; two copies, and new cores every round."""
    rows = []
    cores = sorted(os.sched_getaffinity(0))
    for scenario, how, period in PAIRED:
        programs = [("rays", [rays])]
        if before and how == "braille":
            programs.append(("before", [before]))
        programs.append(("premade", [baseline, how, str(period)]))
        ratios = {name: [] for name, _ in programs}
        for number in range(rounds):
            runs = []
            for name, argv in programs:
                for copy in range(2):
                    if how == "braille":
                        run = Run(argv, size=TERMINAL)
                    else:
                        run = Run(argv, size=PIXEL_TERMINAL, pixels=PIXEL_AREA,
                                  answer=ANSWERS[how] if name != "premade" else b"")
                    pin(run.pid, cores[(number * 5 + copy) % len(cores)])
                    runs.append((name, run))
            time.sleep(1.0)
            if period == REFRESH_US:
                for _ in range(5):
                    for name, run in runs:
                        if name != "premade":
                            run.type(RIGHT)
                    time.sleep(0.1)
            time.sleep(1.0)
            start = [cpu_seconds(run.pid) for _, run in runs]
            begin = time.monotonic()
            time.sleep(seconds)
            spent = time.monotonic() - begin
            shares = {}
            for (name, run), first in zip(runs, start):
                shares.setdefault(name, []).append((cpu_seconds(run.pid) - first) / spent * 100)
            for _, run in runs:
                run.stop()
            writer = statistics.mean(shares["premade"])
            for name in ratios:
                ratios[name].append(statistics.mean(shares[name]) / writer)
        for name, values in ratios.items():
            if name != "premade":
                rows.append((name, f"paired CPU, {scenario}: x the premade writer, median (range)",
                             f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f}), "
                             f"{rounds} rounds"))
    return rows


XK_RETURN = 0xFF0D


def traced(rays, log):
    """A program that runs rays with its writes timestamped by strace (only
    the writes are stopped for, so the rest runs at full speed)."""
    script = pathlib.Path(log).with_suffix(".sh")
    script.write_text(f"#!/bin/sh\nexec strace -qq -f --seccomp-bpf -e trace=write -e signal=none "
                      f"-ttt -o {log} -- {rays} \"$@\"\n")
    script.chmod(0o755)
    return str(script)


def frame_writes(log, marker, begin, end):
    """Times of the writes in strace's log that begin a frame, between two
    moments of the wall clock."""
    times = []
    for line in open(log, errors="replace"):
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[2].startswith(f'write(1, "{marker}'):
            t = float(parts[1])
            if begin <= t < end:
                times.append(t)
    return times


def real_terminal_scenarios(rays, before, seconds, trials):
    """In the real terminals: the picture's size and exactness, frames
    written per second at the start speed (kitty, xterm), and Esc and Enter
    to the end (kitty, foot), the program before this change beside it."""
    import pixel_terminals as pt
    rows = []
    markers = {"kitty": "\\33_Ga=a", "xterm": "\\33[?2026h", "foot": "\\33[?2026h"}
    for name in ("kitty", "xterm", "foot"):
        terminal = pt.TERMINALS[name]()
        keys = KeyInjector(terminal.screen.name)
        try:
            pid = terminal.start_rays()
            number, _, place = terminal.shown_page()
            x, y, w, h = place
            rows.append(("rays", f"{name}: picture w x h at x, y; 4:3 off by (rows)",
                         f"{w} x {h} at {x}, {y}; {abs(h - w * 3 / 4):.2f}; page {number} exact"
                         f"{' (colours within 1/255)' if terminal.tolerance else ' (colours exact)'}"))
            terminal.press("Escape")
            terminal.finish_run(pid)

            if name in ("kitty", "xterm"):
                with tempfile.TemporaryDirectory() as folder:
                    log = os.path.join(folder, "writes.log")
                    pid = terminal.start_rays(binary=traced(rays, log))
                    time.sleep(2.5)
                    begin = time.time()
                    time.sleep(seconds)
                    end = time.time()
                    terminal.press("Escape")
                    terminal.finish_run(pid)
                    times = frame_writes(log, markers[name], begin, end)
                gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
                rows.append(("rays", f"{name}: frames written per second at 23 ms (longest gap ms)",
                             f"{len(times) / (end - begin):.2f} ({max(gaps) if gaps else float('nan'):.1f})"))

            if name in ("kitty", "foot"):
                subprocess.run(["xdotool", "windowfocus", "--sync", str(terminal.window)],
                               env=terminal.screen.env, timeout=10)
                for label, binary in (("rays", rays), ("before", before)):
                    if not binary:
                        continue
                    ends = {XK_ESCAPE: [], XK_RETURN: []}
                    for trial in range(trials):
                        for keysym in (XK_ESCAPE, XK_RETURN):
                            pid = terminal.start_rays(binary=binary)
                            time.sleep(1.8 + 0.023 * (trial % 7) / 7)
                            exit_fd = os.pidfd_open(pid)
                            pressed = keys.tap(keysym)
                            ready, _, _ = select.select([exit_fd], [], [], 5)
                            ended = time.monotonic()
                            os.close(exit_fd)
                            if ready:
                                ends[keysym].append((ended - pressed) * 1000)
                            terminal.finish_run(pid)
                    for keysym, what in ((XK_ESCAPE, "Esc"), (XK_RETURN, "Enter")):
                        got = ends[keysym]
                        rows.append((label, f"{name}: {what} to the end, ms median (min-max, n)",
                                     f"{statistics.median(got):.1f} ({min(got):.1f}-{max(got):.1f}, "
                                     f"{len(got)})" if got else "no end"))
        finally:
            keys.close()
            terminal.close()
    return rows


def copy_to_present(rays, screen, seconds):
    """Milliseconds from each page copy of the animation to the present that
    follows it, from uprobes on the program's own functions."""
    sdl = ctypes.util.find_library("SDL2-2.0") or "libSDL2-2.0.so.0"
    sdl_path = next((str(p) for d in ("/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib")
                     for p in pathlib.Path(d).glob(sdl + "*")), None)
    symbols = subprocess.run(["nm", rays], capture_output=True, text=True).stdout.split("\n")
    copy = next((line.split()[-1] for line in symbols if "PagedDisplay8copyPage" in line), None)
    if not (sdl_path and copy) or subprocess.run(["which", "perf"], capture_output=True).returncode:
        return [("rays", "window start speed: page copy -> present, ms", "skipped (no perf)")]
    group = f"pacing{os.getpid()}"
    added = []
    for event, binary, symbol in (("copy", rays, copy), ("present", sdl_path, "SDL_UpdateWindowSurface")):
        result = subprocess.run(["perf", "probe", "-q", "-x", binary, "--no-demangle", "-a",
                                 f"{group}:{event}={symbol}"], capture_output=True, text=True)
        if result.returncode == 0:
            added.append(f"{group}:{event}")
    try:
        if len(added) < 2:
            return [("rays", "window start speed: page copy -> present, ms", "skipped (perf probe failed)")]
        run = Run([rays], display=screen.name)
        window_of(screen.name, run.pid)
        time.sleep(1.0)
        with tempfile.NamedTemporaryFile(suffix=".data") as data:
            subprocess.run(["perf", "record", "-q", "-o", data.name, "-e", added[0], "-e", added[1],
                            "-p", str(run.pid), "--", "sleep", str(seconds)], capture_output=True)
            run.stop()
            script = subprocess.run(["perf", "script", "-i", data.name, "-F", "time,event"],
                                    capture_output=True, text=True).stdout
    finally:
        for event in added:
            subprocess.run(["perf", "probe", "-q", "-d", event], capture_output=True)
    events = []
    for line in script.splitlines():
        parts = line.replace(":", " ").split()
        if len(parts) >= 2:
            events.append((float(parts[0]), "copy" if "copy" in line else "present"))
    delays = [(later[0] - first[0]) * 1000 for first, later in zip(events, events[1:])
              if first[1] == "copy" and later[1] == "present"]
    copies = sum(1 for _, kind in events if kind == "copy")
    if not delays:
        return [("rays", "window start speed: page copy -> present, ms", f"no presents ({copies} copies)")]
    return [("rays", "window start speed: page copy -> present, ms (median, min-max)",
             f"{statistics.median(delays):.2f} ({min(delays):.2f}-{max(delays):.2f}), "
             f"{len(delays)} of {copies} copies presented before the next")]


def drawing_phase(build, screen):
    """Milliseconds per drawing: on the platform in the window, and the core alone."""
    def benchmark(binary, name, display=None):
        master, slave = pty.openpty()
        env = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY}
        if display:
            env["DISPLAY"] = display
        # The platform writes to standard output too: the figures go to a file.
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            try:
                subprocess.run([str(binary), f"--benchmark_filter=^{name}(/|$)",
                                f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                               stdin=slave, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env, timeout=300)
            finally:
                os.close(slave)
                os.close(master)
            try:
                results = json.load(open(out.name))["benchmarks"]
            except (ValueError, KeyError):
                results = []
        times = [b["real_time"] for b in results if b.get("run_type") == "iteration"]
        return times[0] if times else float("nan")

    window = benchmark(build / "bench" / "platform_bench", "BM_drawFigureSetOnThePlatform",
                       screen.name)
    core = benchmark(build / "bench" / "core_bench", "BM_drawFigureSet")
    return [("rays", "drawing phase in the window, ms (core alone)",
             f"{window:.1f} ({core:.1f}, x {window / core:.2f})")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--rays", help="the program to measure (default: BUILD/src/rays)")
    parser.add_argument("--bench-build", help="where platform_bench is (default: BUILD)")
    parser.add_argument("--seconds", type=float, default=5.0, help="length of each measurement")
    parser.add_argument("--terminal-only", action="store_true",
                        help="only the terminal's scenarios, braille, sixel and kitty")
    parser.add_argument("--real-terminals", action="store_true",
                        help="also in kitty, xterm and foot (scripts/install-deps.sh --test)")
    parser.add_argument("--before", help="the program before a change, for Esc and Enter beside it")
    parser.add_argument("--trials", type=int, default=8, help="presses of Esc and of Enter")
    parser.add_argument("--windows-exe", action="append", default=[],
                        help="rays.exe, to measure under Wine beside rays; again for another")
    parser.add_argument("--windows-only", action="store_true",
                        help="with --windows-exe: only the two windows at the start speed")
    parser.add_argument("--rounds", type=int, default=3,
                        help="with --windows-exe: turns of each window")
    parser.add_argument("--paired-cpu", type=int, metavar="ROUNDS",
                        help="with --terminal-only: the terminal's CPU beside the premade writer, "
                             "all at once, in this many rounds")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    rays = str(pathlib.Path(args.rays).resolve()) if args.rays else str(build / "src" / "rays")
    baseline = str(build / "bench" / "baseline-presenter")

    if args.terminal_only:
        print(f"rays {rays}\nbaseline {baseline}\n{os.cpu_count()} cores, {args.seconds:.0f} s each")
        if args.paired_cpu:
            rows = paired_cpu_scenarios(rays, args.before, baseline, args.paired_cpu, args.seconds)
        else:
            rows = terminal_scenarios(rays, baseline, args.seconds, args.before)
            rows += pixel_scenarios(rays, baseline, build, args.seconds)
        if args.real_terminals:
            os.environ.setdefault("RAYS_SNAPSHOT_BIN", str(build / "tools" / "rays-snapshot"))
            rows += real_terminal_scenarios(rays, args.before, args.seconds, args.trials)
        width = max(len(what) for _, what, _ in rows)
        for name, what, value in rows:
            print(f"{what:<{width}}  {name:<8}  {value}")
        return

    screen = Xvfb()
    proxy = ImageRequestProxy(screen, shm_opcode(screen.name))
    keys = KeyInjector(screen.name)
    print(f"rays {rays}\nbaseline {baseline}\nXvfb {screen.name} {SCREEN[0]}x{SCREEN[1]}, "
          f"terminal {TERMINAL[0]}x{TERMINAL[1]}, {os.cpu_count()} cores, {args.seconds:.0f} s each")
    try:
        rows = []
        if args.windows_exe:
            exes = [str(pathlib.Path(exe).resolve()) for exe in args.windows_exe]
            for number, exe in enumerate(exes, 1):
                print(f"rays.exe {number} {exe}" if len(exes) > 1 else f"rays.exe {exe}")
            rows += windows_scenarios(rays, exes, screen, proxy, args.seconds, args.rounds)
        if not args.windows_only:
            rows += window_scenarios(rays, baseline, screen, proxy, keys, args.seconds)
            rows += terminal_scenarios(rays, baseline, args.seconds, args.before)
            rows += pixel_scenarios(rays, baseline, build, args.seconds)
            if args.real_terminals:
                os.environ.setdefault("RAYS_SNAPSHOT_BIN", str(build / "tools" / "rays-snapshot"))
                rows += real_terminal_scenarios(rays, args.before, args.seconds, args.trials)
            rows += copy_to_present(rays, screen, args.seconds)
            rows += drawing_phase(pathlib.Path(args.bench_build or build).resolve(), screen)
    finally:
        keys.close()
        proxy.stop()
        screen.stop()
    width = max(len(what) for _, what, _ in rows)
    names = max([8] + [len(name) for name, _, _ in rows])
    for name, what, value in rows:
        print(f"{what:<{width}}  {name:<{names}}  {value}")


if __name__ == "__main__":
    main()
