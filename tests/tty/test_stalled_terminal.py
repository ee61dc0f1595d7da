#!/usr/bin/env python3
"""The program drawing into a terminal that has stopped reading (the pty's
buffer full, every write blocked): a signal must still end it at once, with
the terminal's modes put back and the signal's exit status.

Needs RAYS_BIN (CTest sets it).
"""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time
import unittest

# Long enough for the program's refreshes to fill the pty's buffer many times over.
STALL_SECONDS = 1.5
# Generous: the end itself takes a few tens of milliseconds.
ENDS_WITHIN = 2.0


class StalledTerminalTest(unittest.TestCase):
    def test_signals_end_the_program_while_the_terminal_reads_nothing(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                self.check_ends_while_stalled(sig)

    def check_ends_while_stalled(self, sig):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 60, 160, 0, 0))
        modes_before = termios.tcgetattr(slave)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.setdefault("LANG", "C.UTF-8")
        process = subprocess.Popen([os.environ["RAYS_BIN"]], stdin=slave, stdout=slave,
                                   stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        try:
            time.sleep(STALL_SECONDS)  # nothing read from the master meanwhile
            self.assertIsNone(process.poll(), "the program ended by itself")
            exit_fd = os.pidfd_open(process.pid)
            try:
                process.send_signal(sig)
                ended = select.select([exit_fd], [], [], ENDS_WITHIN)[0]
            finally:
                os.close(exit_fd)
            self.assertTrue(ended, f"still running {ENDS_WITHIN} s after {sig.name} "
                                   "with the terminal reading nothing")
            self.assertEqual(process.wait(1), 128 + sig)
            self.assertEqual(termios.tcgetattr(slave), modes_before, "terminal modes not restored")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(5)


if __name__ == "__main__":
    unittest.main()
