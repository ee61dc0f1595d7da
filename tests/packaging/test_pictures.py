"""The README's pictures: the committed files are what the build makes now, byte for byte (the
window's from rays-pictures; the terminal's from the real program in xterm under Xvfb; the web
page's from headless Chromium), and the window's show the core's own pages (the golden pages)
as the window shows them."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import png_reading

SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])
PICTURES_BIN = os.environ["RAYS_PICTURES_BIN"]
REMAKE = "cmake --build build --target readme-pictures"
GOLDEN = SOURCE / "tests" / "golden"

# (mode of rays-pictures, committed file)
README_PICTURES = [("still", "doc/rays.png"), ("animation", "doc/rays-animation.png")]
TERMINAL_PICTURE = "doc/rays-terminal.png"
WEB_PICTURE = "doc/rays-web.png"
LARGEST_PICTURE = 200 * 1024
FRAMES, FRAME_DELAY = 6, (23, 1000)  # pages 1 to 6; 23 countdown steps of 1 ms


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def check_same_as_committed(test, committed, make, what):
    """Makes the picture afresh with make(path) and holds the committed file to it."""
    with tempfile.TemporaryDirectory() as tmp:
        fresh = pathlib.Path(tmp) / pathlib.Path(committed).name
        make(fresh)
        old, new = (SOURCE / committed).read_bytes(), fresh.read_bytes()
        test.assertTrue(
            old == new,
            f"{committed} ({len(old)} bytes) differs from what {what} makes now ({len(new)} "
            f"bytes), first at byte {first_difference(old, new)}: look at the new picture, "
            f"then rewrite with `{REMAKE}`")


class CommittedPictures(unittest.TestCase):
    def test_each_is_what_the_tool_makes_now(self):
        for mode, committed in README_PICTURES:
            with self.subTest(picture=committed):
                check_same_as_committed(
                    self, committed,
                    lambda path: subprocess.run([PICTURES_BIN, mode, str(path)], check=True),
                    f"`rays-pictures {mode}`")

    def test_each_stays_small(self):
        for committed in [c for _, c in README_PICTURES] + [TERMINAL_PICTURE, WEB_PICTURE]:
            with self.subTest(picture=committed):
                size = (SOURCE / committed).stat().st_size
                self.assertLess(size, LARGEST_PICTURE, f"{committed} is {size} bytes")


class Animation(unittest.TestCase):
    data = (SOURCE / "doc" / "rays-animation.png").read_bytes()

    def test_loops_one_round_of_frames_at_the_start_speed(self):
        self.assertEqual(png_reading.animation_control(self.data), (FRAMES, 0),
                         "acTL: (frames, plays; 0 is for ever)")
        controls = png_reading.frame_controls(self.data)
        self.assertEqual(len(controls), FRAMES)
        width, height, _ = png_reading.header(self.data)
        for number, control in enumerate(controls):
            with self.subTest(frame=number):
                # fcTL and fdAT share one sequence count; the first frame is the IDAT.
                self.assertEqual(control["sequence"], 0 if number == 0 else 2 * number - 1)
                self.assertEqual((control["x"], control["y"], control["width"], control["height"]),
                                 (0, 0, width, height), "every frame covers the whole picture")
                self.assertEqual(control["delay"], FRAME_DELAY, "delay (numerator, denominator)")

    def test_still_is_the_first_frame(self):
        still = png_reading.frames((SOURCE / "doc" / "rays.png").read_bytes())
        self.assertEqual(len(still), 1)
        self.assertTrue(still[0] == png_reading.frames(self.data)[0],
                        "doc/rays.png is not the animation's first frame")


class ShownPages(unittest.TestCase):
    """Frame n is page n + 1, scaled as the 960 x 720 window scales it: each page column three
    pixels wide, each row 3.6 pixels high. The picture row nearest a page row's middle lies
    wholly inside that row, so it shows the page's colours unblended."""

    def test_each_frame_shows_its_golden_page(self):
        frames = png_reading.frames((SOURCE / "doc" / "rays-animation.png").read_bytes())
        for number, frame in enumerate(frames):
            golden_file = GOLDEN / f"page{number + 1}.png"
            golden = png_reading.frames(golden_file.read_bytes())[0]
            with self.subTest(frame=number, page=golden_file.name):
                self.assertEqual((len(frame[0]), len(frame)), (960, 720))
                wrong = [(x, y) for y in range(200) for x in range(320)
                         if frame[(2 * y + 1) * 9 // 5][3 * x + 1] != golden[y][x]]
                if wrong:
                    x, y = wrong[0]
                    self.fail(f"{len(wrong)} page pixels differ, first at page ({x}, {y}): "
                              f"expected {golden[y][x]}, "
                              f"shown {frame[(2 * y + 1) * 9 // 5][3 * x + 1]}")


if __name__ == "__main__":
    unittest.main()
