"""The README's pictures are what a person sees: the real program in a 960 x 720 window on a
private X server shows, pixel for pixel, one of the animation's frames."""

import os
import pathlib
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402  (the window tests' X server, window and screenshots)

import png_reading  # noqa: E402

SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])


class WindowPicture(unittest.TestCase):
    def test_window_shows_a_frame_of_the_animation_exactly(self):
        frames = [b"".join(bytes(p) for row in frame for p in row)
                  for frame in png_reading.frames((SOURCE / "doc/rays-animation.png").read_bytes())]
        screen = harness.virtual_screen()
        run = harness.WindowRun(screen)
        self.addCleanup(run.stop)
        run.find_window()
        self.assertEqual(run.size(), harness.START_WINDOW_SIZE)
        time.sleep(1)  # the drawing is over well before this
        shot = screen.import_screenshot(run.window)
        self.assertEqual((shot.width, shot.height), (960, 720))
        if shot.rgb in frames:
            return
        differing = [sum(1 for i in range(0, len(f), 3) if f[i:i + 3] != shot.rgb[i:i + 3])
                     for f in frames]
        best = min(range(len(frames)), key=differing.__getitem__)
        expected = harness.Picture(960, 720, frames[best])
        self.fail(f"the window shows none of the animation's frames; closest is frame {best}:\n"
                  + harness.describe_difference(expected, shot))


if __name__ == "__main__":
    unittest.main()
