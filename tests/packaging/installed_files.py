"""What `cmake --install` and the Debian package put where, below the prefix /usr: the
program (in games/, as a distribution files an amusement), its manual page and documents
compressed as Debian wants them, the desktop entry, the AppStream metainfo and the icons,
the screensaver's link where xscreensaver runs hacks from and its description there, the
video module in a folder of its own below the libraries where the build has one, nothing else
(no tools, no tests)."""

import os
import subprocess

APP_ID = "io.github.rays.rays"
ICON_SIZES = (48, 128, 256)
PROGRAM = "usr/games/rays"
# lib/<multiarch>/rays/rays-video.so, as the build's layout says.
VIDEO_MODULE = "usr/" + os.environ["RAYS_VIDEO_MODULE"] if "RAYS_VIDEO_MODULE" in os.environ else None

FILES = sorted([
    PROGRAM,
    "usr/share/man/man6/rays.6.gz",
    "usr/share/doc/rays/copyright",
    "usr/share/doc/rays/changelog.gz",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    "usr/libexec/xscreensaver/rays",
    "usr/share/xscreensaver/config/rays.xml",
] + [f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
  + ([VIDEO_MODULE] if VIDEO_MODULE else []))


def records_video(test, program, folder):
    """`program`, as installed, records a WebM through the video module installed with it:
    one Enter from a pipe, one frame shown, and the input runs out. SDL's dummy window shows
    nothing and loads no GL, whose leaks a sanitizer build would report."""
    if VIDEO_MODULE is None:
        return
    path = os.path.join(folder, "run.webm")
    run = subprocess.run([program, f"--record={path}"], input=b"\r", capture_output=True,
                         timeout=60, env={**os.environ, "SDL_VIDEODRIVER": "dummy"})
    test.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"1\n", b""))
    with open(path, "rb") as video:
        test.assertEqual(video.read(4), b"\x1a\x45\xdf\xa3", "no Matroska header")
