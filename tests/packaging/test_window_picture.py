"""The README's pictures and the desktop entry are what a person gets: the real program in a
960 x 720 window on a private X server shows, pixel for pixel, one of the animation's frames,
and the window's WM_CLASS is the one the desktop entry tells docks to match it by."""

import configparser
import os
import pathlib
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402  (the window tests' X server, window and screenshots)

import installed_files  # noqa: E402
import png_reading  # noqa: E402

SOURCE = pathlib.Path(os.environ["RAYS_SOURCE_DIR"])


class RealWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.rays = harness.WindowRun(cls.screen)
        cls.rays.find_window()

    @classmethod
    def tearDownClass(cls):
        cls.rays.stop()

    def test_window_shows_a_frame_of_the_animation_exactly(self):
        frames = [b"".join(bytes(p) for row in frame for p in row)
                  for frame in png_reading.frames((SOURCE / "doc/rays-animation.png").read_bytes())]
        self.assertEqual(self.rays.size(), harness.START_WINDOW_SIZE)
        time.sleep(1)  # the drawing is over well before this
        shot = self.screen.import_screenshot(self.rays.window)
        self.assertEqual((shot.width, shot.height), (960, 720))
        if shot.rgb in frames:
            return
        differing = [sum(1 for i in range(0, len(f), 3) if f[i:i + 3] != shot.rgb[i:i + 3])
                     for f in frames]
        best = min(range(len(frames)), key=differing.__getitem__)
        expected = harness.Picture(960, 720, frames[best])
        self.fail(f"the window shows none of the animation's frames; closest is frame {best}:\n"
                  + harness.describe_difference(expected, shot))

    def test_window_class_is_the_desktop_entrys_startup_wm_class(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(SOURCE / "data" / f"{installed_files.APP_ID}.desktop", encoding="utf-8")
        wanted = entry["Desktop Entry"]["StartupWMClass"]
        said = subprocess.run(["xprop", "-id", str(self.rays.window), "WM_CLASS"],
                              env=self.screen.env, stdout=subprocess.PIPE, text=True,
                              timeout=10, check=True).stdout
        # WM_CLASS(STRING) = "instance", "class"; docks match the class.
        found = re.fullmatch(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"\n', said)
        self.assertIsNotNone(found, said)
        self.assertEqual(found.group(2), wanted, said)


if __name__ == "__main__":
    unittest.main()
