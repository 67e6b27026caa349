"""The PyAV example joins two small clips that ffmpeg generates: the frame
count adds up, the first clip's frames come first, the second's last, and the
overlap shows the transition between them."""

import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest

av = pytest.importorskip("av")

EXAMPLE = pathlib.Path(__file__).resolve().parents[1] / "examples" / "join.py"
RED, BLUE = (200, 30, 40), (30, 60, 210)


def clip(path, colour, size, seconds, rate=10):
    hexcolour = "0x%02x%02x%02x" % colour
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi",
                    "-i", f"color=c={hexcolour}:size={size}:rate={rate}:duration={seconds}",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", str(path)], check=True)


def decoded(path):
    with av.open(str(path)) as c:
        return [f.to_ndarray(format="rgb24").astype(int) for f in c.decode(video=0)]


def near(pixels, colour):
    return np.abs(pixels - np.array(colour)).max() <= 16


@pytest.fixture(scope="module")
def clips(tmp_path_factory):
    if shutil.which("ffmpeg") is None:
        pytest.fail("ffmpeg is needed to make the clips (scripts/deps.sh installs it)")
    d = tmp_path_factory.mktemp("clips")
    clip(d / "a.mp4", RED, "96x64", 2)
    clip(d / "b.mp4", BLUE, "80x48", 1.5)  # another size: scaled to the first's
    return d


@pytest.mark.parametrize("transition", ["erase", "roll_right_top", "wind"])
def test_join(clips, tmp_path, transition):
    out = tmp_path / f"joined_{transition}.mp4"
    run = subprocess.run([sys.executable, str(EXAMPLE), str(clips / "a.mp4"), str(clips / "b.mp4"), "-o", str(out),
                          "-t", transition, "-d", "1"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    frames = decoded(out)
    assert len(frames) == 20 + 15 - 10
    assert all(f.shape == (64, 96, 3) for f in frames)
    assert all(near(f, RED) for f in frames[:10])
    assert all(near(f, BLUE) for f in frames[20:])
    mixed = frames[10:20]
    between = [not (near(f, RED) or near(f, BLUE)) for f in mixed]
    # wind's curve holds its ends a while: on 96 columns its base push s is 0
    # on the first two mixed frames and reaches the width on the last two, and
    # each streak's push is a random one of s ... 2s, capped at the width. Only
    # frames 3 to 6 (s from 4 to 61) are in-betweens whatever the pushes; the
    # others move from the first frame.
    assert all(between[2:6]) if transition == "wind" else all(between), between
    if transition == "erase":
        # The new picture wipes in from the left: at position 5/11 the left
        # columns show the second clip, the right ones the first.
        middle = mixed[4]
        assert near(middle[:, :30], BLUE) and near(middle[:, 60:], RED)


def test_unknown_transition(clips, tmp_path):
    run = subprocess.run([sys.executable, str(EXAMPLE), str(clips / "a.mp4"), str(clips / "b.mp4"), "-o",
                          str(tmp_path / "x.mp4"), "-t", "fade"], capture_output=True, text=True)
    assert run.returncode == 2 and "unknown transition 'fade'" in run.stderr
