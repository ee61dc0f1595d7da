#!/usr/bin/env python3
"""F12 typed into the terminal picture, under tmux: the page on view saved as
a PNG, exactly the page the core drew; and a picture that cannot be written
reported after the terminal is put back, never on top of the picture."""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import harness  # noqa: E402  (reads PNGs through ImageMagick)
import saved_pictures  # noqa: E402
from test_terminal import TerminalTestCase, wait_until  # noqa: E402

# Wide enough that the report line, with its temporary path, fits one row.
COLS, ROWS = 200, 60


class TerminalScreenshotTest(TerminalTestCase):
    def folder(self):
        folder = tempfile.mkdtemp(prefix="rays-pictures-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def start_animating(self, pictures_dir):
        pane = self.start(COLS, ROWS, env={"XDG_PICTURES_DIR": pictures_dir})
        self.wait_for_picture(pane, COLS, ROWS)
        return pane

    def assert_still_the_picture(self, pane, what, seconds=0.5):
        """For a while every capture that shows a whole page is one of the
        animation's, and one does: nothing was written over the picture."""
        self.wait_for_picture(pane, COLS, ROWS)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            text = pane.text()
            self.assertNotIn("rays:", text, f"{what}: a line was written over the picture")
            time.sleep(0.02)
        self.assertIsNone(pane.read("status"), f"{what}: the program ended")
        self.wait_for_picture(pane, COLS, ROWS)

    def page_in(self, path):
        """The number of the animation page the file holds exactly, checked
        for its size and its pixel shape too (pHYs 6 across, 5 down)."""
        size, shape = saved_pictures.size_and_pixel_shape(path)
        self.assertEqual(size, (320, 200), path)
        self.assertEqual(shape, saved_pictures.FOUR_THREE_PIXEL, f"{path}: pHYs (x, y, unit)")
        picture = harness.read_picture_file(path)
        pages = {n: harness.read_picture_file(os.path.join(self.pages_dir, f"page{n}.png"))
                 for n in range(1, 7)}
        for number, page in pages.items():
            if picture == page:
                return number
        number, _ = harness.closest_page(picture, [None, *pages.values()])
        self.fail(f"{path} holds none of pages 1-6; closest is page {number}:\n"
                  + harness.describe_difference(pages[number], picture))

    def assert_ended_leaving(self, pane, lines):
        """Status 0, the terminal as it was found, and on the blank main
        screen only `lines` above the wrapper's own."""
        self.assertEqual(wait_until(lambda: pane.read("status"), 5), "0", "the program did not end")
        self.assertEqual(pane.read("stty_after"), pane.read("stty_before"), "modes not restored")
        self.assertEqual(pane.format("#{alternate_on} #{cursor_flag}"), "0 1",
                         "not back on the main screen with the cursor shown")
        shown = wait_until(lambda: (lambda t: t if "wrapper: ended" in t else None)(pane.text()), 3)
        rows = shown.rstrip("\n").split("\n")
        self.assertEqual(len(rows), len(lines) + 1, f"the main screen shows {rows}")
        for row, line in zip(rows, lines):
            self.assertRegex(row, line)
        self.assertEqual(rows[-1], "wrapper: ended with status 0")

    def test_f12_saves_the_page_on_view(self):
        folder = self.folder()
        pane = self.start_animating(folder)
        pane.keys("F12")
        names = wait_until(lambda: saved_pictures.saved(folder), 3)
        self.assertTrue(names, f"no picture in {folder}: {os.listdir(folder)}")
        self.assertEqual(len(names), 1, names)
        self.page_in(os.path.join(folder, names[0]))
        self.assert_still_the_picture(pane, "after F12")
        pane.keys("Escape")
        self.assert_ended_leaving(pane, [])

    def test_a_picture_that_cannot_be_written_is_reported_after_the_end(self):
        base = self.folder()
        with open(os.path.join(base, "file.txt"), "w"):
            pass
        folder = os.path.join(base, "file.txt", "sub")  # root or not, nothing goes there
        pane = self.start_animating(folder)
        pane.keys("F12")
        self.assert_still_the_picture(pane, "after F12")
        pane.keys("Escape")
        self.assert_ended_leaving(pane, [r"\Arays: cannot save a picture as " + re.escape(folder)
                                         + r"/rays-\d{8}-\d{6}\.png: Not a directory\Z"])


if __name__ == "__main__":
    unittest.main()
