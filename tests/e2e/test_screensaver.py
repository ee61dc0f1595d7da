"""The screensaver, for real on Xvfb: as an xscreensaver hack drawing into a
window the test makes (its id in XSCREENSAVER_WINDOW, as xscreensaver gives
it), ended at once by SIGTERM and quietly by the window's end; and in a
window of its own, ended by a key or a move of the pointer."""

import ctypes
import os
import signal
import subprocess
import time
import unittest

import harness

HOST_SIZE = (640, 480)


class HostWindows:
    """Windows the test makes and destroys on its own connection, as a
    screensaver makes the one its hack draws into."""

    def __init__(self, screen):
        self.x = screen.x
        lib = self.x.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib = lib

    def make(self):
        root = self.lib.XDefaultRootWindow(self.x.display)
        # White, so that a picture that never arrives cannot pass for black.
        window = self.lib.XCreateSimpleWindow(self.x.display, root, 0, 0, *HOST_SIZE, 0, 0,
                                              0xFFFFFF)
        self.lib.XMapWindow(self.x.display, window)
        self.lib.XSync(self.x.display, 0)
        return window

    def destroy(self, window):
        self.lib.XDestroyWindow(self.x.display, window)
        self.lib.XSync(self.x.display, 0)


class ScreensaverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = harness.virtual_screen()
        cls.pages = harness.snapshot_pages()
        cls.windows = HostWindows(cls.screen)

    def start_hack(self, window, args=("--root",)):
        env = dict(self.screen.env, XSCREENSAVER_WINDOW=f"0x{window:X}")
        # Standard input a pipe that ends at once: a hack reads no keys, so
        # this must not end it as it ends a run with redirected input.
        process = subprocess.Popen([harness.rays_binary(), *args], env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        process.stdin.close()
        self.addCleanup(self.stop, process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)
        process.stdout.close()
        process.stderr.close()

    def wait_for_a_page(self, window, process):
        """Waits until the window shows exactly one of the animation's pages
        and returns its number."""
        def shown():
            shot = self.screen.x.capture(window)
            if shot is None:
                return None
            page = harness.sample_page(shot)
            for number in range(1, 7):
                if page == self.pages[number]:
                    return number
            return None
        number = harness.wait_until(shown, timeout=10, interval=0.05)
        if not number:
            shot = self.screen.x.capture(window)
            closest = harness.closest_page(harness.sample_page(shot), self.pages)
            self.fail(f"the window never showed a page; closest page {closest[0]} differs in "
                      f"{closest[1]} pixels; rays alive: {process.poll() is None}, stderr "
                      f"{process.stderr.read1() if process.poll() is not None else b''!r}")
        return number

    def test_a_hack_draws_a_page_into_the_window_it_is_given_and_sigterm_ends_it_at_once(self):
        window = self.windows.make()
        self.addCleanup(self.windows.destroy, window)
        process = self.start_hack(window)
        self.wait_for_a_page(window, process)
        # The whole window holds the 4:3 picture, black around it.
        shot = self.screen.x.capture(window)
        self.assertEqual((shot.width, shot.height), HOST_SIZE)
        self.assertEqual(harness.outside_lit(shot, harness.picture_rect(*HOST_SIZE)), [])
        time.sleep(0.3)
        self.assertIsNone(process.poll(), "the hack ended by itself: its input ran out?")

        sent = time.monotonic()
        os.kill(process.pid, signal.SIGTERM)
        status = process.wait(timeout=5)
        took = time.monotonic() - sent
        print(f"\nSIGTERM to exit: {took * 1000:.1f} ms", flush=True)
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertLessEqual(took, 0.050, f"SIGTERM took {took * 1000:.1f} ms to end it")
        self.assertEqual(process.stdout.read(), b"", "a hack writes nothing")
        self.assertEqual(process.stderr.read(), b"")
        # The window is the screensaver's: still there after the hack.
        self.assertEqual(self.screen.x.geometry(window), HOST_SIZE)

    def test_a_hack_ends_quietly_when_its_window_goes_away(self):
        for args in (("--root",), ("--window-id", None)):
            with self.subTest(args=args):
                window = self.windows.make()
                if args[-1] is None:
                    args = (args[0], f"0x{window:x}")
                process = self.start_hack(window, args)
                self.wait_for_a_page(window, process)
                self.windows.destroy(window)
                status = process.wait(timeout=5)
                self.assertEqual(status, 0, process.stderr.read())
                self.assertEqual(process.stderr.read(), b"", "nothing on standard error")

    def test_a_screensaver_in_its_own_window_ends_on_a_key_or_a_move_of_the_pointer(self):
        stirs = [("Shift, a key that types nothing", lambda run: run.press("shift")),
                 ("a key", lambda run: run.press("a")),
                 ("the pointer", lambda run: self.screen.xdotool("mousemove_relative", "--",
                                                                 "40", "30"))]
        for what, stir in stirs:
            with self.subTest(what):
                self.screen.xdotool("mousemove", "600", "500")
                with harness.WindowRun(self.screen, args=("--screensaver",)) as run:
                    run.find_window()
                    run.focus()
                    self.wait_for_a_page(run.window, run.process)
                    time.sleep(0.5)
                    self.assertTrue(run.alive(), f"{what}: it ended by itself; {run.describe()}")
                    stir(run)
                    self.assertEqual(run.wait(3), 0, f"{what}: {run.describe()}")
                    self.assertEqual(run.error_output(), b"")


if __name__ == "__main__":
    unittest.main()
