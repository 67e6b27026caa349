#!/usr/bin/env python3
"""Frames per second of erasefx.apply with a pool of 1, 2, 4 and 8 threads,
each rendering whole frames (the GIL is released while one is drawn).

    python3 threads.py --transition TrCirque --size 1920x1080 --frames 240

Every thread writes an `out` of its own, as the C++ benchmark's threads do;
all frames are drawn at position 0.5 of 1 from the same two random pictures.
`--pool executor` (the default) hands frames out one by one through a
ThreadPoolExecutor, whose own cost (some 20 us a frame) bounds cheap
transitions; `--pool threads` gives each of N plain threads its share.
"""

import argparse
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import erasefx


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-t", "--transition", default="TrCirque")
    parser.add_argument("-s", "--size", default="1920x1080")
    parser.add_argument("-n", "--frames", type=int, default=240)
    parser.add_argument("--form", choices=["planes", "rgb"], default="planes")
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--pool", choices=["executor", "threads"], default="executor")
    args = parser.parse_args()
    w, h = (int(v) for v in args.size.split("x"))
    row = next(t for t in erasefx.transitions() if args.transition in (t.name, str(t.row)))
    rng = np.random.default_rng(1)
    if args.form == "rgb":
        a, b = (rng.integers(0, 256, (h, w, 3), dtype=np.uint8) for _ in range(2))
        blank = lambda: np.empty((h, w, 3), np.uint8)
    else:
        ch, cw = (h, w) if row.flag == 1 else ((h + 1) // 2, (w + 1) // 2)
        a, b = (tuple(rng.integers(0, 256, s, dtype=np.uint8) for s in [(h, w), (ch, cw), (ch, cw)])
                for _ in range(2))
        blank = lambda: tuple(np.empty_like(p) for p in a)
    local = threading.local()

    def render(_):
        if not hasattr(local, "out"):
            local.out = blank()
        erasefx.apply(row.name, a, b, 0.5, out=local.out)

    def share(count):
        for k in range(count):
            render(k)

    print(f"{row.name}, {w}x{h}, {args.form}, {args.frames} frames, {args.pool}")
    base = None
    for n in (int(v) for v in args.threads.split(",")):
        if args.pool == "executor":
            with ThreadPoolExecutor(max_workers=n) as pool:
                list(pool.map(render, range(2 * n)))  # every thread's out allocated and touched
                t0 = time.perf_counter()
                list(pool.map(render, range(args.frames)))
                fps = args.frames / (time.perf_counter() - t0)
        else:
            per = args.frames // n
            workers = [threading.Thread(target=share, args=(per,)) for _ in range(n)]
            t0 = time.perf_counter()
            for t in workers:
                t.start()
            for t in workers:
                t.join()
            fps = per * n / (time.perf_counter() - t0)
        base = base or fps
        print(f"threads {n}: {fps:8.1f} frames/s  (x{fps / base:.2f})")


if __name__ == "__main__":
    main()
