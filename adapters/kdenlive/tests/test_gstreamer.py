"""GStreamer's frei0r element running erasefx's erase between two
videotestsrc, its position driven by a controller from 0 to 1."""
import os
from pathlib import Path

import pytest

from frei0r import Plugin

gi = pytest.importorskip("gi")
gi.require_version("Gst", "1.0")
gi.require_version("GstController", "1.0")
from gi.repository import Gst, GstController  # noqa: E402

FREI0R_DIR = Path(os.environ["ERASEFX_FREI0R_DIR"])
W, H, FRAMES = 160, 120, 25
RED, BLUE = bytes([255, 0, 0, 255]), bytes([0, 0, 255, 255])
# The pipeline of the README, with an appsink and a controller on position.
PIPELINE = ("frei0r-mixer-erase name=mix ! video/x-raw,format=RGBA ! appsink name=out sync=false "
            "videotestsrc pattern=red num-buffers={n} ! video/x-raw,format=RGBA,width={w},height={h},framerate=25/1 "
            "! mix.sink_0 "
            "videotestsrc pattern=blue num-buffers={n} ! video/x-raw,format=RGBA,width={w},height={h},framerate=25/1 "
            "! mix.sink_1")


@pytest.fixture(scope="module", autouse=True)
def gstreamer(tmp_path_factory):
    # A registry of its own, so that the scan sees the plug-ins of this build.
    os.environ["GST_REGISTRY"] = str(tmp_path_factory.mktemp("gst") / "registry.bin")
    os.environ["FREI0R_PATH"] = str(FREI0R_DIR)
    Gst.init(None)


def test_erase_runs_from_the_first_source_to_the_second():
    assert Gst.ElementFactory.find("frei0r-mixer-erase"), "the frei0r element does not list erasefx's erase"
    pipeline = Gst.parse_launch(PIPELINE.format(n=FRAMES, w=W, h=H))
    mix = pipeline.get_by_name("mix")
    source = GstController.InterpolationControlSource()
    source.set_property("mode", GstController.InterpolationMode.LINEAR)
    last = (FRAMES - 1) * Gst.SECOND // 25
    source.set(0, 0.0)
    source.set(last, 1.0)
    mix.add_control_binding(GstController.DirectControlBinding.new_absolute(mix, "position", source))
    sink = pipeline.get_by_name("out")
    frames = []
    sink.set_property("emit-signals", True)

    def take(appsink):
        buf = appsink.emit("pull-sample").get_buffer()
        frames.append((buf.pts, buf.extract_dup(0, buf.get_size())))
        return Gst.FlowReturn.OK

    sink.connect("new-sample", take)
    pipeline.set_state(Gst.State.PLAYING)
    msg = pipeline.get_bus().timed_pop_filtered(60 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    assert msg is not None and msg.type == Gst.MessageType.EOS, msg and msg.parse_error()
    assert len(frames) == FRAMES

    plugin = Plugin(str(FREI0R_DIR / "erasefx_erase.so"))
    with plugin.instance(W, H) as inst:
        for k, (pts, data) in enumerate(frames):
            assert pts == k * Gst.SECOND // 25
            t = k / (FRAMES - 1)
            inst.set(0, t)
            assert data == inst.mix(RED * (W * H), BLUE * (W * H)), f"frame {k}"
            # The second source from the left up to the edge, the first after it.
            edge = int(W * t + 0.5)
            row = [data[4 * x:4 * x + 4] for x in range(W)]
            assert all(px == BLUE for px in row[:edge - edge % 2]) and all(px == RED for px in row[edge + 1:])
    assert frames[0][1] == RED * (W * H) and frames[-1][1] == BLUE * (W * H)
