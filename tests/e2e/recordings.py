"""Reads recordings back with tools that are not the program's: ImageMagick
for GIF, FFmpeg (ffprobe and ffmpeg) for video, a reader of the chunks for
APNG's delays with FFmpeg for its frames.  Each gives the frames as
(rgb bytes of 320 x 200, start in seconds, duration in seconds)."""

import json
import struct
import subprocess
import zlib

import harness

FRAME_BYTES = harness.PAGE_WIDTH * harness.PAGE_HEIGHT * 3


def video_built():
    """True when this build records video: its --help names the endings."""
    result = subprocess.run([harness.rays_binary(), "--help"], capture_output=True, timeout=10)
    return b".webm" in result.stdout


def _frames_of_raw(raw):
    if len(raw) % FRAME_BYTES:
        raise harness.HarnessError(f"decoded {len(raw)} bytes, not a whole number of frames")
    return [raw[i:i + FRAME_BYTES] for i in range(0, len(raw), FRAME_BYTES)]


def _ffmpeg_frames(path, *input_options):
    result = subprocess.run(["ffmpeg", "-v", "error", *input_options, "-i", path, "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-fps_mode", "passthrough", "-"],
                            capture_output=True, timeout=120)
    if result.returncode != 0:
        raise harness.HarnessError(f"ffmpeg cannot decode {path}: {result.stderr.decode()}")
    return _frames_of_raw(result.stdout)


def probe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-show_format", "-show_streams",
                             "-show_frames", "-of", "json", path],
                            capture_output=True, timeout=120)
    if result.returncode != 0:
        raise harness.HarnessError(f"ffprobe cannot read {path}: {result.stderr.decode()}")
    return json.loads(result.stdout)


def read_video(path):
    """Frames with their presentation times; the last lasts to the end the
    container states."""
    info = probe(path)
    frames = _ffmpeg_frames(path)
    starts = [float(f.get("pts_time", f.get("best_effort_timestamp_time"))) for f in info["frames"]]
    if len(starts) != len(frames):
        raise harness.HarnessError(f"{len(frames)} frames decoded, {len(starts)} probed")
    end = float(info["format"]["duration"])
    ends = starts[1:] + [end]
    return [(f, s, e - s) for f, s, e in zip(frames, starts, ends)], info


