"""The picture files F12 saves, read back for the window's and the terminal's
tests: their names, the chunks of the PNG, and the pixel shape it states."""

import os
import re
import struct
import zlib

# rays-YYYYMMDD-HHMMSS.png, and -2, -3, ... for more pictures in one second.
NAME = re.compile(r"\Arays-(\d{8}-\d{6})(?:-(\d+))?\.png\Z")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The last 12 bytes of every PNG: the empty IEND chunk and its CRC.
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"
# A pixel of a 4:3 screen showing 320 x 200 is 1.2 times as tall as wide:
# 6 pixels per unit across, 5 down, the unit left unstated (0).
FOUR_THREE_PIXEL = (6, 5, 0)


def saved(folder):
    """The names in folder that look like saved pictures and are written to
    the end, sorted. (The program names a picture only once it is whole;
    the check is kept so that a test never reads half a file.)"""
    try:
        names = os.listdir(folder)
    except FileNotFoundError:
        return []
    return sorted(name for name in names
                  if NAME.match(name) and _complete(os.path.join(folder, name)))


def _complete(path):
    try:
        with open(path, "rb") as f:
            f.seek(0, os.SEEK_END)
            if f.tell() < len(PNG_SIGNATURE) + len(PNG_END):
                return False
            f.seek(-len(PNG_END), os.SEEK_END)
            return f.read() == PNG_END
    except FileNotFoundError:  # removed again: it could not be written
        return False


def stamp_and_number(name):
    """("YYYYMMDD-HHMMSS", n) of a saved picture's name; n is 1 for the
    first picture of its second."""
    match = NAME.match(name)
    return match.group(1), int(match.group(2) or 1)


def chunks(path):
    """The PNG's chunks as (type, data), in order; every CRC checked."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError(f"{path} does not start with the PNG signature: {data[:8]!r}")
    found = []
    pos = len(PNG_SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError(f"{path}: a chunk header is cut off at byte {pos}")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ValueError(f"{path}: chunk {kind!r} is cut off")
        if struct.unpack(">I", crc_bytes)[0] != zlib.crc32(kind + body):
            raise ValueError(f"{path}: chunk {kind!r} has a wrong CRC")
        found.append((kind, body))
        pos += 12 + length
    return found


def size_and_pixel_shape(path):
    """((width, height), (x, y, unit) of pHYs or None) of a PNG."""
    found = chunks(path)
    kinds = [kind for kind, _ in found]
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        raise ValueError(f"{path}: chunks {kinds} do not run from IHDR to IEND")
    size = struct.unpack(">II", found[0][1][:8])
    shape = None
    for kind, body in found:
        if kind == b"pHYs":
            if kinds.index(b"pHYs") > kinds.index(b"IDAT"):
                raise ValueError(f"{path}: pHYs comes after the image data: {kinds}")
            shape = struct.unpack(">IIB", body)
    return size, shape
