"""The module's frames equal the native library's, byte for byte, for every
catalogue row: random frames, odd sizes, padded and flipped views, both
frame forms. wind draws random pushes, so its frames are checked for the
shape every push must have instead (see test_wind_streaks)."""

import math

import numpy as np
import pytest

import erasefx
from conftest import random_planes

ROWS = erasefx.transitions()
DETERMINISTIC = [t for t in ROWS if t.name != "wind"]
SIZES = [(1, 1), (2, 3), (5, 7), (17, 33), (48, 64), (65, 97), (121, 160)]
PROGRESS = [(0.0, 1.0), (0.1, 1.0), (0.37, 1.0), (0.5, 1.0), (0.9, 1.0), (1.0, 1.0), (2.5, 7.0), (7.0, 7.0)]


def same_planes(a, b):
    return len(a) == len(b) == 3 and all(x.shape == y.shape and np.array_equal(x, y) for x, y in zip(a, b))


def test_catalogue_is_the_libraries(native):
    assert len(ROWS) == native.count
    for t in ROWS:
        info = native.row(t.row)
        assert (t.name, t.flag) == (info.name.decode(), info.flag)
        assert t.shapes == (t.curve is not None)
        assert t.description
    assert sum(t.shapes for t in ROWS) == 6
    assert [t.name for t in ROWS if t.flag == 1] == ["roll_right_top"]


@pytest.mark.parametrize("t", DETERMINISTIC, ids=lambda t: t.name)
def test_planes_equal_native(native, t):
    rng = np.random.default_rng(1000 + t.row)
    for h, w in SIZES:
        a = random_planes(rng, h, w, t.flag == 1)
        b = random_planes(rng, h, w, t.flag == 1)
        for position, duration in PROGRESS:
            got, shaped = erasefx.apply(t.name, a, b, position, duration)
            want, want_position = native.apply(t.row, a, b, position, duration)
            assert same_planes(got, want), f"{t.name} {w}x{h} at {position}/{duration}"
            assert shaped == (want_position if t.shapes else None)
            if t.shapes:
                assert isinstance(shaped, float) and math.isfinite(shaped)


@pytest.mark.parametrize("t", DETERMINISTIC, ids=lambda t: t.name)
def test_out_given_and_row_number(native, t):
    """Into a caller's `out` (whatever it held before), by row number."""
    rng = np.random.default_rng(2000 + t.row)
    a, b, old = (random_planes(rng, 37, 51, t.flag == 1) for _ in range(3))
    out = tuple(p.copy() for p in old)
    frame, _ = erasefx.apply(t.row, a, b, 0.42, out=out)
    assert all(f is o for f, o in zip(frame, out))
    want, _ = native.apply(t.row, a, b, 0.42, out=old)
    assert same_planes(out, want)


def padded(rng, planes, pad, flip=False):
    """Views of larger buffers: rows `pad` bytes longer, samples in the middle."""
    views = []
    for p in planes:
        big = rng.integers(0, 256, (p.shape[0] + 2, p.shape[1] + pad), dtype=np.uint8)
        view = big[1:-1, 3:3 + p.shape[1]]
        view[...] = p
        views.append(view[::-1] if flip else view)
    return tuple(views)


@pytest.mark.parametrize("t", DETERMINISTIC, ids=lambda t: t.name)
def test_views_of_larger_buffers(native, t):
    """Row strides larger than the width (and negative ones) give the packed
    result, and leave the bytes beside an `out` view alone."""
    rng = np.random.default_rng(3000 + t.row)
    h, w = 29, 45
    a = random_planes(rng, h, w, t.flag == 1)
    b = random_planes(rng, h, w, t.flag == 1)
    want, _ = native.apply(t.row, a, b, 0.6)
    out = padded(rng, [np.zeros_like(p) for p in a], 19)
    bases = [o.base.copy() for o in out]
    frame, _ = erasefx.apply(t.name, padded(rng, a, 11), padded(rng, b, 64), 0.6, out=out)
    assert same_planes(frame, want)
    for o, before in zip(out, bases):
        changed = o.base != before
        changed[1:-1, 3:3 + o.shape[1]] = False
        assert not changed.any(), "bytes beside the out view were written"
    flipped, _ = erasefx.apply(t.name, padded(rng, [p[::-1] for p in a], 5, flip=True), b, 0.6)
    assert same_planes(flipped, want)


