#!/usr/bin/env python3
"""Checks that the source folders form layers.

Every quoted #include in src/, tools/, tests/, bench/ and fuzz/ must name a
header that exists: one beside the including file, one under src/, or one the
build generates (tests and tools also find the headers at the top of their
own folder). The header's layer must be the including file's own or one
the table below lets it use. A layer may use only layers beneath it, so no
include points up or sideways and no two layers include each other.

A folder is a layer, except where it holds two: the terminal's pure half
(decoding keys, rendering and encoding frames) is a layer of its own below
the half that needs POSIX, so that it builds, fuzzes and is tested anywhere.

Prints each stray include and exits 1, or prints the layers and exits 0.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

CORE = {"runtime", "display", "input", "rays", "app"}

# Layer -> the layers it may include from, besides itself; None for the
# folders on top (tools, tests, benchmarks), which may use any layer.
ALLOWED = {
    "seam": set(),
    "runtime": {"seam"},
    "display": {"seam", "runtime"},
    "input": {"seam", "runtime"},
    "rays": {"seam", "runtime", "display", "input"},
    "app": {"seam", "runtime", "display", "input", "rays"},
    "scripted": {"seam", "runtime"},
    # Shared by every picture back end: the back-end interface, fit, scaler, pacing.
    "picture": {"seam"},
    # The rules every platform keeps alike.
    "frontend": {"seam", "picture"},
    "terminal-codec": {"seam", "picture"},
    # The window's icon, drawn by the core at build time.
    "icon": {"seam", "picture", "scripted"} | CORE,
    "png": {"seam", "picture"},
    "posix": set(),
    # The guard of an X11 display, used only where X11 is the display.
    "x11": {"posix"},
    # The guard of a Wayland display, asked before SDL meets it.
    "wayland": set(),
    "terminal": {"seam", "picture", "terminal-codec", "posix"},
    "sdl": {"seam", "picture", "posix", "x11", "wayland", "icon"},
    # Recordings of what the picture presented.
    "record": {"seam", "picture", "frontend", "png"},
    "native": {"seam", "picture", "frontend", "png", "posix", "terminal", "terminal-codec",
               "sdl", "record"},
    # The platform of a Windows machine, its entry included.
    "windows": {"seam", "picture", "frontend", "png", "icon"} | CORE,
    "main": {"seam", "app", "frontend", "native"} | CORE,
    "web": {"seam", "app", "picture", "frontend"} | CORE,
    "tools": None,
    "tests": None,
    "bench": None,
    "fuzz": {"seam", "terminal-codec"},
}

# Folders that hold two layers: folder -> {layer: the files' stems in it}.
# The rest of the folder is the folder's own layer.
SUBLAYERS = {
    "terminal": {
        "terminal-codec": {"braille_picture", "braille_frames", "cursor_move",
                           "terminal_frame_writer", "frame_sender", "terminal_key_decoder",
                           "page_memo", "pixel_picture", "pixel_frames", "sixel_encoder",
                           "kitty_graphics", "terminal_replies"},
    },
}

# Headers the build writes, with the layer they belong to.
GENERATED = {"icon/window_icon.h": "icon"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path: pathlib.Path) -> str:
    rel = path.relative_to(ROOT)
    if rel.parts[0] != "src":
        return rel.parts[0]
    if len(rel.parts) == 2:
        return "main"
    folder = rel.parts[1]
    for layer, stems in SUBLAYERS.get(folder, {}).items():
        if path.stem in stems:
            return layer
    return folder


def table_is_acyclic() -> bool:
    """The table itself must be a stack: no layer reaches itself again."""
    def reaches(start, seen):
        for below in ALLOWED.get(start) or ():
            if below == seen or reaches(below, seen):
                return True
        return False
    return not any(reaches(layer, layer) for layer in ALLOWED)


def sublayer_files_exist() -> list:
    missing = []
    for folder, layers in SUBLAYERS.items():
        for layer, stems in layers.items():
            for stem in stems:
                if not list((SRC / folder).glob(stem + ".*")):
                    missing.append(f"layer '{layer}' names src/{folder}/{stem}, which is not there")
    return missing


def included_layer(source: pathlib.Path, target: str):
    """The layer of the header an include names, or None when it names none."""
    beside = source.parent / target
    # Tests and tools also find the headers at the top of their own tree.
    top = ROOT / source.relative_to(ROOT).parts[0] / target
    if "/" not in target:
        for candidate in (beside, top):
            if candidate.is_file() and candidate.parent != SRC:
                return layer_of(candidate)
        return None
    if target in GENERATED:
        return GENERATED[target]
    under_src = SRC / target
    if under_src.is_file():
        return layer_of(under_src)
    if beside.is_file():
        return layer_of(beside)
    return None


def main() -> int:
    if not table_is_acyclic():
        print("the layer table has a cycle", file=sys.stderr)
        return 1
    strays = sublayer_files_exist()
    sources = [p for top in ("src", "tools", "tests", "bench", "fuzz")
               for p in sorted((ROOT / top).rglob("*"))
               if p.suffix in (".h", ".cpp") and "node_modules" not in p.parts]
    for path in sources:
        own = layer_of(path)
        name = path.relative_to(ROOT)
        if own not in ALLOWED:
            strays.append(f"{name}: '{own}' has no place in the layers")
            continue
        allowed = ALLOWED[own]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            used = included_layer(path, target)
            if used is None:
                strays.append(f"{name}: \"{target}\" names no header of the project")
            elif used != own and not (allowed is None or used in allowed):
                strays.append(f"{name}: '{own}' may not include \"{target}\" ('{used}')")
    if strays:
        print("\n".join(strays))
        print(f"{len(strays)} include(s) break the layers", file=sys.stderr)
        return 1
    print(f"layers hold: {len(sources)} files, no include points up or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
