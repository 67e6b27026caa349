#!/usr/bin/env python3
"""Turns erasefx_sweep's JSON into the tables of docs/performance.md and, with
--plot, a PNG of ratio against position for the slowest rows.

    sweep_report.py results.json [more.json ...] [--plot out.png] [--before before.json ...]

Several files give one column group per instruction-set path; several runs of
one path are merged by keeping each point's best (lowest) ratio, as the sweep
itself keeps the best of its batches.
"""
import argparse
import collections
import json
import statistics

TARGETS = {  # worst-position ratio to the frame copy: 576p, 1080p, 2160p
    "MoveRect_1": (2.5, 2.0, 2.5), "MoveRect_2": (2.5, 2.0, 2.5),
    "turn": (3.0, 2.5, 3.0), "roll_right_top": (3.0, 2.5, 3.0), "TrCirque": (3.0, 2.5, 3.0),
}
DEFAULT_TARGET = (2.0, 1.6, 2.2)
SIZES = ("576p", "1080p", "2160p")


def load(paths):
    """One path's runs: the first run's data and each point's best ratio."""
    data = None
    best = collections.OrderedDict()
    for path in paths:
        d = json.load(open(path))
        data = data or d
        for s in d["sweep"]:
            key = (s["row"], s["size"], s["position"])
            best[key] = min(best.get(key, s["ratio"]), s["ratio"])
    rows = collections.OrderedDict()
    for (row, size, position), ratio in best.items():
        rows.setdefault(row, collections.defaultdict(list))[size].append((position, ratio))
    return data, rows


def load_by_isa(paths):
    """The files grouped by the path they ran on, in order of first appearance."""
    groups = collections.OrderedDict()
    for path in paths:
        groups.setdefault(json.load(open(path))["isa"], []).append(path)
    return [load(g) for g in groups.values()]


def worst(points):
    pos, ratio = max(points, key=lambda p: p[1])
    return ratio, pos


def sweep_table(runs, befores=()):
    names = [d["isa"] for d, _ in runs]
    head = "| transition | size | target |"
    rule = "| --- | --- | ---: |"
    for d, _ in befores:
        head += f" before {d['isa']} worst (at) |"
        rule += " ---: |"
    for n in names:
        head += f" {n} median | {n} worst (at) |"
        rule += " ---: | ---: |"
    print(head)
    print(rule)
    order = list(runs[0][1].keys())
    for row in order:
        for k, size in enumerate(SIZES):
            if size not in runs[0][1][row]:
                continue
            target = TARGETS.get(row, DEFAULT_TARGET)[k]
            line = f"| {row} | {size} | {target:.1f} |"
            for _, brows in befores:
                pts = brows.get(row, {}).get(size)
                line += (" %.2f (%.2f) |" % worst(pts)) if pts else " |"
            for _, rows in runs:
                pts = rows[row][size]
                r, p = worst(pts)
                mark = "" if r <= target else " **over**"
                line += f" {statistics.median(v for _, v in pts):.2f} | {r:.2f} ({p:.2f}){mark} |"
            print(line)


def threads_table(data):
    t = collections.defaultdict(dict)
    for s in data.get("threads", []):
        t[(s["row"], s["size"])][s["threads"]] = s["fps"]
    if not t:
        return
    print("\n| transition | size | 1 thread fps | 2 | 4 | 8 | 8 threads / memcpy's 8-thread fps |")
    print("| --- | --- | ---: | ---: | ---: | ---: | ---: |")
    for (row, size), v in t.items():
        copy = t.get(("memcpy", size), {})
        rel = f"{v.get(8, 0) / copy[8]:.2f}" if copy.get(8) else ""
        print(f"| {row} | {size} | " + " | ".join(f"{v.get(n, 0):.0f}" for n in (1, 2, 4, 8)) + f" | {rel} |")


def plot(runs, path, before=None, count=5):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, len(SIZES), figsize=(15, 4.5), sharey=False)
    for ax, size in zip(axes, SIZES):
        data, rows = runs[-1]
        slowest = sorted((r for r in rows if size in rows[r]), key=lambda r: -worst(rows[r][size])[0])[:count]
        for row in slowest:
            if before and size in before[1].get(row, {}):
                pts = sorted(before[1][row][size])
                ax.plot([p for p, _ in pts], [r for _, r in pts], ":", color="grey", linewidth=0.8)
            for d, rr in runs:
                pts = sorted(rr[row][size])
                style = "-" if d is data else "--"
                ax.plot([p for p, _ in pts], [r for _, r in pts], style, label=f"{row} ({d['isa']})")
        ax.set_title(f"{size}: the {count} slowest rows" + (" (dotted grey: before)" if before else ""))
        ax.set_xlabel("position")
        ax.set_ylabel("time / frame copy")
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results", nargs="+")
    ap.add_argument("--before", action="append", default=[])
    ap.add_argument("--plot")
    a = ap.parse_args()
    runs = load_by_isa(a.results)
    befores = load_by_isa(a.before)
    sweep_table(runs, befores)
    threads_table(next((json.load(open(p)) for p in reversed(a.results) if json.load(open(p)).get("threads")), {}))
    if a.plot:
        plot(runs, a.plot, befores[0] if befores else None)


if __name__ == "__main__":
    main()