@pytest.mark.parametrize("t", DETERMINISTIC, ids=lambda t: t.name)
def test_rgb_is_planes_between_the_colour_conversions(native, t):
    full = t.flag == 1
    rng = np.random.default_rng(4000 + t.row)
    for h, w in [(1, 1), (7, 5), (40, 71), (720, 34)]:
        a = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
        b = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
        got, shaped = erasefx.apply(t.name, a, b, 0.3)
        planes, position = native.apply(t.row, erasefx.rgb_to_yuv(a, full_chroma=full),
                                        erasefx.rgb_to_yuv(b, full_chroma=full), 0.3)
        assert got.shape == (h, w, 3) and got.dtype == np.uint8
        assert np.array_equal(got, erasefx.yuv_to_rgb(planes, full_chroma=full))
        assert shaped == (position if t.shapes else None)


def test_colour_conversion_ends():
    """Video range: black is luma 16, white 235, greys keep chroma 128, and a
    video-range grey comes back to itself."""
    for h in (8, 720):
        rgb = np.zeros((h, 4, 3), np.uint8)
        rgb[:, 2:] = 255
        y, u, v = erasefx.rgb_to_yuv(rgb)
        assert (y[:, :2] == 16).all() and (y[:, 2:] == 235).all()
        assert (u == 128).all() and (v == 128).all()
        assert np.array_equal(erasefx.yuv_to_rgb((y, u, v)), rgb)
    red = np.zeros((2, 2, 3), np.uint8)
    red[..., 0] = 255
    y, u, v = erasefx.rgb_to_yuv(red)
    assert y[0, 0] == 82 and u[0, 0] == 90 and v[0, 0] == 240  # BT.601 video range


def push_of(out_row, from_row, to_row, candidates):
    return [d for d in candidates
            if np.array_equal(out_row[:d], to_row[:d]) and np.array_equal(out_row[d:], from_row[:len(from_row) - d])]


@pytest.mark.parametrize("position", [0.0, 0.25, 0.5, 0.8, 1.0])
def test_wind_streaks(native, position):
    """Every two-row streak is `from` pushed right by one even push d between
    s and 2s (s the shaped position times the width), `to` showing in the
    first d columns; its chroma row is pushed by d / 2. The shaped position
    equals the native library's."""
    wind = next(t for t in ROWS if t.name == "wind")
    rng = np.random.default_rng(5)
    for h, w in [(1, 1), (9, 13), (64, 200), (51, 96)]:
        a = random_planes(rng, h, w, False)
        b = random_planes(rng, h, w, False)
        (y, u, v), shaped = erasefx.apply("wind", a, b, position)
        _, want_position = native.apply(wind.row, a, b, position)
        assert shaped == want_position
        s = math.floor(shaped * w + 0.5)
        candidates = [d for d in range(0, w + 1, 2) if 2 * (s // 2) <= d <= min(w, 2 * ((2 * s) // 2))]
        if 2 * s > w:
            candidates.append(w)
        pushes = []
        for m in range((h + 1) // 2):
            found = set(push_of(y[2 * m], a[0][2 * m], b[0][2 * m], candidates))
            if 2 * m + 1 < h:
                found &= set(push_of(y[2 * m + 1], a[0][2 * m + 1], b[0][2 * m + 1], candidates))
            cw = (w + 1) // 2
            found = {d for d in found
                     if push_of(u[m], a[1][m], b[1][m], [min(d // 2, cw)])
                     and push_of(v[m], a[2][m], b[2][m], [min(d // 2, cw)])}
            assert found, f"streak {m} of {w}x{h} at {position} is no push of from"
            pushes.append(min(found))
        if h >= 50 and 8 <= s and 2 * s + 2 <= w:  # pushes neither all 0 nor all capped
            assert len(set(pushes)) > 1, "every streak pushed alike: the pushes are not random"
