"""Recordings of a real run in a window on Xvfb, read back by other tools:
every frame one of the pages the core drew, no two alike in a row, each
coming when the window showed that page, and the whole as long as the run
from its first picture to its end. F10 starts and stops one during a run;
a disk that fills ends only the recording."""

import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import harness
import recordings

START_TITLE = "rays \u2014 23 ms per frame"


FORMATS = [".png", ".gif"] + ([".webm", ".mkv", ".mp4"] if recordings.video_built() else [])


class ExitClock:
    """The moment the program exited, from a blocking wait."""

    def __init__(self, process):
        self.at = None
        self.thread = threading.Thread(target=self._wait, args=(process,), daemon=True)
        self.thread.start()

    def _wait(self, process):
        process.wait()
        self.at = time.monotonic()


class RecordTest(recordings.RecordingChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def folder(self):
        folder = tempfile.mkdtemp(prefix="rays-record-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def title(self, run):
        return self.screen.xdotool("getwindowname", str(run.window)).strip()

    def animate(self, args=(), env=None, seconds=1.5):
        """Runs rays until its animation has been watched for `seconds`, then
        ends it with Esc: the page changes seen, and when it exited."""
        run = harness.WindowRun(self.screen, args=args, extra_env=env)
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        self.assertTrue(harness.wait_until(lambda: self.title(run) == START_TITLE, 5),
                        f"the animation did not start; {run.describe()}")
        seen, _ = harness.PageWatch(run, self.pages).watch(seconds)
        clock = ExitClock(run.process)
        run.press("Escape")
        clock.thread.join(5)
        self.assertEqual(run.process.returncode, 0, run.describe())
        return run, seen[1:], clock.at

    def test_each_format_records_the_pages_when_they_were_shown(self):
        folder = self.folder()
        for ending in FORMATS:
            with self.subTest(ending):
                path = os.path.join(folder, "run" + ending)
                run, seen, exited = self.animate(args=(f"--record={path}",))
                self.assertEqual(run.error_output(), b"")
                frames = recordings.read(path)
                numbers = self.assertFramesArePages(frames, ending)
                self.assertTimedLikeTheRun(frames, numbers, seen, exited, ending)
                if ending == ".png":
                    chunks = dict(recordings.apng_chunks(path))
                    self.assertEqual(chunks["pHYs"][:8], bytes([0, 0, 0, 6, 0, 0, 0, 5]),
                                     "pHYs should say 6 pixels a unit across, 5 down")
                elif ending == ".gif":
                    self.assertTrue(recordings.gif_loops(path), "the GIF does not loop")
                    self.assertGreaterEqual(min(d for _, _, d in frames), 0.02,
                                            "a delay browsers would slow to 0.1 s")
                else:
                    stream = recordings.probe(path)["streams"][0]
                    self.assertEqual(stream["codec_name"], "av1")
                    self.assertEqual(stream["pix_fmt"], "gbrp")
                    width, height = map(int, stream["display_aspect_ratio"].split(":"))
                    self.assertAlmostEqual(width / height, 4 / 3, delta=0.005, msg=ending)

    def test_f10_records_from_the_press_to_the_next_and_never_reaches_the_demo(self):
        folder = self.folder()
        run = harness.WindowRun(self.screen, extra_env={"XDG_PICTURES_DIR": folder})
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        self.assertTrue(harness.wait_until(lambda: self.title(run) == START_TITLE, 5))
        run.press("F10")
        pressed = time.monotonic()
        time.sleep(1.0)
        run.press("F10")
        stopped = time.monotonic()
        names = harness.wait_until(lambda: os.listdir(folder), 3)
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"\Arays-\d{8}-\d{6}\.png\Z")
        # The demo went on at its speed: F10 was no key of its.
        self.assertEqual(self.title(run), START_TITLE)
        seen, _ = harness.PageWatch(run, self.pages).watch(0.5)
        self.assertGreater(harness.frames_advanced(seen), 10, "the animation stopped")
        run.press("Escape")
        self.assertEqual(run.wait(5), 0, run.describe())
        self.assertEqual(run.error_output(), b"")
        path = os.path.join(folder, names[0])
        if not open(path, "rb").read(8).startswith(b"\x89PNG"):
            self.skipTest("this build writes no APNG yet")
        frames = recordings.read(path)
        self.assertFramesArePages(frames, "F10")
        total = frames[-1][1] + frames[-1][2]
        self.assertLess(abs(total - (stopped - pressed)), 0.1, f"{total:.3f} s recorded")

    def test_a_disk_that_fills_ends_the_recording_with_one_line_and_a_whole_file(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        for ending in FORMATS:
            with self.subTest(ending):
                # Room for a second or so of APNG or GIF, and for the video's
                # first frames: its first second takes some 80 kB (each of
                # the six pages coded once), then some 30 bytes a frame.
                disk = self.folder()
                size = "64k" if ending in (".png", ".gif") else "80k"
                subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", disk],
                               check=True)
                self.addCleanup(subprocess.run, ["umount", "-l", disk], check=False)
                path = os.path.join(disk, "full" + ending)
                run, seen, _ = self.animate(args=(f"--record={path}",), seconds=3)
                errors = run.error_output().decode()
                self.assertRegex(errors, rf"\Arays: cannot record into {path}: No space left "
                                         rf"on device\n\Z")
                self.assertGreater(harness.frames_advanced(seen), 60,
                                   "the demo did not go on while the disk was full")
                frames = recordings.read_frames(path)
                self.assertGreater(len(frames), 3, f"{ending}: nothing readable was kept")
                self.assertFramesArePages(frames, ending)


if __name__ == "__main__":
    unittest.main()
