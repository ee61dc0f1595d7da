#!/usr/bin/env python3
"""Measures what the terminal picture costs: not a test, a report.

    measure_terminal.py RAYS_BIN [SECONDS]

Runs the program with its standard input and output on a pseudo-terminal of
a set size (160x60, the full picture, and 80x24) and no graphical display,
drains everything it writes, and reports per size:
  - the first refresh and a full redraw of an animation frame, in bytes,
  - refreshes (ESC[?2026h brackets) per second and bytes per refresh and per
    second while it animates at the start speed, and again at the fastest
    speed (Right until the frame delay is 1), where the refresh limit rules,
  - the processor time it used while animating (utime + stime from
    /proc/PID/stat), as a share of one processor and per refresh; the latter
    is an upper bound on one refresh's cost, since it also pays for the page
    copies, the key polls and the waits.
Esc ends each run; its exit status is checked.
"""

import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

BEGIN = b"\x1b[?2026h"
END = b"\x1b[?2026l"
RIGHT = b"\x1b[C"
ESC = b"\x1b"
CLEAR = b"\x1b[2J"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, utime 14 and stime 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


class Run:
    def __init__(self, rays_bin, cols, rows):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([rays_bin], stdin=slave, stdout=slave, stderr=slave, env=env,
                                        preexec_fn=own_terminal, close_fds=True)
        os.close(slave)
        self.data = bytearray()

    def drain(self, seconds):
        """Reads for this long; returns the bytes that came."""
        start = len(self.data)
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    break  # the program has gone and the pty with it
                if not chunk:
                    break
                self.data += chunk
        return bytes(self.data[start:])

    def type(self, key):
        os.write(self.master, key)

    def finish(self):
        self.type(ESC)
        deadline = time.monotonic() + 5
        while self.process.poll() is None and time.monotonic() < deadline:
            self.drain(0.05)
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(5)
            status = "killed: Esc did not end it"
        else:
            status = self.process.returncode
        os.close(self.master)
        return status


def split_refreshes(stream):
    """The whole refreshes in a stretch of output, each from its ESC[?2026h
    to its ESC[?2026l."""
    refreshes = []
    at = stream.find(BEGIN)
    while at >= 0:
        end = stream.find(END, at)
        if end < 0:
            break
        refreshes.append(stream[at:end + len(END)])
        at = stream.find(BEGIN, end)
    return refreshes


def refresh_sizes(stream):
    return [len(refresh) for refresh in split_refreshes(stream)]


def describe(name, stream, seconds, cpu):
    sizes = refresh_sizes(stream)
    count = stream.count(BEGIN)
    if not sizes:
        return f"  {name}: no refreshes in {seconds:.1f} s"
    return (f"  {name}: {count / seconds:.1f} refreshes/s, {len(stream) / seconds / 1024:.1f} KiB/s; "
            f"bytes per refresh median {statistics.median(sizes):.0f} (min {min(sizes)}, max {max(sizes)}); "
            f"processor {100 * cpu / seconds:.1f}% of one core, {1e6 * cpu / max(count, 1):.0f} us per refresh")


def measure(rays_bin, cols, rows, seconds):
    print(f"{cols}x{rows}:")
    run = Run(rays_bin, cols, rows)
    pid = run.process.pid
    # The drawing takes a moment; the animation is running well before this.
    warm = run.drain(1.0)
    first = refresh_sizes(warm)
    print(f"  first refresh (full redraw, the page as the drawing starts): {first[0] if first else 'none'} bytes; "
          f"{len(warm)} bytes in the first second")

    cpu0 = cpu_seconds(pid)
    start = run.drain(seconds)
    print(describe("start speed (frame delay 23)", start, seconds, cpu_seconds(pid) - cpu0))

    # A window-size signal makes the next refresh a full redraw of the page
    # on view, the cost of every resize and of coming back from a stop.
    os.kill(pid, signal.SIGWINCH)
    full = [refresh for refresh in split_refreshes(run.drain(0.2)) if CLEAR in refresh]
    print(f"  full redraw of an animation frame: {len(full[0]) if full else 'none seen'} bytes")

    # 23 -> 11.5 -> 5.75 -> 2.875 -> 1.4375 -> 1: one key per frame.
    for _ in range(5):
        run.type(RIGHT)
        run.drain(0.1)
    cpu0 = cpu_seconds(pid)
    fastest = run.drain(seconds)
    print(describe("fastest (frame delay 1)", fastest, seconds, cpu_seconds(pid) - cpu0))
    print(f"  exit status after Esc: {run.finish()}")


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    seconds = float(argv[2]) if len(argv) > 2 else 3.0
    for cols, rows in ((160, 60), (80, 24)):
        measure(argv[1], cols, rows, seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
