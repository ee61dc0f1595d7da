#!/usr/bin/env python3
"""The README's picture of the demo inside a terminal: the real program, `rays --terminal`,
in a real xterm on a private X server, photographed once it shows the first frame of the
animation.

    terminal_picture.py RAYS RAYS_PICTURES OUT.png

The keys come from a pipe: one key a poll, and a poll waits for a key the pipe has not
delivered yet. So 2534 keys that do nothing (a space for each bar of the drawing) take the
program to the first poll of the animation, where it waits with page 1 on view until the pipe
closes. The picture is therefore the same on every run; rays-pictures writes it byte for byte
the same way too."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

DRAWING_POLLS = 2534  # one per bar of the four rays
# 160 x 60 cells show every pixel of the page: 2 x 4 braille dots a cell.
COLUMNS, ROWS = 160, 60
# xterm with the braille patterns of DejaVu Sans Mono; a black background, as a terminal
# set for a dark room has it, so the frame around the picture is black as well.
XTERM = ["xterm", "-geometry", f"{COLUMNS}x{ROWS}", "-fa", "DejaVu Sans Mono", "-fs", "8",
         "-bg", "black", "-fg", "#aaaaaa", "-b", "4", "+sb", "-title", "rays"]
TIMEOUT_S = 30


def fail(message):
    sys.exit(f"terminal_picture: {message}")


def read_line(fd, timeout):
    deadline, data = time.monotonic() + timeout, b""
    while b"\n" not in data and time.monotonic() < deadline:
        if not select.select([fd], [], [], max(0.0, deadline - time.monotonic()))[0]:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


def screenshot(env, window):
    done = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT_S)
    if done.returncode != 0:
        fail("import failed: " + done.stderr.decode(errors="replace"))
    return done.stdout


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: terminal_picture.py RAYS RAYS_PICTURES OUT.png")
    rays, pictures, out = sys.argv[1:]
    for tool in ("Xvfb", "xterm", "import"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (scripts/install-deps.sh --test installs it)")
    work = tempfile.mkdtemp(prefix="rays-terminal-picture-")
    processes = []
    try:
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        processes.append(server)
        os.close(write_end)
        number = read_line(read_end, TIMEOUT_S)
        os.close(read_end)
        if not number:
            fail("Xvfb did not start")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "TMUX", "TMUX_PANE", "NO_COLOR", "STY")}
        env.update(DISPLAY=":" + number, LANG="C.UTF-8", LC_ALL="C.UTF-8")

        keys = os.path.join(work, "keys")
        window_file = os.path.join(work, "window")
        os.mkfifo(keys)
        # xterm tells its window to the program it runs, in WINDOWID.
        inner = f'echo "$WINDOWID" > "$1"; exec "$2" --terminal < "$3"'
        terminal = subprocess.Popen(
            XTERM + ["-e", "sh", "-c", inner, "sh", window_file, rays, keys], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        processes.append(terminal)
        with open(keys, "wb") as pipe:  # opens once the program has opened its end
            pipe.write(b" " * DRAWING_POLLS)
            pipe.flush()
            deadline = time.monotonic() + TIMEOUT_S
            while not (os.path.exists(window_file) and open(window_file).read().strip()):
                if time.monotonic() > deadline:
                    fail("xterm never said its window")
                time.sleep(0.05)
            window = open(window_file).read().strip()
            # The picture is still once two photographs a while apart agree.
            last = None
            while True:
                time.sleep(0.5)
                shot = screenshot(env, window)
                if shot == last:
                    break
                if time.monotonic() > deadline:
                    fail("the terminal never came to rest on a picture")
                last = shot
        # The pipe is closed: the program ends with its input, and xterm with the program.
        terminal.wait(timeout=TIMEOUT_S)
        ppm = os.path.join(work, "shot.ppm")
        with open(ppm, "wb") as f:
            f.write(shot)
        subprocess.run([pictures, "screenshot", ppm, out], check=True, timeout=TIMEOUT_S)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
