"""What a person's key presses must do to the animation, whatever shows it:
the schedule of presses at random moments of a frame and the frame period
each one must leave behind.  Shared by the window and the terminal tests;
the callers supply how to press a key and how to watch the pages."""

import random
import time
from concurrent.futures import ThreadPoolExecutor

START_DELAY_MS = 23
SLOW_DELAY_MS = 23 * 2 ** 5  # Left five times
PRESSES = 20
# The program's own work adds to the countdown; what a frame may take beyond
# or below the delay and still count as that delay.
SLACK_BELOW = 0.8
SLACK_ABOVE = 1.3
OVERHEAD_S = 0.004
# How many runs of the program take the slow speed's presses side by side: a
# press there waits out frames of 368 to 1472 ms, and one after another the
# runs and presses would take minutes.
SLOW_LANES = 5


def after(key, delay_ms):
    """The frame delay a speed key leaves: Left doubles, Right halves, never
    below 1."""
    return delay_ms * 2 if key == "Left" else max(1, delay_ms / 2)


def alternating(first, count=PRESSES):
    other = "Right" if first == "Left" else "Left"
    return [first if i % 2 == 0 else other for i in range(count)]


def random_moment_of_a_frame(delay_ms, rng):
    time.sleep(rng.uniform(0, delay_ms / 1000))


def reach_slow_speed(press):
    """Left five times, each with more than a frame to itself, so each meets
    a first read before the next is typed."""
    delay = START_DELAY_MS
    for _ in range(5):
        press("Left")
        time.sleep(1.5 * delay / 1000 + 0.05)
        delay *= 2
    return delay


def look_interval(delay_ms):
    """How often to look at the pages while timing frames of delay_ms: a
    fiftieth of a frame, so the times of the page changes are known within 2 %
    of a frame while a slow speed's watch leaves the processor to the
    program."""
    return delay_ms / 1000 / 50


def measured_period(watch, delay_ms):
    """The frame period watched over a few frames of delay_ms, or None when
    too few page changes were seen.  watch(seconds, interval) looks every
    interval seconds and gives (time, page) entries as harness.PageWatch.watch
    does."""
    duration = max(0.25, 2.6 * delay_ms / 1000 + 0.15)
    seen = watch(duration, look_interval(delay_ms))
    changes = [(t, page) for t, page in seen[1:] if page]
    # Each change as (time, frames since the first), counting the pages
    # skipped between two looks; a page seen again after a torn picture is no
    # new frame.
    frames, count = [], 0
    for number, (t, page) in enumerate(changes):
        count += (page - changes[number - 1][1]) % 6 if number else 0
        if not frames or count > frames[-1][1]:
            frames.append((t, count))
    if len(frames) < 2:
        return None, seen
    # The median of the slopes between every two changes (Theil and Sen): a
    # change seen late, because a busy machine was slow to show it or to
    # look, bends only the slopes through it, where the slope from the first
    # change to the last would take its whole delay.
    slopes = sorted((t2 - t1) / (n2 - n1) for i, (t1, n1) in enumerate(frames)
                    for t2, n2 in frames[i + 1:])
    middle = len(slopes) // 2
    period = slopes[middle] if len(slopes) % 2 else (slopes[middle - 1] + slopes[middle]) / 2
    return period, seen


def check_speed_presses(test, press, watch, keys, start_delay_ms, moments, first=1,
                        total=None):
    """Presses each key at a random moment of a frame, then checks the
    frame period the press leaves: one press, one change of speed.  The keys
    are presses first, first + 1, ... of total."""
    rng = random.Random(f"{moments}:{first}")
    total = total or len(keys)
    delay = start_delay_ms
    for number, key in enumerate(keys, start=first):
        random_moment_of_a_frame(delay, rng)
        press(key)
        # The next frame's first read has met the key by then.
        time.sleep(delay / 1000 + 0.04)
        expected = after(key, delay)
        period, seen = measured_period(watch, expected)
        what = (f"press {number} of {total} ({key}, from {delay} ms a frame, moments {moments}): "
                f"frames should last {expected} ms")
        test.assertIsNotNone(period, f"{what}; pages seen {[(round(t, 3), p) for t, p in seen]}")
        low = expected / 1000 * SLACK_BELOW
        high = expected / 1000 * SLACK_ABOVE + OVERHEAD_S
        test.assertTrue(low <= period <= high, f"{what}, they last {period * 1000:.1f} ms")
        delay = expected
    return delay


def side_by_side(lanes, work):
    """work(lane) for lanes 0 .. lanes - 1, each in a thread of its own; the
    first lane's failure, if any, once all have ended."""
    with ThreadPoolExecutor(max_workers=lanes) as pool:
        for done in [pool.submit(work, lane) for lane in range(lanes)]:
            done.result()


def side_by_side_values(count, make):
    """count results of make(), made side by side."""
    with ThreadPoolExecutor(max_workers=max(1, count)) as pool:
        return [done.result() for done in [pool.submit(make) for _ in range(count)]]


def speed_press_lanes(keys, lanes):
    """The presses of alternating keys shared out among lanes, each lane's an
    even stretch (first, count) of them: every lane then begins with the
    first key at the start delay, so each press meets the same key and the
    same frame delay as it would in one long run."""
    pairs = len(keys) // 2
    stretches, first = [], 0
    for lane in range(lanes):
        count = 2 * (pairs // lanes + (1 if lane < pairs % lanes else 0))
        if count:
            stretches.append((first, count))
        first += count
    stretches[-1] = (stretches[-1][0], len(keys) - stretches[-1][0])
    return stretches


def check_key_ends_runs(test, start_run, key, slow, runs, moments, lanes=1):
    """Starts the program `runs` times; each time presses key once at a
    random moment of an animation frame, at the start speed or the slow one,
    and checks that the run ends with status 0 within a frame and a bit.
    start_run(lane) gives (press, wait, describe) for a fresh run whose
    animation is on view; the runs share out among that many lanes, which
    run side by side (run n in lane (n - 1) % lanes)."""
    side_by_side(lanes, lambda lane: _key_ends_runs(test, start_run, key, slow, runs,
                                                    moments, lane, lanes))


def _key_ends_runs(test, start_run, key, slow, runs, moments, lane, lanes):
    for number in range(lane + 1, runs + 1, lanes):
        rng = random.Random(f"{moments}:{number}")
        press, wait, describe = start_run(lane)
        delay = reach_slow_speed(press) if slow else START_DELAY_MS
        random_moment_of_a_frame(delay, rng)
        press(key)
        limit = delay / 1000 + 0.5
        status = wait(limit)
        what = f"run {number} of {runs}: {key} at {delay} ms a frame (moments {moments})"
        test.assertIsNotNone(status, f"{what}: still running {limit} s later; {describe()}")
        test.assertEqual(status, 0, f"{what}: {describe()}")
