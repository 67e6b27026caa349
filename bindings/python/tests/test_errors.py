"""Wrong arguments raise TypeError or ValueError with a message that names
the problem; none crashes, and none writes into `out`."""

import numpy as np
import pytest

import erasefx

H, W = 6, 9
Y = np.zeros((H, W), np.uint8)
C = np.zeros(((H + 1) // 2, (W + 1) // 2), np.uint8)
F420 = (Y, C, C)
F444 = (Y, Y, Y)
RGB = np.zeros((H, W, 3), np.uint8)


def read_only(planes):
    planes = tuple(p.copy() for p in planes)
    for p in planes:
        p.flags.writeable = False
    return planes


CASES = [
    # name                      call arguments (name, from_, to, position, kwargs)          error        words
    ("unknown name", ("fade", F420, F420, 0.5, {}), ValueError, "unknown transition"),
    ("row past the end", (len(erasefx.transitions()), F420, F420, 0.5, {}), ValueError, "no transition row"),
    ("negative row", (-1, F420, F420, 0.5, {}), ValueError, "no transition row"),
    ("name of another type", (1.5, F420, F420, 0.5, {}), TypeError, "name must be"),
    ("name is a bool", (True, F420, F420, 0.5, {}), TypeError, "name must be"),
    ("position NaN", ("erase", F420, F420, float("nan"), {}), ValueError, "position must be finite"),
    ("position infinite", ("erase", F420, F420, float("inf"), {}), ValueError, "position must be finite"),
    ("position -infinite", ("blind", F420, F420, float("-inf"), {}), ValueError, "position must be finite"),
    ("position a string", ("erase", F420, F420, "0.5", {}), TypeError, "position must be a real number"),
    ("position None", ("erase", F420, F420, None, {}), TypeError, "position must be a real number"),
    ("duration NaN", ("erase", F420, F420, 0.5, {"duration": float("nan")}), ValueError, "duration must be finite"),
    ("duration 0", ("erase", F420, F420, 0.0, {"duration": 0.0}), ValueError, "duration must be above 0"),
    ("duration negative", ("erase", F420, F420, 0.0, {"duration": -1.0}), ValueError, "duration must be above 0"),
    ("float planes", ("erase", tuple(p.astype(np.float32) for p in F420), F420, 0.5, {}), TypeError, "dtype uint8"),
    ("int16 RGB", ("erase", RGB.astype(np.int16), RGB, 0.5, {}), TypeError, "dtype uint8"),
    ("list of lists", ("erase", ([[1]], [[1]], [[1]]), F420, 0.5, {}), TypeError, "numpy array"),
    ("not a frame", ("erase", 7, F420, 0.5, {}), TypeError, "from_ must be a tuple"),
    ("two planes", ("erase", (Y, C), F420, 0.5, {}), ValueError, "three planes"),
    ("3-D luma plane", ("erase", (RGB, C, C), F420, 0.5, {}), ValueError, "must be 2-D"),
    ("chroma too small", ("erase", (Y, C[:-1], C), F420, 0.5, {}), ValueError, "expected (3, 5)"),
    ("chroma full size", ("erase", F444, F444, 0.5, {}), ValueError, "expected (3, 5)"),
    ("4:2:0 for roll_right_top", ("roll_right_top", F420, F420, 0.5, {}), ValueError, "three full-size planes"),
    ("4:2:0 to for roll_right_top", ("roll_right_top", F444, F420, 0.5, {}), ValueError, "three full-size planes"),
    ("sizes differ", ("erase", F420, (Y[:-2], C[:-1], C[:-1]), 0.5, {}), ValueError, "one size"),
    ("RGB sizes differ", ("erase", RGB, RGB[:, 1:], 0.5, {}), ValueError, "one size"),
    ("out of another size", ("erase", F420, F420, 0.5, {"out": (Y[1:], C, C)}), ValueError, "out[0] (y) has shape"),
    ("forms differ", ("erase", F420, RGB, 0.5, {}), TypeError, "same form"),
    ("forms differ, out", ("erase", RGB, RGB, 0.5, {"out": F420}), TypeError, "same form"),
    ("RGBA", ("erase", np.zeros((H, W, 4), np.uint8), RGB, 0.5, {}), ValueError, "H x W x 3"),
    ("2-D array alone", ("erase", Y, Y, 0.5, {}), ValueError, "H x W x 3 RGB array or a tuple"),
    ("columns not contiguous", ("erase", (np.zeros((H, 2 * W), np.uint8)[:, ::2], C, C), F420, 0.5, {}),
     ValueError, "columns must be contiguous"),
    ("RGB channels not contiguous", ("erase", np.zeros((H, W, 6), np.uint8)[:, :, ::2], RGB, 0.5, {}),
     ValueError, "pixels must be contiguous"),
    ("out read-only", ("erase", F420, F420, 0.5, {"out": read_only(F420)}), ValueError, "read-only"),
    ("out rows overlap", ("erase", F420, F420, 0.5,
                          {"out": (np.lib.stride_tricks.as_strided(Y.copy(), (H, W), (1, 1)), C.copy(), C.copy())}),
     ValueError, "rows must not overlap"),
    ("frame too large", ("erase", (np.zeros((1, 16385), np.uint8), np.zeros((1, 8193), np.uint8),
                                   np.zeros((1, 8193), np.uint8)), F420, 0.5, {}), ValueError, "frames up to"),
]


@pytest.mark.parametrize("name,args,error,words", [c for c in CASES if c[2]], ids=[c[0] for c in CASES if c[2]])
def test_error_table(name, args, error, words):
    key, from_, to, position, kwargs = args
    out = kwargs.get("out")
    before = [p.copy() for p in out] if isinstance(out, tuple) else None
    with pytest.raises(error) as caught:
        erasefx.apply(key, from_, to, position, **kwargs)
    assert words in str(caught.value)
    if before is not None:
        assert all(np.array_equal(p, q) for p, q in zip(out, before))


@pytest.mark.parametrize("which", ["from_", "to"])
def test_out_sharing_memory_with_an_input(which):
    frame = tuple(p.copy() for p in F420)
    other = tuple(p.copy() for p in F420)
    args = (frame, other) if which == "from_" else (other, frame)
    with pytest.raises(ValueError, match="must not share memory"):
        erasefx.apply("erase", *args, 0.5, out=frame)
    shared = np.zeros((2 * H - 1, W), np.uint8)  # out's luma overlaps from_'s luma by one row
    with pytest.raises(ValueError, match="must not share memory"):
        erasefx.apply("erase", (shared[:H], C, C), F420, 0.5, out=(shared[H - 1:H - 1 + H], C.copy(), C.copy()))
    rgb = RGB.copy()
    with pytest.raises(ValueError, match="must not share memory"):
        erasefx.apply("erase", rgb, RGB, 0.5, out=rgb)


def test_rows_by_name_and_number():
    """A name exactly or ignoring case, a row as an int or a numpy integer."""
    rng = np.random.default_rng(8)
    a = tuple(rng.integers(0, 256, p.shape, dtype=np.uint8) for p in F420)
    b = tuple(rng.integers(0, 256, p.shape, dtype=np.uint8) for p in F420)
    want, _ = erasefx.apply("TrCirque", a, b, 0.3)
    for key in ("trcirque", "TRCIRQUE", 8, np.int64(8), np.uint8(8)):
        got, _ = erasefx.apply(key, a, b, 0.3)
        assert all(np.array_equal(p, q) for p, q in zip(got, want)), key
    with pytest.raises(ValueError, match="no transition row"):
        erasefx.apply(np.int32(-3), a, b, 0.3)


def test_positions_outside_the_duration_are_the_ends():
    """In range of the contract or not, finite positions are drawn: below 0 as
    0, past the duration as the duration (the library clamps)."""
    rng = np.random.default_rng(9)
    a = tuple(rng.integers(0, 256, p.shape, dtype=np.uint8) for p in F420)
    b = tuple(rng.integers(0, 256, p.shape, dtype=np.uint8) for p in F420)
    for name in ("erase", "blind", "MoveRect_2"):
        start, _ = erasefx.apply(name, a, b, 0.0)
        end, _ = erasefx.apply(name, a, b, 1.0)
        below, _ = erasefx.apply(name, a, b, -3.0)
        past, _ = erasefx.apply(name, a, b, 1e9)
        assert all(np.array_equal(p, q) for p, q in zip(below, start))
        assert all(np.array_equal(p, q) for p, q in zip(past, end))


def test_empty_frames_are_returned_untouched():
    for h, w in [(0, 0), (0, 5), (4, 0)]:
        planes = (np.zeros((h, w), np.uint8),) + (np.zeros(((h + 1) // 2, (w + 1) // 2), np.uint8),) * 2
        frame, shaped = erasefx.apply("turn", planes, planes, 0.5)
        assert [p.shape for p in frame] == [p.shape for p in planes]
        assert isinstance(shaped, float)


def test_random_arguments_raise_or_render():
    """Random mixes of shapes, dtypes, strides, forms, names and positions
    either render or raise TypeError or ValueError (a crash ends the run)."""
    rng = np.random.default_rng(2024)
    names = [t.name for t in erasefx.transitions()] + ["nope", 3, 99, None]
    dtypes = [np.uint8] * 6 + [np.int8, np.uint16, np.float64, bool]
    positions = [0.0, 0.5, 1.0, -2.0, 1e300, float("nan"), float("inf"), 3, "x"]

    def array(h, w, extra_dims=()):
        shape = (int(h), int(w)) + tuple(extra_dims)
        a = np.zeros(shape, dtypes[rng.integers(len(dtypes))])
        kind = rng.integers(5)
        if kind == 1 and a.ndim >= 2:
            a = a[::-1]
        elif kind == 2 and a.ndim >= 2 and a.shape[1] > 1:
            a = a[:, ::2]
        elif kind == 3:
            big = np.zeros((shape[0] + 1, shape[1] + 7) + shape[2:], a.dtype)
            a = big[1:, 3:3 + shape[1]]
        elif kind == 4 and a.size:
            a = np.broadcast_to(a[:1], a.shape)
        return a

    def frame():
        h, w = rng.integers(0, 12, 2)
        if rng.integers(3) == 0:
            return array(h, w, (int(rng.choice([1, 3, 4])),))
        chroma = [((h + 1) // 2, (w + 1) // 2), (h, w), (h + 1, w), (max(h - 1, 0), w)]
        planes = [array(h, w)] + [array(*chroma[rng.integers(len(chroma))]) for _ in range(2)]
        return tuple(planes[: int(rng.choice([3, 3, 3, 2, 4]))])

    outcomes = {"rendered": 0, "TypeError": 0, "ValueError": 0}
    for _ in range(3000):
        a = frame()
        b = a if rng.integers(2) else frame()
        out = None if rng.integers(2) else frame()
        name = names[rng.integers(len(names))]
        try:
            erasefx.apply(name, a, b, positions[rng.integers(len(positions))], out=out)
            outcomes["rendered"] += 1
        except (TypeError, ValueError) as e:
            outcomes[type(e).__name__] += 1
    assert all(n > 0 for n in outcomes.values()), outcomes
