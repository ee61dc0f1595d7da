#!/usr/bin/env python3
"""A shell just big enough for the pixel tests, run as the command of a real
terminal (xterm, kitty, foot): it runs rays as a job of its own, as an
interactive shell does, so that SIGTSTP really stops it, and tells the test
what happened through files in a folder.

    job_shell.py FOLDER RAYS

For each file FOLDER/go-N that appears (its text: rays's arguments, one a
line; a first line "@PATH" runs the program at PATH instead of RAYS), it
runs rays with them in the foreground and writes FOLDER/pid-N.
A stop writes FOLDER/stopped-N; the job goes on once FOLDER/resume-N
appears (as `fg` does). When rays has ended it writes FOLDER/status-N
("exit S" or "signal S"), puts the terminal in raw mode, and writes the
bytes of the first key typed then to FOLDER/key-N, in hex. FOLDER/winsize
always holds the terminal's cells and pixels (TIOCGWINSZ).
"""

import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time
import tty


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path + ".part", "w") as f:
        f.write(text)
    os.replace(path + ".part", path)


def wait_for(path):
    while not os.path.exists(path):
        time.sleep(0.01)


def note_size(folder, last=[None]):
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    if size == last[0]:
        return
    last[0] = size
    rows, cols, xpixel, ypixel = struct.unpack("HHHH", size)
    write(folder, "winsize", f"{cols} {rows} {xpixel} {ypixel}")


def run(folder, rays, number):
    with open(os.path.join(folder, f"go-{number}")) as f:
        args = [line for line in f.read().split("\n") if line]
    if args and args[0].startswith("@"):
        rays = args.pop(0)[1:]
    pid = os.fork()
    if pid == 0:
        # The job takes the terminal itself, before it runs: started in the
        # background, its first change to the terminal's modes would stop it.
        # (SIGTTOU is still ignored here, as in the shell.)
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        for sig in (signal.SIGTTOU, signal.SIGWINCH, signal.SIGINT, signal.SIGQUIT):
            signal.signal(sig, signal.SIG_DFL)
        os.execv(rays, [rays, *args])
    # The same from this side, as shells do, whichever of the two runs first.
    # A child that has already started rays refuses a new group (EACCES); one
    # that has already ended has no group to hand the terminal to.
    try:
        os.setpgid(pid, pid)
        os.tcsetpgrp(0, pid)
    except (PermissionError, ProcessLookupError):
        pass
    write(folder, f"pid-{number}", str(pid))
    while True:
        # SIGWINCH goes to the job in the foreground, not to the shell: the
        # size is looked at while waiting.
        try:
            done, status = os.waitpid(pid, os.WUNTRACED | os.WNOHANG)
        except InterruptedError:
            continue
        if done == 0:
            note_size(folder)
            time.sleep(0.02)
            continue
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())
            write(folder, f"stopped-{number}", "")
            wait_for(os.path.join(folder, f"resume-{number}"))
            os.tcsetpgrp(0, pid)
            os.kill(pid, signal.SIGCONT)
            continue
        break
    os.tcsetpgrp(0, os.getpgrp())
    ended = (f"exit {os.WEXITSTATUS(status)}" if os.WIFEXITED(status)
             else f"signal {os.WTERMSIG(status)}")
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    termios.tcflush(0, termios.TCIFLUSH)
    write(folder, f"status-{number}", ended)
    key = b""
    if select.select([0], [], [], 30)[0]:
        key = os.read(0, 64)
        while select.select([0], [], [], 0.3)[0]:
            key += os.read(0, 64)
    termios.tcsetattr(0, termios.TCSANOW, saved)
    write(folder, f"key-{number}", key.hex())


def main():
    folder, rays = sys.argv[1], sys.argv[2]
    # The shell hands the terminal to its job and takes it back, as a shell does.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    signal.signal(signal.SIGWINCH, lambda *_: note_size(folder))
    note_size(folder)
    number = 1
    while True:
        wait_for(os.path.join(folder, f"go-{number}"))
        run(folder, rays, number)
        number += 1


if __name__ == "__main__":
    main()
