#!/usr/bin/env python3
"""Recordings of the picture in a real terminal, under tmux, read back by
other tools (ImageMagick, FFmpeg): every frame one of the pages the core
drew (rays-snapshot), no two alike in a row, each coming when the pane showed
that page, the whole as long as the run from its first picture to its end;
and F10 typed into the terminal starting and stopping one."""

import os
import shutil
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import harness  # noqa: E402  (the snapshot pages)
import recordings  # noqa: E402
import saved_pictures  # noqa: E402
from test_terminal import TerminalTestCase, wait_until  # noqa: E402

COLS, ROWS = 160, 60
START_TITLE = "rays \u2014 23 ms per frame"
# One of each kind: the window's test records every video container.
FORMATS = [".png", ".gif"] + ([".mkv"] if recordings.video_built() else [])


class TerminalRecordTest(recordings.RecordingChecks, TerminalTestCase):
    # A capture of the pane takes a few milliseconds more than a window's row.
    seen_within = recordings.RecordingChecks.FRAME + 0.012

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pages = harness.snapshot_pages()
        texts = [cls.expected(cls, page, COLS, ROWS)[0] for page in range(1, 7)]
        assert len(set(texts)) == 6, f"pages 1-6 look alike at {COLS}x{ROWS}"
        cls.page_of_text = {text: page for page, text in enumerate(texts, start=1)}

    def folder(self):
        folder = tempfile.mkdtemp(prefix="rays-record-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def watch(self, pane, seconds):
        """(monotonic time, page) each time the pane was seen to show another
        page, 0 for a capture of none (half a frame)."""
        seen = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            page = self.page_of_text.get(pane.text(), 0)
            now = time.monotonic()
            if not seen or seen[-1][1] != page:
                seen.append((now, page))
        return seen

    def test_each_format_records_the_pages_when_the_pane_showed_them(self):
        folder = self.folder()
        for ending in FORMATS:
            with self.subTest(ending):
                path = os.path.join(folder, "run" + ending)
                pane = self.start(COLS, ROWS, args=(f"--record={path}",))
                # From the start, so the first page of the animation seen is
                # the recording's first.
                seen = self.watch(pane, 2.0)
                pane.keys("Escape")
                self.assert_ended_cleanly(pane, ROWS)
                exited = float(pane.read("ended_at"))
                frames = recordings.read(path)
                numbers = self.assertFramesArePages(frames, ending)
                first_sight = next((t for t, page in seen if page), None)
                self.assertIsNotNone(first_sight, f"{ending}: no page of the animation seen")
                self.assertTimedLikeTheRun(frames, numbers, seen, exited, ending, first_sight)

    def test_f10_records_from_the_press_to_the_next_and_never_reaches_the_demo(self):
        folder = self.folder()
        pane = self.start(COLS, ROWS, env={"XDG_PICTURES_DIR": folder})
        self.wait_for_picture(pane, COLS, ROWS)
        pane.keys("F10")
        pressed = time.monotonic()
        time.sleep(1.0)
        pane.keys("F10")
        stopped = time.monotonic()
        names = wait_until(lambda: os.listdir(folder), 3)
        self.assertEqual(len(names or []), 1, names)
        self.assertRegex(names[0], saved_pictures.NAME)
        # The demo went on at its speed: F10 was no key of its.
        self.assertEqual(pane.format("#{pane_title}"), START_TITLE)
        self.assertGreater(len(self.changes(pane, 0.5)), 10, "the animation stopped")
        pane.keys("Escape")
        self.assert_ended_cleanly(pane, ROWS)
        frames = recordings.read(os.path.join(folder, names[0]))
        self.assertFramesArePages(frames, "F10")
        total = frames[-1][1] + frames[-1][2]
        print(f"\nF10: {len(frames)} frames, {total:.3f} s recorded, "
              f"{stopped - pressed:.3f} s between the presses", flush=True)
        self.assertLess(abs(total - (stopped - pressed)), 0.1, f"{total:.3f} s recorded")


if __name__ == "__main__":
    unittest.main()
