"""erasefx lumas: MLT's luma transition fed a map makes, frame by frame, the
pixels the erasefx plug-in makes at the same positions."""
import os
import subprocess
from pathlib import Path

import pytest

from frei0r import Plugin

FREI0R_DIR = Path(os.environ["ERASEFX_FREI0R_DIR"])
CLI = os.environ["ERASEFX_CLI"]
# MLT's library pulling every frame, not the melt command: its encoder thread
# can miss the whole timeline under load.
MLT_RENDER = os.environ.get("ERASEFX_MLT_RENDER", "")
MAPS = ["erase", "bar", "4triangle", "ntriangle", "triangle2", "trcirque"]
RED, BLUE = bytes([255, 0, 0, 255]), bytes([0, 0, 255, 255])
CLIP, MIX = 40, 25


def run(cmd):
    done = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    assert done.returncode == 0, f"{cmd}\n{done.stderr.decode(errors='replace')}"
    return done


def test_writes_16_bit_maps(tmp_path):
    run([CLI, "lumas", "-o", str(tmp_path), "--size", "33x17"])
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        [f"erasefx_{n}.pgm" for n in MAPS] + [f"erasefx_{n}.png" for n in MAPS])
    pgm = (tmp_path / "erasefx_erase.pgm").read_bytes()
    header = b"P5\n33 17\n65535\n"
    assert pgm.startswith(header) and len(pgm) == len(header) + 33 * 17 * 2
    row = [int.from_bytes(pgm[len(header) + 2 * j:len(header) + 2 * j + 2], "big") for j in range(33)]
    assert row == sorted(row) and row[0] > 0 and row[-1] < 65535  # left to right, none at the ends
    png = (tmp_path / "erasefx_erase.png").read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    assert int.from_bytes(png[16:20], "big") == 33 and int.from_bytes(png[20:24], "big") == 17
    assert png[24] == 16 and png[25] == 0  # 16 bits, greyscale
    for bad in (["--size", "0x5"], ["--size", "12"], ["--format", "jpg"], []):
        args = [CLI, "lumas"] + (["-o", str(tmp_path)] if bad else []) + bad
        assert subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True).returncode == 2, bad


@pytest.mark.skipif(not MLT_RENDER, reason="MLT not found")
# Even widths: MLT works on 4:2:2 pictures. At 160x164 4Triangle's diagonals
# leave pixel (102, 50) clear at shift 0: the first picture at position 0
# (the host's own), the second from the next frame on.
@pytest.mark.parametrize("size", [(160, 120), (250, 142), (160, 164)], ids=["160x120", "250x142", "160x164"])
@pytest.mark.parametrize("name", MAPS)
def test_mlt_luma_makes_the_same_pixels(name, size, tmp_path):
    w, h = size
    run([CLI, "lumas", "-o", str(tmp_path), "--size", f"{w}x{h}", "--format", "pgm"])
    profile = tmp_path / "profile"
    profile.write_text(f"description=lumas\nframe_rate_num=25\nframe_rate_den=1\nwidth={w}\nheight={h}\n"
                       f"progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num={w}\n"
                       f"display_aspect_den={h}\ncolorspace=601\n")
    raw = tmp_path / "frames.yuyv"
    # The luma mix's own 4:2:2 pictures, unconverted: their Y samples.
    run([MLT_RENDER, "-yuv422", str(profile), str(raw), "color:0xff0000ff", f"out={CLIP - 1}", "color:0x0000ffff",
         f"out={CLIP - 1}", "-mix", str(MIX), "-mixer", "luma", f"resource={tmp_path / f'erasefx_{name}.pgm'}",
         "softness=0"])
    yuyv = raw.read_bytes()
    assert len(yuyv) == w * h * 2 * (2 * CLIP - MIX)
    data = yuyv[0::2]
    plugin = Plugin(str(FREI0R_DIR / f"erasefx_{name}.so"))
    a, b = RED * (w * h), BLUE * (w * h)
    with plugin.instance(w, h) as inst:
        for k in range(MIX):
            # MLT's luma runs (frame - in) / length over the mix: 0, 1/25 ... 24/25.
            inst.set(0, k / MIX)
            out = inst.mix(a, b)
            # Which picture each pixel shows; a pixel whose chroma sample
            # lies across an edge has the luma of one and the chroma of the
            # other, and is left out.
            pixels = [out[4 * p:4 * p + 4] for p in range(w * h)]
            ours = bytes(1 if px == RED else 0 if px == BLUE else 2 for px in pixels)
            assert ours.count(2) <= (w + h) * 8, f"position {k}/{MIX}: mixed pixels beyond the edges"
            grey = data[(CLIP - MIX + k) * w * h:(CLIP - MIX + k + 1) * w * h]
            assert set(grey) <= {min(grey), max(grey)}, f"position {k}/{MIX}: MLT left soft pixels"
            theirs = bytes(1 if g > 60 else 0 for g in grey)
            wrong = [p for p in range(w * h) if ours[p] != 2 and ours[p] != theirs[p]]
            assert not wrong, (f"position {k}/{MIX}: {len(wrong)} pixels differ, first at "
                               f"{wrong[0] % w},{wrong[0] // w}: erasefx shows {'from' if ours[wrong[0]] else 'to'}")
