"""Video is a module the program loads when a video recording starts: the
program itself links neither FFmpeg nor libaom, and a module that is missing,
no module at all, or of another build ends only the recording, with its
reason in one line at the end, while the demo goes on as with any other
failed recording."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

import harness
import recordings

# The libraries of FFmpeg and libaom, by the start of their names.
VIDEO_LIBRARIES = ("libavformat", "libavcodec", "libavutil", "libavfilter", "libavdevice",
                   "libswscale", "libswresample", "libpostproc", "libaom")
MODULE = os.environ.get("RAYS_VIDEO_MODULE_BIN")
OTHER_BUILD_MODULE = os.environ.get("RAYS_OTHER_BUILD_MODULE_BIN")
MODULE_NAME = "rays-video.so"
START_TITLE = "rays \u2014 23 ms per frame"
# How long the animation is watched while it records, and the frames it goes
# through at least meanwhile: some 65 at its start speed.
WATCHED_FOR = 1.5
GOES_ON = 30


def needed(path):
    """The libraries an ELF file names itself (its NEEDED entries)."""
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", path], capture_output=True,
                             text=True, check=True, timeout=30).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def loaded(path):
    """What the dynamic loader maps for it at start, every library it brings along: name ->
    path."""
    listing = subprocess.run(["ldd", path], capture_output=True, text=True, check=True,
                             timeout=30).stdout
    return dict(re.findall(r"^\s*(\S+) => (\S+)", listing, re.MULTILINE))


def video_libraries(names):
    return sorted(n for n in names if n.startswith(VIDEO_LIBRARIES))


class ProgramLinks(unittest.TestCase):
    def test_the_program_links_no_ffmpeg_and_no_libaom_and_the_module_does(self):
        program = harness.rays_binary()
        self.assertEqual(video_libraries(needed(program)), [], f"NEEDED of {program}")
        self.assertEqual(video_libraries(loaded(program)), [], f"ldd {program}")
        if MODULE is None:
            self.skipTest("this build has no video module")
        names = needed(MODULE)
        for library in ("libavformat", "libaom"):
            self.assertTrue(any(n.startswith(library) for n in names), f"NEEDED of {MODULE}: {names}")


@unittest.skipIf(MODULE is None, "this build has no video module")
class ModuleBesideTheProgram(unittest.TestCase):
    """The program copied into a folder of its own (games/, so that the installed layout's
    folder, ../lib/..., is inside it too), with what stands beside it as rays-video.so, run
    in a window on Xvfb."""

    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="rays-video-module-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        games = os.path.join(self.folder, "games")
        os.mkdir(games)
        self.program = shutil.copy(harness.rays_binary(), games)
        self.beside = os.path.join(games, MODULE_NAME)
        self.recording = os.path.join(self.folder, "run.webm")

    def record(self):
        """Records the animation as a video while it is watched, then ends it with Esc: the
        frames it went through meanwhile, its exit status and its standard error."""
        with mock.patch.dict(os.environ, {"RAYS_BIN": self.program}):
            run = harness.WindowRun(self.screen, args=(f"--record={self.recording}",))
        self.addCleanup(run.stop)
        run.find_window()
        run.focus()
        title = lambda: self.screen.xdotool("getwindowname", str(run.window)).strip()
        self.assertTrue(harness.wait_until(lambda: title() == START_TITLE, 5),
                        f"the animation did not start; {run.describe()}")
        seen, _ = harness.PageWatch(run, self.pages).watch(WATCHED_FOR)
        run.press("Escape")
        status = run.wait(5)
        return harness.frames_advanced(seen), status, run.error_output().decode(errors="replace")

    def test_a_module_of_this_build_records(self):
        shutil.copy(MODULE, self.beside)
        advanced, status, err = self.record()
        self.assertEqual((status, err), (0, ""))
        frames = recordings.read_frames(self.recording)
        self.assertGreater(len(frames), advanced // 2, "the video holds too few of the frames shown")

    def test_a_module_missing_or_refused_ends_the_recording_with_its_reason_and_not_the_demo(self):
        zlib = loaded(self.program)["libz.so.1"]
        # (what stands beside the program, how it is put there, the reason told)
        cases = [
            ("nothing, and nothing in the installed layout", None,
             re.escape(os.path.join(self.folder, "lib")) + r"/(\S+/)?rays/rays-video\.so: "
             r"cannot open shared object file: No such file or directory"),
            ("a file that is no shared object", lambda: pathlib.Path(self.beside).write_text("video\n"),
             re.escape(self.beside) + r": (file too short|invalid ELF header)"),
            ("a library without the entry point", lambda: shutil.copy(zlib, self.beside),
             re.escape(self.beside) + r": undefined symbol: rays_video_module"),
            ("the module of another build", lambda: shutil.copy(OTHER_BUILD_MODULE, self.beside),
             re.escape(self.beside) + r" is of another build \(1\.0\.0\+0{12}; "
             r"this program is \d+\.\d+\.\d+\+[0-9a-f]{12}\)"),
        ]
        for what, put, reason in cases:
            with self.subTest(what):
                if os.path.exists(self.beside):
                    os.remove(self.beside)
                if put:
                    put()
                advanced, status, err = self.record()
                self.assertGreater(advanced, GOES_ON, f"the demo did not go on: {err!r}")
                self.assertEqual(status, 0, err)
                self.assertRegex(err, rf"\Arays: cannot record into {re.escape(self.recording)}: "
                                      rf"the video module cannot be loaded: {reason}\n\Z")


if __name__ == "__main__":
    unittest.main()
