"""Frames rendered by a pool of threads (the GIL released in every call) are
the frames one thread renders."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import erasefx
from conftest import random_planes

DETERMINISTIC = [t for t in erasefx.transitions() if t.name != "wind"]


@pytest.mark.parametrize("form", ["planes", "rgb"])
def test_pool_matches_one_thread(form):
    rng = np.random.default_rng(77)
    h, w = 90, 161
    jobs = []
    for t in DETERMINISTIC:
        full = t.flag == 1
        if form == "planes":
            a, b = random_planes(rng, h, w, full), random_planes(rng, h, w, full)
        else:
            a, b = (rng.integers(0, 256, (h, w, 3), dtype=np.uint8) for _ in range(2))
        jobs += [(t.name, a, b, k / 11) for k in range(12)]

    def render(job):
        frame, shaped = erasefx.apply(*job)
        return frame, shaped

    alone = [render(j) for j in jobs]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(3):
            pooled = list(pool.map(render, jobs))
            for (f1, s1), (f2, s2), job in zip(alone, pooled, jobs):
                assert s1 == s2
                same = np.array_equal(f1, f2) if form == "rgb" else all(np.array_equal(p, q) for p, q in zip(f1, f2))
                assert same, f"{job[0]} at {job[3]} differs between threads"


def test_shared_inputs_and_outs_of_their_own():
    """Threads share `from_` and `to` and write outs of their own."""
    rng = np.random.default_rng(78)
    a, b = random_planes(rng, 240, 320, False), random_planes(rng, 240, 320, False)
    outs = [tuple(np.empty_like(p) for p in a) for _ in range(16)]
    with ThreadPoolExecutor(max_workers=8) as pool:
        list(pool.map(lambda k: erasefx.apply("TrCirque", a, b, k / 15, out=outs[k]), range(16)))
    for k, out in enumerate(outs):
        want, _ = erasefx.apply("TrCirque", a, b, k / 15)
        assert all(np.array_equal(p, q) for p, q in zip(out, want))


def test_gil_released_while_drawing():
    """Another Python thread runs while apply draws. With a switch interval of
    ten seconds the interpreter never takes the GIL from a thread running
    Python code, so the counter below advances only while the main thread is
    inside a call that let go of it."""
    import sys
    import threading
    import time

    rng = np.random.default_rng(79)
    a, b = random_planes(rng, 1080, 1920, False), random_planes(rng, 1080, 1920, False)
    out = tuple(np.empty_like(p) for p in a)
    done = threading.Event()
    count = [0]

    def counter():
        while not done.is_set():
            count[0] += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(10.0)
    try:
        worker = threading.Thread(target=counter)
        worker.start()
        time.sleep(0.01)
        before = count[0]
        for k in range(40):
            erasefx.apply("TrCirque", a, b, k / 39, out=out)
        during = count[0] - before
        done.set()
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert during >= 20, f"the other thread ran {during} times during 40 calls"
