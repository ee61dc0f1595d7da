#!/usr/bin/env python3
"""Keys a person types into the terminal picture, under tmux: a single Enter
or Esc ends the demo every time and each Left or Right press changes the
speed once, at random moments of a frame, at the start speed and at a frame
delay of 736 steps; Alt+key and the terminal's own reply strings are no Esc;
a huge paste cannot bury the Esc typed after it; and standard input /dev/null
takes keys from the terminal.

RAYS_KEY_MOMENTS picks the random moments (a new number each run otherwise); a
failure names the number."""

import os
import random
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import key_presses  # noqa: E402
from test_terminal import TerminalTestCase, wait_until  # noqa: E402

MOMENTS = int(os.environ.get("RAYS_KEY_MOMENTS") or random.randrange(1 << 30))
COLS, ROWS = 80, 24
# Panes that run side by side, one run of the program each.
PARALLEL_RUNS = key_presses.PRESSES


class TerminalKeysTestCase(TerminalTestCase):
    def start_animating(self, cols=COLS, rows=ROWS, **options):
        pane = self.start(cols, rows, **options)
        self.wait_for_picture(pane, cols, rows)
        return pane

    def status_of(self, pane):
        return pane.read("status")

    def send(self, pane, key, what):
        """Sends key to the pane; a pane that is gone fails with what became
        of its program."""
        result = self.tmux_command("send-keys", "-t", pane.name, key)
        if result.returncode != 0:
            self.fail(f"{what}: cannot send {key} to {pane.name}: "
                      f"{result.stderr.decode(errors='replace').strip()}; its program's status "
                      f"{self.status_of(pane)}, state {pane.process_state()}")

    def check_key_ends_parallel_runs(self, key, slow, runs, moments):
        """Like key_presses.check_key_ends_runs, with the runs side by side
        in panes of their own: each pane gets the key once, at a random moment
        of its own frames."""
        rng = random.Random(moments)
        panes = [self.start_animating() for _ in range(runs)]
        delay = key_presses.START_DELAY_MS
        if slow:
            for press in range(1, 6):
                for pane in panes:
                    self.send(pane, "Left", f"Left {press} of 5")
                time.sleep(1.5 * delay / 1000 + 0.05)
                delay *= 2
        for pane in panes:
            key_presses.random_moment_of_a_frame(delay, rng)
            self.send(pane, key, f"{key} at {delay} ms a frame")
        limit = delay / 1000 + 0.5 + 0.01 * runs
        ended = wait_until(lambda: all(self.status_of(p) for p in panes), limit)
        statuses = [self.status_of(p) for p in panes]
        self.assertTrue(ended, f"{key} at {delay} ms a frame (moments {moments}): after {limit:.2f} s "
                               f"the runs' statuses are {statuses}")
        self.assertEqual(statuses, ["0"] * runs, f"{key} at {delay} ms a frame (moments {moments})")
        for pane in panes:
            self.assert_ended_cleanly(pane, ROWS)

    def check_arrows(self, slow, moments):
        """key_presses.check_speed_presses, at the slow speed with the presses
        shared out among panes side by side."""
        cols, rows = 120, 45
        keys = key_presses.alternating("Right" if slow else "Left")
        stretches = key_presses.speed_press_lanes(keys, key_presses.SLOW_LANES if slow else 1)
        panes = [self.start_animating(cols, rows) for _ in stretches]
        for page in range(1, 7):
            self.expected(page, cols, rows)  # made once, before the lanes look

        def presses(lane):
            first, count = stretches[lane]
            pane = panes[lane]

            def look(seconds, interval):
                seen = []
                deadline = time.monotonic() + seconds
                while time.monotonic() < deadline:
                    # tmux answers with the pane as it is at some moment
                    # while the capture runs, which takes a while on a busy
                    # machine: the middle of that time is when it was seen.
                    before = time.monotonic()
                    screen = pane.screen()
                    now = (before + time.monotonic()) / 2
                    page = self.matching_page(screen, cols, rows) or 0
                    if not seen or seen[-1][1] != page:
                        seen.append((now, page))
                    time.sleep(interval)
                return seen

            delay = key_presses.START_DELAY_MS
            if slow:
                delay = key_presses.reach_slow_speed(pane.keys)
            key_presses.check_speed_presses(self, pane.keys, look, keys[first:first + count],
                                            delay, moments, first + 1, len(keys))
            self.assertIsNone(self.status_of(pane), "an arrow ended the program")

        key_presses.side_by_side(len(panes), presses)
        for pane in panes:
            pane.keys("Escape")
        for pane in panes:
            self.assert_ended_cleanly(pane, rows)


class StartSpeed(TerminalKeysTestCase):
    def test_enter_ends_every_time(self):
        self.check_key_ends_parallel_runs("Enter", False, PARALLEL_RUNS, MOMENTS)

    def test_esc_ends_every_time(self):
        self.check_key_ends_parallel_runs("Escape", False, PARALLEL_RUNS, MOMENTS + 1)

    def test_each_arrow_press_changes_the_speed_once(self):
        self.check_arrows(False, MOMENTS + 2)


class SlowSpeed(TerminalKeysTestCase):
    def test_enter_ends_every_time(self):
        self.check_key_ends_parallel_runs("Enter", True, PARALLEL_RUNS, MOMENTS + 3)

    def test_esc_ends_every_time(self):
        self.check_key_ends_parallel_runs("Escape", True, PARALLEL_RUNS, MOMENTS + 4)

    def test_each_arrow_press_changes_the_speed_once(self):
        self.check_arrows(True, MOMENTS + 5)


