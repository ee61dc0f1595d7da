"""rays with its standard input and output redirected: every key poll reads
one byte of input, and standard output carries the "1" line and any error
report.  The window is SDL's invisible offscreen one, so these runs need no X
server; without any display the program reports an error instead."""

import os
import pty
import shutil
import subprocess
import tempfile
import threading
import unittest

import harness

OFFSCREEN = harness.quiet_environment(SDL_VIDEODRIVER="offscreen")

# How long a run that should end may take: the animation runs ~25 ms frames.
ENDS_WITHIN = 5
# How long a run that should go on is watched: many frames.
RUNS_FOR = 0.5


class RedirectedKeysTest(unittest.TestCase):
    def start(self, stdin=subprocess.PIPE):
        run = harness.PipeRun(OFFSCREEN, stdin=stdin)
        self.addCleanup(run.stop)
        return run

    def assertEnds(self, run, what):
        status = run.wait(ENDS_WITHIN)
        self.assertIsNotNone(status, f"{what}: still running after {ENDS_WITHIN} s; "
                                     f"{run.describe()}")
        self.assertEqual(status, 0, f"{what}: {run.describe()}")
        self.assertEqual(run.stdout(), b"1\n", f"{what}: {run.describe()}")

    def test_end_of_input_ends(self):
        # (what, bytes before the input is closed): each poll that finds the
        # input exhausted ends the program, in the drawing or the animation.
        cases = [
            ("input closed at once", b""),
            ("Enter after the first bar, then end of input", b"\r"),
            ("a few bars, Enter, one frame, then end of input", b"abc\r" + b"xy"),
        ]
        for what, data in cases:
            with self.subTest(what):
                run = self.start()
                run.send(data)
                run.close_input()
                self.assertEnds(run, what)

    def test_files_and_fifos_are_key_scripts_too(self):
        # A regular file and a named pipe are read byte by byte like a pipe,
        # and end the program at their end.
        folder = tempfile.mkdtemp(prefix="rays-keys-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        script = os.path.join(folder, "keys")
        with open(script, "wb") as f:
            f.write(b"ab\rxy")
        with open(script, "rb") as keys:
            self.assertEnds(self.start(stdin=keys), "a regular file")

        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        writer = threading.Thread(target=lambda: open(fifo, "wb").write(b"\r\x1b"))
        writer.start()
        with open(fifo, "rb") as keys:
            run = self.start(stdin=keys)
        writer.join(5)
        self.assertEnds(run, "a FIFO ending in Esc")

    def test_keys_that_end_the_animation(self):
        # The first byte, Enter, cuts the drawing short after one bar; then
        # each frame polls twice.  The input stays open, so only the key can
        # end the run.
        cases = [
            ("Esc met by a frame's first poll", b"\r\x1b"),
            ("Enter met by a frame's second poll", b"\rx\r"),
            ("Esc met by the first poll of the third frame", b"\rxyzw\x1b"),
        ]
        for what, data in cases:
            with self.subTest(what):
                run = self.start()
                run.send(data)
                self.assertEnds(run, what)

    def test_keys_met_by_the_wrong_poll_are_dropped(self):
        # (what, bytes sent, then what ends it): the run must still go on
        # after the first bytes, waiting for more input at its next poll.
        cases = [
            ("Esc met by a frame's second poll", b"\rx\x1b",
             b"\x1b"),  # met by the next frame's first poll
            ("Enter met by a frame's first poll", b"\r\r",
             None),  # the second poll is waiting: end of input ends it
        ]
        for what, data, then in cases:
            with self.subTest(what):
                run = self.start()
                run.send(data)
                self.assertIsNone(run.wait(RUNS_FOR), f"{what} ended the run: {run.describe()}")
                if then is None:
                    run.close_input()
                else:
                    run.send(then)
                self.assertEnds(run, what + ", then " + ("end of input" if then is None
                                                          else repr(then)))


class ClosedOutputTest(unittest.TestCase):
    def test_an_output_whose_reader_has_gone_does_not_stop_the_demo(self):
        # Writing the "1" line fails; the drawing, the frames and the Esc of
        # the third frame still run, and the status is still 0, not death by
        # SIGPIPE.
        read_end, write_end = os.pipe()
        os.close(read_end)
        process = subprocess.Popen([harness.rays_binary()], stdin=subprocess.PIPE,
                                   stdout=write_end, stderr=subprocess.PIPE, env=OFFSCREEN,
                                   start_new_session=True)
        os.close(write_end)
        try:
            process.stdin.write(b"\rxyzw")
            process.stdin.flush()
            try:
                status = process.wait(timeout=RUNS_FOR)
            except subprocess.TimeoutExpired:
                status = None
            self.assertIsNone(status, "ended before its Esc")
            process.stdin.write(b"\x1b")
            process.stdin.close()
            status = process.wait(timeout=ENDS_WITHIN)
            errors = process.stderr.read()
            self.assertEqual(status, 0, f"stderr: {errors!r}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(5)
            process.stderr.close()


class NoDisplayTest(unittest.TestCase):
    def test_failing_to_open_the_screen_is_reported(self):
        # No display to be had: the first switch to the graphics mode fails
        # with the program's own report, whatever standard input is; with
        # standard output redirected it never waits for a key, and the exit
        # status says it failed.
        env = harness.quiet_environment()
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        for what, stdin in [("input from /dev/null", subprocess.DEVNULL),
                            ("input an open, empty pipe", subprocess.PIPE),
                            ("input a terminal", slave)]:
            with self.subTest(what):
                run = harness.PipeRun(env, stdin=stdin)
                self.addCleanup(run.stop)
                status = run.wait(ENDS_WITHIN)
                self.assertIsNotNone(status, f"{what}: still running; {run.describe()}")
                self.assertEqual(status, 1, run.describe())
                self.assertRegex(run.stdout(), harness.REPORT_PATTERN)
                errors = run.stderr().decode(errors="replace")
                self.assertRegex(errors, r"(?m)^rays: \S",
                                 "standard error should say why there is no screen")


if __name__ == "__main__":
    unittest.main()
