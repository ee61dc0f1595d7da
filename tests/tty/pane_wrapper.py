#!/usr/bin/env python3
"""Runs one program in a tmux pane the way a job-control shell runs a job,
and leaves behind what the terminal tests check afterwards.

    pane_wrapper.py OUT_DIR [--stdin-file FILE | --stdin-null] PROGRAM [ARG...]

Writes into OUT_DIR:
  stty_before  `stty -g` of the pane's terminal before the program starts
  pid          the program's process id, once it runs
  ended_at     time.monotonic() when the wait for it returned
  stty_after   `stty -g` once it has ended
  status       its exit status, or "signal N"; written last, so its presence
               means everything else is there
and then prints one line, "wrapper: ended with status ...", and waits for the
pane to be killed, so the screen the program left stays on view.

The program gets a process group of its own and the terminal's foreground,
exactly as under an interactive shell. A plain `sh -c` would leave it in an
orphaned process group, where the kernel drops a stop signal's default
action: a stop from outside could then never be seen to stop it.

With --stdin-file the program reads that file's bytes from a pipe, as in
`printf ... | program`, while its output still goes to the terminal. With
--stdin-null its standard input is /dev/null, as in `program </dev/null`.
"""

import os
import signal
import subprocess
import sys
import time

KEEP_PANE_SECONDS = 600
NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def stty_state(tty_fd):
    result = subprocess.run(["stty", "-g"], stdin=tty_fd, capture_output=True, timeout=5)
    return result.stdout.decode().strip() or "stty failed: " + result.stderr.decode().strip()


def write_file(out_dir, name, text):
    # Written whole and renamed, so a reader never sees half a file.
    path = os.path.join(out_dir, name)
    with open(path + ".part", "w") as f:
        f.write(text + "\n")
    os.replace(path + ".part", path)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    rest = argv[2:]
    stdin_bytes = None
    stdin_null = False
    if rest[0] == "--stdin-file":
        with open(rest[1], "rb") as f:
            stdin_bytes = f.read()
        rest = rest[2:]
    elif rest[0] == "--stdin-null":
        stdin_null = True
        rest = rest[1:]

    tty_fd = os.open("/dev/tty", os.O_RDWR)
    write_file(out_dir, "stty_before", stty_state(tty_fd))

    env = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY}
    pipe_read = None
    if stdin_bytes is not None:
        pipe_read, pipe_write = os.pipe()
        os.write(pipe_write, stdin_bytes)  # a few bytes: the pipe holds them
        os.close(pipe_write)

    pid = os.fork()
    if pid == 0:
        try:
            os.setpgid(0, 0)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            os.tcsetpgrp(tty_fd, os.getpgrp())
            # Python ignores these; an ignored signal survives exec, and the
            # program should start with the dispositions a shell gives it.
            for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(sig, signal.SIG_DFL)
            if pipe_read is not None:
                os.dup2(pipe_read, 0)
                os.close(pipe_read)
            if stdin_null:
                null = os.open(os.devnull, os.O_RDONLY)
                os.dup2(null, 0)
                os.close(null)
            os.close(tty_fd)
            os.execve(rest[0], rest, env)
        except BaseException as error:  # noqa: BLE001 - report and leave the child
            sys.stderr.write(f"wrapper: cannot run {rest[0]}: {error}\n")
        os._exit(127)

    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child got there first, or has already exec'd
    if pipe_read is not None:
        os.close(pipe_read)
    write_file(out_dir, "pid", str(pid))

    # No WUNTRACED: a stopped program is still running, as far as we care.
    _, wait_status = os.waitpid(pid, 0)
    write_file(out_dir, "ended_at", repr(time.monotonic()))
    if os.WIFEXITED(wait_status):
        status = str(os.WEXITSTATUS(wait_status))
    else:
        status = f"signal {os.WTERMSIG(wait_status)}"

    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    try:
        os.tcsetpgrp(tty_fd, os.getpgrp())
    except OSError:
        pass
    write_file(out_dir, "stty_after", stty_state(tty_fd))
    sys.stdout.write(f"wrapper: ended with status {status}\n")
    sys.stdout.flush()
    write_file(out_dir, "status", status)
    time.sleep(KEEP_PANE_SECONDS)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