def memory_kib(pid, field):
    """A memory figure of /proc/PID/status, such as VmHWM, the peak resident
    size; None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


class KeysThatAreNoEsc(TerminalKeysTestCase):
    def test_alt_keys_and_terminal_replies_do_not_end_the_demo(self):
        # (what, send-keys arguments): each goes to a running demo, which must
        # go on; Esc then ends it.
        cases = [
            ("Alt+x", ["M-x"]),
            ("Alt+Enter", ["M-Enter"]),
            ("Alt+Left", ["M-Left"]),
            ("an OSC reply ending in ST", ["-H", *"1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 1b 5c".split()]),
            ("an OSC reply ending in BEL", ["-H", *"1b 5d 6c 74 69 74 6c 65 07".split()]),
            ("a DCS reply", ["-H", *"1b 50 31 24 72 30 6d 1b 5c".split()]),
            ("an APC reply", ["-H", *"1b 5f 47 69 3d 31 3b 4f 4b 1b 5c".split()]),
        ]
        pane = self.start_animating()
        for what, keys in cases:
            with self.subTest(what):
                pane.keys(*keys)
                time.sleep(0.3)
                self.assertIsNone(self.status_of(pane), f"{what} ended the demo")
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, ROWS)

    def test_a_huge_paste_cannot_bury_the_esc_after_it(self):
        text = os.path.join(self.work_dir, "paste.txt")
        with open(text, "wb") as f:
            f.write(b"paste without an end of line " * ((1 << 20) // 29 + 1))
        self.tmux("load-buffer", "-b", "paste", text)
        # (what, pause between the paste and Esc, how soon Esc must end it).
        # Right behind the paste, Esc reaches the program only once tmux has
        # handed over the whole megabyte; a moment later, as a person presses
        # it, only the queue's fifteen keys are before it.
        cases = [("Esc right behind the paste", 0, 1.0),
                 ("Esc a moment after the paste", 0.3, 0.5)]
        for what, pause, limit in cases:
            with self.subTest(what):
                pane = self.start_animating()
                before = memory_kib(pane.pid, "VmHWM")
                self.tmux("paste-buffer", "-b", "paste", "-t", pane.name)
                time.sleep(pause)
                pane.keys("Escape")
                pressed = time.monotonic()
                peak = before
                while self.status_of(pane) is None and time.monotonic() - pressed < 5:
                    peak = max(peak, memory_kib(pane.pid, "VmHWM") or 0)
                    time.sleep(0.002)
                took = time.monotonic() - pressed
                self.assertEqual(self.status_of(pane), "0", f"{what}: the demo did not end")
                self.assertLess(took, limit, f"{what}: it ended {took:.2f} s after Esc")
                self.assert_ended_cleanly(pane, ROWS)
                # The keys beyond the queue's fifteen are dropped, not kept.
                self.assertLess(peak - before, 1024,
                                f"{what}: peak resident memory grew from {before} to {peak} KiB")
                print(f"\n1 MB paste, {what}: peak resident {before} -> {peak} KiB; "
                      f"ended {took * 1000:.0f} ms after Esc", file=sys.stderr)

    def test_keys_come_from_the_terminal_when_standard_input_is_dev_null(self):
        pane = self.start_animating(stdin_null=True)
        time.sleep(0.5)
        self.assertIsNone(self.status_of(pane), "standard input /dev/null ended the demo")
        pane.keys("Enter")
        self.assert_ended_cleanly(pane, ROWS)


class TerminalTitle(TerminalKeysTestCase):
    # The title is set only where the terminal keeps a stack of titles, so
    # that its own comes back at the end: xterm's kin (terminfo's XT) and
    # tmux, which keeps one per pane whatever TERM its panes are given. GNU
    # screen keeps none (STY tells it is around), so there the title is left
    # alone. tmux's own title for a pane is the host's name.
    CASES = [
        ("tmux's own TERM", {}, True),
        ("TERM=screen, as older tmux configurations give", {"TERM": "screen"}, True),
        ("TERM=xterm-256color inside tmux", {"TERM": "xterm-256color"}, True),
        ("GNU screen's TERM and STY", {"TERM": "screen", "STY": "4242.pts-0.host"}, False),
    ]

    def test_title_follows_the_speed_keys_and_is_put_back(self):
        for what, env, shown in self.CASES:
            with self.subTest(what):
                pane = self.start_animating(env=env)
                own = pane.format("#{host}")

                def title():
                    return pane.format("#{pane_title}")

                steps = [(None, "rays \u2014 23 ms per frame"),
                         ("Left", "rays \u2014 46 ms per frame"),
                         ("Right", "rays \u2014 23 ms per frame"),
                         ("Right", "rays \u2014 11.5 ms per frame")]
                for key, expected in steps if shown else steps[:2]:
                    if key:
                        pane.keys(key)
                    if shown:
                        self.assertTrue(wait_until(lambda: title() == expected, 1),
                                        f"after {key or 'the start'}: {title()!r}, "
                                        f"expected {expected!r}")
                    else:
                        time.sleep(0.3)
                        self.assertEqual(title(), own, f"after {key or 'the start'}")
                    time.sleep(0.1)
                pane.keys("Escape")
                self.assert_ended_cleanly(pane, ROWS)
                self.assertTrue(wait_until(lambda: title() == own, 1),
                                f"the terminal's own title {own!r} is not back: {title()!r}")


if __name__ == "__main__":
    unittest.main()
