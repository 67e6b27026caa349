#!/usr/bin/env python3
"""Turns the benchmark's JSON output into the Markdown tables of docs/performance.md."""
import collections
import json
import sys

TARGETS = {"MoveRect_1": 3.0, "MoveRect_2": 3.0, "turn": 4.0, "roll_right_top": 4.0}


def main(path):
    data = json.load(open(path))
    frames = collections.defaultdict(dict)   # (row, size) -> {fraction: (ms, x_copy)}
    reference = collections.defaultdict(dict)
    threads = collections.defaultdict(dict)  # row -> {n: fps}
    order = []
    # With --benchmark_repetitions the medians stand for each benchmark.
    medians = any(b.get("aggregate_name") == "median" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if medians != (b.get("aggregate_name") == "median"):
            continue
        parts = b.get("run_name", b["name"]).split("/")
        kind, row = parts[0], parts[1]
        if row not in order:
            order.append(row)
        if kind == "frame":
            frames[(row, parts[2])][parts[3]] = (b["real_time"], b["x_copy"])
        elif kind == "reference":
            reference[row][parts[3]] = b["real_time"]
        elif kind == "threads":
            n = int(b.get("run_name", b["name"]).rsplit("threads:", 1)[1])
            threads[row][n] = b["items_per_second"]

    print("### Per frame, worst position (ratio to a frame copy measured in the same run)\n")
    print("| transition | 576p ms | 576p x copy | 1080p ms | 1080p x copy | 2160p ms | 2160p x copy | target | reference 1080p ms | speed-up |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for row in order:
        cells = []
        worst1080 = None
        for size in ("576p", "1080p", "2160p"):
            runs = frames.get((row, size), {})
            if not runs:
                cells += ["", ""]
                continue
            ms, ratio = max(runs.values(), key=lambda v: v[1])
            cells += [f"{ms:.3f}", f"{ratio:.2f}"]
            if size == "1080p":
                worst1080 = max(v[0] for v in runs.values())
        target = TARGETS.get(row, 2.0)
        ref = reference.get(row)
        refms = max(ref.values()) if ref else None
        speed = f"{refms / worst1080:.0f}x" if ref and worst1080 else ""
        print(f"| {row} | " + " | ".join(cells) + f" | {target:.1f} | " + (f"{refms:.2f}" if refms else "") + f" | {speed} |")

    print("\n### Frames per second at 1080p, position 0.5, each thread rendering its own frames\n")
    print("| transition | 1 thread | 2 threads | 4 threads | 8 threads | 8 / 1 |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for row in order:
        t = threads.get(row, {})
        if not t:
            continue
        scale = t.get(8, 0) / t[1] if t.get(1) else 0
        print(f"| {row} | " + " | ".join(f"{t.get(n, 0):.0f}" for n in (1, 2, 4, 8)) + f" | {scale:.1f} |")


if __name__ == "__main__":
    main(sys.argv[1])
