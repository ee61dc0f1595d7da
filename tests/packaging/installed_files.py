"""What `cmake --install` and the Debian package put where, below the prefix /usr: the
program (in games/, as a distribution files an amusement), its manual page and documents
compressed as Debian wants them, the desktop entry, the AppStream metainfo and the icons,
the screensaver's link where xscreensaver runs hacks from and its description there,
nothing else (no tools, no tests)."""

APP_ID = "io.github.rays.rays"
ICON_SIZES = (48, 128, 256)
PROGRAM = "usr/games/rays"

FILES = sorted([
    PROGRAM,
    "usr/share/man/man6/rays.6.gz",
    "usr/share/doc/rays/copyright",
    "usr/share/doc/rays/changelog.gz",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    "usr/libexec/xscreensaver/rays",
    "usr/share/xscreensaver/config/rays.xml",
] + [f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES])
