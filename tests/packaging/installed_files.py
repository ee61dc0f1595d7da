"""What `cmake --install` and the Debian package put where, below the prefix /usr: the
program, its manual page, the desktop entry, the AppStream metainfo and the icons, nothing
else (no tools, no tests)."""

APP_ID = "io.github.rays.Rays"
ICON_SIZES = (48, 128, 256)

FILES = sorted([
    "usr/bin/rays",
    "usr/share/man/man6/rays.6",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
] + [f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES])
