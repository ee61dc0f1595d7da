"""Reads the PNG files the tests look at, animated ones included, with the standard library
only: 8-bit samples (RGB, RGBA or a palette), no interlacing."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    """The (type, body) of every chunk in order; a bad signature or checksum is an error."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    at, found = 8, []
    while at < len(data):
        length, = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"chunk {kind!r} at byte {at} has a wrong checksum")
        found.append((kind.decode("ascii"), body))
        at += 12 + length
    return found


def header(data):
    """(width, height, colour type) from IHDR."""
    kind, body = chunks(data)[0]
    if kind != "IHDR":
        raise ValueError("the first chunk is not IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    if depth != 8 or interlace != 0:
        raise ValueError(f"bit depth {depth}, interlace {interlace}: not read here")
    return width, height, colour


def _unfilter(raw, width, height, channels):
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride if kind else 0):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0:
                raise ValueError(f"unknown filter type {kind}")
        rows.append(bytes(line))
        previous = line
    return rows


def frames(data):
    """Every frame as rows of (r, g, b) tuples: the default image, then each fdAT frame."""
    width, height, colour = header(data)
    channels = {2: 3, 3: 1, 6: 4}[colour]
    palette = None
    streams = []  # one list of compressed pieces per frame
    for kind, body in chunks(data):
        if kind == "PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == "IDAT":
            if not streams:
                streams.append([])
            streams[0].append(body)
        elif kind == "fcTL" and streams:
            streams.append([])
        elif kind == "fdAT":
            streams[-1].append(body[4:])
    pictures = []
    for pieces in streams:
        rows = _unfilter(zlib.decompress(b"".join(pieces)), width, height, channels)
        if colour == 3:
            pictures.append([[palette[i] for i in row] for row in rows])
        else:
            pictures.append([[tuple(row[x:x + 3]) for x in range(0, len(row), channels)]
                             for row in rows])
    return pictures


def animation_control(data):
    """(frame count, plays) from acTL, or None for a still picture."""
    for kind, body in chunks(data):
        if kind == "acTL":
            return struct.unpack(">II", body)
    return None


def frame_controls(data):
    """Every fcTL as a dict: sequence, width, height, x, y, delay (numerator, denominator),
    dispose, blend."""
    controls = []
    for kind, body in chunks(data):
        if kind == "fcTL":
            seq, w, h, x, y, num, den, dispose, blend = struct.unpack(">IIIIIHHBB", body)
            controls.append(dict(sequence=seq, width=w, height=h, x=x, y=y, delay=(num, den),
                                 dispose=dispose, blend=blend))
    return controls

