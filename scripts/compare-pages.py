#!/usr/bin/env python3
"""compare-pages.py PAGES: the pages rays-snapshot wrote into PAGES against
tests/golden, for the cross builds' stages.

Prints "N of TOTAL snapshot pages equal tests/golden (B byte for byte, P pixel
for pixel)": a page of another PNG writer may differ in its bytes and still
hold the same pixels. Exits 1, naming them, when any page differs."""

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "packaging"))
import png_reading  # noqa: E402


def main(pages):
    same_bytes = same_pixels = 0
    differing = []
    goldens = sorted((ROOT / "tests" / "golden").glob("page*.png"))
    for golden in goldens:
        page = pathlib.Path(pages) / golden.name
        expected = golden.read_bytes()
        got = page.read_bytes() if page.exists() else b""
        if got == expected:
            same_bytes += 1
        elif got and png_reading.frames(got) == png_reading.frames(expected):
            same_pixels += 1
        else:
            differing.append(golden.name)
    if differing:
        print(f"{' '.join(differing)} differ from tests/golden")
        return 1
    print(f"{same_bytes + same_pixels} of {len(goldens)} snapshot pages equal tests/golden "
          f"({same_bytes} byte for byte, {same_pixels} pixel for pixel)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
