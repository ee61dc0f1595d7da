"""F12 in the window, pressed on a real keyboard: the page on view saved as a
PNG, exactly the page the core drew, while the demo goes on as if nothing
had been typed."""

import errno
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
import saved_pictures

START_TITLE = "rays \u2014 23 ms per frame"


class WindowScreenshotTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def folder(self):
        folder = tempfile.mkdtemp(prefix="rays-pictures-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def start(self, pictures_dir):
        run = harness.WindowRun(self.screen, extra_env={"XDG_PICTURES_DIR": pictures_dir})
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        return run

    def title(self, run):
        return self.screen.xdotool("getwindowname", str(run.window)).strip()

    def wait_for_pictures(self, folder, count, run):
        names = harness.wait_until(lambda: len(saved_pictures.saved(folder)) >= count and
                                   saved_pictures.saved(folder), timeout=3)
        self.assertTrue(names and len(names) == count,
                        f"expected {count} saved pictures in {folder}, found "
                        f"{os.listdir(folder)}; {run.describe()}")
        return names

    def assertIsAnimationPage(self, path):
        """The file is 320 x 200, says its pixels are 1.2 times as tall as
        wide (pHYs 6 across, 5 down), and holds exactly one of pages 1 to 6;
        returns the page's number."""
        size, shape = saved_pictures.size_and_pixel_shape(path)
        self.assertEqual(size, (harness.PAGE_WIDTH, harness.PAGE_HEIGHT), path)
        self.assertEqual(shape, saved_pictures.FOUR_THREE_PIXEL,
                         f"{path}: pHYs (x, y, unit) should tell the 4:3 screen's pixels")
        picture = harness.read_picture_file(path)
        for number in range(1, 7):
            if picture == self.pages[number]:
                return number
        number, _ = harness.closest_page(picture, self.pages)
        self.fail(f"{path} holds none of pages 1-6; closest is page {number}:\n"
                  + harness.describe_difference(self.pages[number], picture))

    def assertAnimatesAtTheStartSpeed(self, run, what):
        self.assertEqual(self.title(run), START_TITLE, what)
        seen, _ = harness.PageWatch(run, self.pages).watch(1.0)
        pages = [page for _, page in seen]
        self.assertNotIn(0, pages, f"{what}: the window showed a picture that is none of pages "
                                   f"1-6, a mark on it perhaps")
        period = harness.frame_period(seen)
        self.assertIsNotNone(period, f"{what}: the pages did not change: {pages}")
        return period

    def assertEndsWithEsc(self, run, what):
        run.press("Escape")
        status = run.wait(3)
        self.assertEqual(status, 0, f"{what}: Esc should end the demo; {run.describe()}")

    def test_f12_saves_the_page_on_view_and_changes_nothing(self):
        folder = self.folder()
        run = self.start(folder)
        self.assertTrue(harness.wait_until(lambda: self.title(run) == START_TITLE, 3),
                        f"the animation did not start: {self.title(run)!r}")
        before = self.assertAnimatesAtTheStartSpeed(run, "before F12")

        run.press("F12")
        [name] = self.wait_for_pictures(folder, 1, run)
        self.assertEqual(saved_pictures.stamp_and_number(name)[1], 1, name)
        self.assertIsAnimationPage(os.path.join(folder, name))

        after = self.assertAnimatesAtTheStartSpeed(run, "after F12")
        self.assertLess(abs(after - before), 0.35 * before,
                        f"frames took {before * 1000:.1f} ms before F12, "
                        f"{after * 1000:.1f} ms after")

        # Two presses early in one second: the second picture is numbered,
        # and neither replaces the first of that second. (Presses closer than
        # a quarter of a second are a held key's repeats and take one.)
        for attempt in range(3):
            time.sleep(1 - time.time() % 1 + 0.05)
            known = set(saved_pictures.saved(folder))
            run.press("F12")
            time.sleep(0.3)
            run.press("F12")
            names = self.wait_for_pictures(folder, len(known) + 2, run)
            new = sorted(set(names) - known, key=saved_pictures.stamp_and_number)
            stamps = [saved_pictures.stamp_and_number(n) for n in new]
            if stamps[0][0] == stamps[1][0]:
                self.assertEqual([number for _, number in stamps], [1, 2], new)
                for name in new:
                    self.assertIsAnimationPage(os.path.join(folder, name))
                break
        else:
            self.fail(f"no two presses of F12 fell in one second: {names}")

        self.assertTrue(run.alive(), run.describe())
        self.assertEndsWithEsc(run, "after the pictures")
        self.assertEqual(run.error_output(), b"", "a saved picture is not announced")

    def full_disk(self):
        """A folder on a tmpfs of 64 KiB, filled to the last byte; None where
        this process may not mount one (not root)."""
        if os.geteuid() != 0:
            return None
        folder = self.folder()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "rays-full", folder],
                       check=True, timeout=10)
        self.addCleanup(subprocess.run, ["umount", folder], timeout=10)
        fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while True:
                os.write(fd, b"\0" * 4096)
        except OSError as error:
            self.assertEqual(error.errno, errno.ENOSPC, error)
        finally:
            os.close(fd)
        return folder

    def test_a_picture_that_cannot_be_written_is_one_line_and_the_demo_goes_on(self):
        # Runs as root, where a directory's mode bars nothing: a path through
        # a regular file, or one that is not there, cannot be written either.
        base = self.folder()
        with open(os.path.join(base, "file.txt"), "w"):
            pass
        # (what, folder, reason, what the folder holds afterwards: None for
        # no folder at all)
        cases = [("a directory under a file", os.path.join(base, "file.txt", "sub"),
                  "Not a directory", None),
                 ("a directory that is not there", os.path.join(base, "missing"),
                  "No such file or directory", None),
                 ("a full disk", self.full_disk(), "No space left on device", ["filler"])]
        for what, folder, reason, left in cases:
            with self.subTest(what):
                if folder is None:
                    self.skipTest(f"{what}: only root can mount a small tmpfs")
                run = self.start(folder)
                self.assertTrue(harness.wait_until(lambda: self.title(run) == START_TITLE, 3),
                                f"the animation did not start: {self.title(run)!r}")
                run.press("F12")
                line = re.compile(rb"\Arays: cannot save a picture as " + re.escape(folder.encode())
                                  + rb"/rays-\d{8}-\d{6}\.png: " + reason.encode() + rb"\n\Z")
                printed = harness.wait_until(lambda: line.match(run.error_output()), timeout=3)
                self.assertTrue(printed, f"{what}: expected one line matching {line.pattern!r} "
                                         f"at once; {run.describe()}")
                self.assertAnimatesAtTheStartSpeed(run, f"{what}, after F12")
                self.assertTrue(run.alive(), run.describe())
                self.assertEndsWithEsc(run, what)
                self.assertRegex(run.error_output(), line, f"{what}: only the one line")
                if left is None:
                    self.assertFalse(os.path.exists(folder), f"{what}: {folder} was made")
                else:
                    self.assertEqual(sorted(os.listdir(folder)), left,
                                     f"{what}: the failed picture left something behind")
                run.stop()


if __name__ == "__main__":
    unittest.main()
