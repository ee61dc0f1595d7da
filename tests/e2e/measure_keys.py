#!/usr/bin/env python3
"""Measures how a person's single key presses fare: not a test, a report.

    measure_keys.py RAYS_BIN [RUNS] [MOMENTS]

Starts the program RUNS times (default 20) in a window on a private Xvfb,
presses one key (Return, then Escape) at a random moment of an animation
frame at the start speed, and reports how many runs ended within 0.5 s and
how long the ones that ended took.  Also reports how long a run with
standard input /dev/null and no terminal lasts by itself (at most 3 s), and
its exit status."""

import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import key_presses  # noqa: E402


def single_presses(screen, pages, key, runs, rng):
    ended = []
    for _ in range(runs):
        run = harness.WindowRun(screen)
        try:
            run.find_window()
            run.focus()
            watch = harness.PageWatch(run, pages)
            harness.wait_until(lambda: watch.page() in range(1, 7), timeout=5)
            key_presses.random_moment_of_a_frame(key_presses.START_DELAY_MS, rng)
            pressed = time.monotonic()
            run.press(key)
            if run.wait(0.5) is not None:
                ended.append(time.monotonic() - pressed)
        finally:
            run.stop()
    return ended


def dev_null_run(screen):
    started = time.monotonic()
    process = subprocess.Popen([harness.rays_binary()], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=screen.env, start_new_session=True)
    try:
        status = process.wait(timeout=3)
        return time.monotonic() - started, status
    except subprocess.TimeoutExpired:
        process.terminate()
        return None, process.wait(timeout=5)


def main(argv):
    os.environ["RAYS_BIN"] = argv[1]
    runs = int(argv[2]) if len(argv) > 2 else key_presses.PRESSES
    rng = random.Random(int(argv[3]) if len(argv) > 3 else 1)
    screen = harness.virtual_screen()
    os.environ.setdefault("RAYS_SNAPSHOT_BIN",
                          os.path.join(os.path.dirname(argv[1]), "..", "tools", "rays-snapshot"))
    pages = harness.snapshot_pages()
    for key in ("Return", "Escape"):
        ended = single_presses(screen, pages, key, runs, rng)
        timing = (f"; ended {statistics.median(ended) * 1000:.0f} ms after the press "
                  f"(median), {max(ended) * 1000:.0f} ms at most" if ended else "")
        print(f"{key} once at a random moment of a 23 ms frame: {len(ended)} of {runs} runs "
              f"ended{timing}")
    lasted, status = dev_null_run(screen)
    print("standard input /dev/null, no terminal: " +
          (f"ended by itself after {lasted:.2f} s" if lasted is not None else
           "still running after 3 s") + f", exit status {status}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
