"""Figures for the notes, not a test: how rays behaves in a real window on a
private Xvfb, seen from outside.

  - CPU use of rays (and of the X server) while it animates, at the start
    speed, after Left x3 and after Right x5;
  - the frame period from the window's page changes, at the start speed and
    after Left presses;
  - the time from an Escape key event to the process exit, over several runs.

Run:  RAYS_BIN=build/src/rays RAYS_SNAPSHOT_BIN=build/src/rays-snapshot \\
      python3 tests/e2e/measure_window.py [--runs N]
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import time

import harness

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
XK_ESCAPE = 0xFF1B


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_share(pids, seconds):
    before = [cpu_seconds(p) for p in pids]
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    return [(cpu_seconds(p) - b) / wall * 100 for p, b in zip(pids, before)]


class KeyInjector:
    """XTest key events straight from Xlib, so the moment of the press is
    known to the microsecond (xdotool adds its own start-up)."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())

    def tap(self, keysym):
        """Presses and releases the key; returns the time the press went out."""
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x11.XFlush(self.display)
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.display)


def press_spaced(run, key, delays):
    for delay_ms in delays:
        run.press(key)
        time.sleep(1.5 * delay_ms / 1000 + 0.05)


def period_report(watch, seconds, steps):
    seen, looks = watch.watch(seconds)
    period = harness.frame_period(seen)
    gaps = harness.intervals([t for t, _ in seen[1:]])
    skipped = harness.frames_advanced(seen) - (len([p for _, p in seen if p]) - 1)
    text = (f"{steps:4d} steps: mean period {period * 1000:8.2f} ms "
            f"(overhead {period * 1000 - steps:6.2f} ms/frame) over "
            f"{harness.frames_advanced(seen)} frames, {looks} looks")
    if gaps:
        text += (f"; change gaps median {harness.median(gaps) * 1000:.2f}, "
                 f"min {min(gaps) * 1000:.2f}, max {max(gaps) * 1000:.2f} ms")
    if skipped:
        text += f"; {skipped} frames fell between two looks"
    return text


def measure_speeds(screen, pages):
    print("== CPU use (percent of one core, over 5 s each, no captures meanwhile)")
    with harness.WindowRun(screen) as run:
        run.find_window()
        run.focus()
        time.sleep(0.5)
        pids = [run.process.pid, screen.process.pid]
        rays, xvfb = cpu_share(pids, 5)
        print(f"  start (23 steps):       rays {rays:5.1f} %   Xvfb {xvfb:5.1f} %")
        press_spaced(run, "Left", [23, 46, 92])
        time.sleep(0.2)
        rays, xvfb = cpu_share(pids, 5)
        print(f"  after Left x3 (184):    rays {rays:5.1f} %   Xvfb {xvfb:5.1f} %")
        press_spaced(run, "Right", [184, 92, 46, 23, 12])
        time.sleep(0.1)
        rays, xvfb = cpu_share(pids, 5)
        print(f"  after Right x5 (6):     rays {rays:5.1f} %   Xvfb {xvfb:5.1f} %")
        run.press("Escape")
        run.wait(3)

    print("== frame period from outside (one window row captured per look)")
    with harness.WindowRun(screen) as run:
        run.find_window()
        run.focus()
        time.sleep(0.5)
        watch = harness.PageWatch(run, pages)
        print("  " + period_report(watch, 3, 23))
        for presses in range(1, 6):
            press_spaced(run, "Left", [23 * 2 ** (presses - 1)])
            steps = 23 * 2 ** presses
            time.sleep(steps / 1000 * 1.5)
            print("  " + period_report(watch, max(2.0, steps / 1000 * 5), steps))
        run.press("Escape")
        run.wait(3)


def measure_exit_latency(screen, runs):
    print(f"== Escape key event to process exit, {runs} runs")
    keys = KeyInjector(screen.name)
    latencies = []
    try:
        for _ in range(runs):
            with harness.WindowRun(screen) as run:
                run.find_window()
                run.focus()
                time.sleep(0.5)
                exit_fd = os.pidfd_open(run.process.pid)
                try:
                    pressed = keys.tap(XK_ESCAPE)
                    ready, _, _ = select.select([exit_fd], [], [], 5)
                    ended = time.monotonic()
                finally:
                    os.close(exit_fd)
                if not ready:
                    print("  a run did not end within 5 s")
                    continue
                status = run.wait(1)
                latencies.append((ended - pressed) * 1000)
                if status != 0:
                    print(f"  a run ended with status {status}")
    finally:
        keys.close()
    if latencies:
        print(f"  median {harness.median(latencies):.1f} ms, max {max(latencies):.1f} ms, "
              f"min {min(latencies):.1f} ms; all: "
              + ", ".join(f"{v:.1f}" for v in latencies))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=9, help="runs for the exit latency")
    args = parser.parse_args()
    screen = harness.virtual_screen()
    pages = harness.snapshot_pages()
    print(f"rays: {harness.rays_binary()} on Xvfb {screen.name}, {os.cpu_count()} cores")
    measure_speeds(screen, pages)
    measure_exit_latency(screen, args.runs)


if __name__ == "__main__":
    main()