def read_gif(path):
    convert = "/usr/bin/convert"
    raw = subprocess.run([convert, path, "-coalesce", "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=120, check=True).stdout
    delays = subprocess.run(["/usr/bin/identify", "-format", "%T\n", path],
                            capture_output=True, timeout=120, check=True).stdout.split()
    frames = _frames_of_raw(raw)
    if len(frames) != len(delays):
        raise harness.HarnessError(f"{len(frames)} frames, {len(delays)} delays")
    out, at = [], 0
    for frame, delay in zip(frames, delays):
        out.append((frame, at / 100, int(delay) / 100))
        at += int(delay)
    return out


def gif_loops(path):
    with open(path, "rb") as file:
        data = file.read()
    return b"NETSCAPE2.0\x03\x01\x00\x00" in data


def apng_chunks(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise harness.HarnessError(f"{path} is no PNG")
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise harness.HarnessError(f"{path}: bad CRC in {kind!r}")
        chunks.append((kind.decode(), body))
        pos += 12 + length
    return chunks


def read_apng(path):
    """Frames through FFmpeg; the delays read from the fcTL chunks themselves,
    as numerator / denominator seconds."""
    chunks = apng_chunks(path)
    delays = []
    for kind, body in chunks:
        if kind == "fcTL":
            num, den = struct.unpack(">HH", body[20:24])
            delays.append(num / (den or 100))
    frames = _ffmpeg_frames(path, "-f", "apng")
    if len(frames) != len(delays):
        raise harness.HarnessError(f"{len(frames)} frames decoded, {len(delays)} fcTL chunks")
    out, at = [], 0.0
    for frame, delay in zip(frames, delays):
        out.append((frame, at, delay))
        at += delay
    return out


def read(path):
    if path.endswith(".gif"):
        return read_gif(path)
    if path.endswith((".png", ".apng")):
        return read_apng(path)
    return read_video(path)[0]


def page_numbers(frames, pages):
    """For each frame the number of the page it equals, or None."""
    known = {}
    # The animation's pages first: page 0 may be the same as one of them.
    for number in [*range(1, 7), 0, 7]:
        known.setdefault(pages[number].rgb, number)
    return [known.get(frame) for frame, _, _ in frames]


RAY_COLOURS = {(0, 0, 0), (85, 85, 255)}


def only_ray_colours(frame):
    """A frame of the drawing: black, with points of the rays' light blue."""
    pixels = {tuple(frame[i:i + 3]) for i in range(0, len(frame), 3)}
    return pixels <= RAY_COLOURS


def read_frames(path):
    """The frames alone, for a file cut short, whose end and timing a
    reader may not know: (rgb bytes, None, None)."""
    if path.endswith((".gif", ".png", ".apng")):
        return read(path)
    return [(frame, None, None) for frame in _ffmpeg_frames(path)]


class RecordingChecks:
    """Checks of a recording against the run it was made of, for a test case
    that has the snapshot pages in self.pages. A page change the test saw is
    matched to a frame of the recording that came within seen_within of it:
    a frame, give or take the time a capture takes."""

    FRAME = 0.023
    seen_within = FRAME + 0.008

    def assertFramesArePages(self, frames, what):
        numbers = page_numbers(frames, self.pages)
        animating = False
        for index, ((frame, start, _), number) in enumerate(zip(frames, numbers)):
            animating = animating or number in range(1, 7)
            if animating:
                self.assertIn(number, range(1, 7),
                              f"{what}: frame {index} at {start} s is none of pages 1-6")
            else:
                self.assertTrue(only_ray_colours(frame),
                                f"{what}: frame {index} of the drawing has other colours")
        self.assertTrue(animating, f"{what}: no frame of the animation")
        for index in range(1, len(frames)):
            self.assertNotEqual(frames[index][0], frames[index - 1][0],
                                f"{what}: frames {index - 1} and {index} are alike")
        return numbers

    def alignment(self, frames, numbers, seen, expected, near=None):
        """The offset from the recording's clock to the test's that matches
        the most page changes seen, and how many it matches. The pages come
        round every six frames, so several offsets a round apart may match
        as many, and one a round or more off may even match one more: only
        offsets within half a round of `expected` count (the timing checks
        allow no more), and of those the one nearest it. With `near`, only
        offsets within two frames of it count."""
        def matched(offset):
            return sum(1 for t, page in seen
                       if any(number == page and abs(start + offset - t) <= self.seen_within
                              for (_, start, _), number in zip(frames, numbers)))
        first_t, first_page = seen[0]
        offsets = [first_t - start for (_, start, _), number in zip(frames, numbers)
                   if number == first_page]
        if near is not None:
            # Within two frames of it, not one: on a busy machine the test's
            # first look may come after the first page of the animation was
            # already gone. Rounds are six frames apart, so two still tell
            # the round.
            offsets = [o for o in offsets if abs(o - near) <= 2 * self.FRAME + 0.008]
        else:
            offsets = [o for o in offsets if abs(o - expected) <= 3 * self.FRAME]
        scored = [(matched(o), -abs(o - expected), o) for o in offsets]
        count, _, offset = max(scored, default=(0, 0, 0))
        return count, offset

    def assertTimedLikeTheRun(self, frames, numbers, seen, exited, what, first_sight=None):
        """`first_sight`, when the test watched from the start: the moment it
        first saw a page of the animation, which fixes the round."""
        near = None
        if first_sight is not None:
            first = next(i for i, number in enumerate(numbers) if number in range(1, 7))
            near = first_sight - frames[first][1]
        seen = [(t, page) for t, page in seen if page]
        self.assertGreater(len(seen), 20, f"{what}: the test saw too few page changes")
        total = frames[-1][1] + frames[-1][2]
        count, offset = self.alignment(frames, numbers, seen, exited - total, near)
        self.assertGreaterEqual(count, 0.9 * len(seen),
                                f"{what}: only {count} of {len(seen)} page changes seen on view "
                                f"came within a frame of one in the recording")
        run = exited - offset
        print(f"\n{what}: {len(frames)} frames, {total:.3f} s recorded, {run:.3f} s from the "
              f"first picture to the exit; {count}/{len(seen)} changes seen matched", flush=True)
        # The recording ends as the program begins to end; the exit comes a
        # little later, once the file is written and the window closed. The
        # run's start is placed by when the test saw the pages, and a capture
        # on a busy machine sees them late: so within a frame, not exactly.
        self.assertLessEqual(total, run + self.FRAME, what)
        self.assertLessEqual(run - total, self.FRAME + 0.030, what)
        return total

