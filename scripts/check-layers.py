#!/usr/bin/env python3
"""Checks that the source folders form layers.

Every quoted #include in src/, tools/, tests/, bench/ and fuzz/ must name a
header of its own folder or of a folder the table below lets it use. A folder
may use only folders beneath it, so no include points up or sideways and no
two folders include each other. Prints each stray include and exits 1, or
prints the layers and exits 0.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

CORE = {"runtime", "display", "input", "rays", "app"}

# Folder -> the folders it may include from, besides itself.
ALLOWED = {
    "seam": set(),
    "runtime": {"seam"},
    "display": {"seam", "runtime"},
    "input": {"seam", "runtime"},
    "rays": {"seam", "runtime", "display", "input"},
    "app": {"seam", "runtime", "display", "input", "rays"},
    "scripted": {"seam", "runtime"},
    "neutral": {"seam"},
    "png": {"seam"},
    "posix": set(),
    "terminal": {"seam", "neutral", "posix"},
    "sdl": {"seam", "neutral", "posix"},
    "native": {"seam", "neutral", "png", "posix", "terminal", "sdl"},
    "main": {"seam", "app", "native"} | CORE,
    "web": {"seam", "app", "neutral"} | CORE,
    # Tools, tests and benchmarks sit on top and may use anything in src/.
    "tools": None,
    "tests": None,
    "bench": None,
    "fuzz": {"seam", "neutral"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path: pathlib.Path) -> str:
    rel = path.relative_to(ROOT)
    if rel.parts[0] == "src":
        return "main" if len(rel.parts) == 2 else rel.parts[1]
    return rel.parts[0]


def table_is_acyclic() -> bool:
    """The table itself must be a stack: no folder reaches itself again."""
    def reaches(start, seen):
        for below in ALLOWED.get(start) or ():
            if below == seen or reaches(below, seen):
                return True
        return False
    return not any(reaches(folder, folder) for folder in ALLOWED)


def main() -> int:
    if not table_is_acyclic():
        print("the layer table has a cycle", file=sys.stderr)
        return 1
    sources = [p for top in ("src", "tools", "tests", "bench", "fuzz")
               for p in sorted((ROOT / top).rglob("*"))
               if p.suffix in (".h", ".cpp")]
    strays = []
    for path in sources:
        own = folder_of(path)
        if own not in ALLOWED:
            strays.append(f"{path.relative_to(ROOT)}: folder '{own}' has no place in the layers")
            continue
        allowed = ALLOWED[own]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if "/" not in target:
                continue  # a header beside the file (tools/, tests/)
            used = target.split("/")[0]
            if used == own or (allowed is None and used in ALLOWED) or (allowed and used in allowed):
                continue
            strays.append(f"{path.relative_to(ROOT)}: '{own}' may not include \"{target}\"")
    if strays:
        print("\n".join(strays))
        print(f"{len(strays)} include(s) break the layers", file=sys.stderr)
        return 1
    print(f"layers hold: {len(sources)} files, no include points up or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
