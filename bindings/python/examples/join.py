#!/usr/bin/env python3
"""Joins two clips with an erasefx transition: the last `--duration` seconds
of the first clip run into the first seconds of the second.

    python3 join.py a.mp4 b.mp4 -o joined.mp4 --transition TrCirque --duration 1

Decoding and encoding are PyAV's; each frame's planes go to erasefx.apply as
views of PyAV's own buffers (rows padded to the line size). The output has the
first clip's size and frame rate (the second clip is scaled to that size and
taken frame for frame), H.264 in yuv420p, video only.
"""

import argparse
import collections
import sys

import av
import numpy as np

import erasefx


def planes_of(frame):
    """The three planes of a planar 8-bit frame as numpy views (no copy)."""
    views = []
    for plane in frame.planes:
        rows = np.frombuffer(plane, np.uint8).reshape(plane.height, plane.line_size)
        views.append(rows[:, :plane.width])
    return tuple(views)


def frames(path, width, height, fmt):
    with av.open(path) as clip:
        for frame in clip.decode(video=0):
            yield frame.reformat(width=width, height=height, format=fmt)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("-t", "--transition", default="erase", help="name or row (erasefx.transitions())")
    parser.add_argument("-d", "--duration", type=float, default=1.0, help="seconds of overlap")
    args = parser.parse_args(argv)

    row = next((t for t in erasefx.transitions() if args.transition in (t.name, str(t.row))), None)
    if row is None:
        parser.error(f"unknown transition {args.transition!r}; one of: "
                     + ", ".join(t.name for t in erasefx.transitions()))
    # roll_right_top draws on three full-size planes.
    fmt = "yuv444p" if row.flag == 1 else "yuv420p"

    with av.open(args.first) as probe:
        stream = probe.streams.video[0]
        width, height = stream.codec_context.width & ~1, stream.codec_context.height & ~1
        rate = stream.average_rate or 25

    overlap = max(1, round(args.duration * rate))
    with av.open(args.output, "w") as out:
        video = out.add_stream("libx264", rate=rate)
        video.width, video.height, video.pix_fmt = width, height, "yuv420p"
        video.options = {"crf": "18"}

        written = 0

        def write(frame):
            nonlocal written
            frame = frame.reformat(format="yuv420p")
            frame.pts, frame.time_base = written, video.codec_context.time_base
            written += 1
            for packet in video.encode(frame):
                out.mux(packet)

        # Every frame of the first clip but the last `overlap`, which wait for
        # the second clip's first frames.
        tail = collections.deque()
        for frame in frames(args.first, width, height, fmt):
            tail.append(frame)
            if len(tail) > overlap:
                write(tail.popleft())
        second = frames(args.second, width, height, fmt)
        mixed = 0
        for k, (a, b) in enumerate(zip(list(tail), second)):
            result = av.VideoFrame(width, height, fmt)
            # Positions strictly between 0 and 1: every mixed frame is an in-between.
            erasefx.apply(row.name, planes_of(a), planes_of(b), (k + 1) / (len(tail) + 1),
                          out=planes_of(result))
            write(result)
            mixed += 1
        for frame in list(tail)[mixed:] + list(second):  # the rest of either clip
            write(frame)
        for packet in video.encode():
            out.mux(packet)
    print(f"{args.output}: {written} frames, {row.name} over {mixed}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
