"""The Kdenlive descriptors against the plug-ins they describe, and Kdenlive
projects with one composition of each kind rendered through MLT."""
import os
import re
import subprocess
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

from frei0r import F0R_PARAM_BOOL, F0R_PARAM_DOUBLE, F0R_PARAM_STRING, Plugin

FREI0R_DIR = Path(os.environ["ERASEFX_FREI0R_DIR"])
KDENLIVE_DIR = Path(os.environ["ERASEFX_KDENLIVE_DIR"])
LIST_FILE = Path(os.environ["ERASEFX_TRANSITION_LIST"])
# MLT's library pulling every frame, not the melt command: its encoder thread
# can miss the whole timeline under load.
MLT_RENDER = os.environ.get("ERASEFX_MLT_RENDER", "")

LINE = re.compile(r'^ERASEFX_TRANSITION\((\d+), "([^"]+)", \w+, [01], \w+, "([a-z0-9_]+)", "([^"]*)"\)$')
ROWS = [m.groups() for m in map(LINE.match, LIST_FILE.read_text().splitlines()) if m]
FREI0R_NAMES = [r[2] for r in ROWS]


def descriptor(frei0r_name):
    return ET.parse(KDENLIVE_DIR / f"erasefx_{frei0r_name}.xml").getroot()


def test_one_descriptor_per_plugin():
    plugins = sorted(p.stem for p in FREI0R_DIR.glob("erasefx_*.so"))
    descriptors = sorted(p.stem for p in KDENLIVE_DIR.glob("erasefx_*.xml"))
    assert plugins == descriptors == sorted(f"erasefx_{n}" for n in FREI0R_NAMES)
    assert len(ROWS) > 0


# The kind of Kdenlive parameter that edits each kind of frei0r parameter.
WIDGETS = {F0R_PARAM_DOUBLE: {"switch"}, F0R_PARAM_BOOL: {"bool"}, F0R_PARAM_STRING: {"list"}}


@pytest.mark.parametrize("row", ROWS, ids=[r[2] for r in ROWS])
def test_descriptor_matches_the_plugin(row):
    _, name, frei0r_name, description = row
    root = descriptor(frei0r_name)
    plugin = Plugin(str(FREI0R_DIR / f"erasefx_{frei0r_name}.so"))
    # MLT names the service after the file; Kdenlive shows the catalogue's name.
    assert root.tag == "transition"
    assert root.get("tag") == root.get("id") == f"frei0r.erasefx_{frei0r_name}"
    assert root.findtext("name") == name == plugin.name
    assert root.findtext("description").lower() == description.lower() + "."
    assert root.find("name").get("context") and root.find("description").get("context")
    assert root.get("type") == "short"
    params = root.findall("parameter")
    assert [p.get("name") for p in params] == [str(k) for k in range(len(plugin.params))]
    with plugin.instance() as inst:
        for p, (pname, ptype) in zip(params, plugin.params):
            assert p.get("type") in WIDGETS[ptype], (pname, p.get("type"))
            assert p.findtext("name")
            if ptype == F0R_PARAM_DOUBLE:
                # The position: 0 -> 1 over the composition, 1 -> 0 when ticked.
                assert pname == "position"
                assert p.get("default") == p.get("min") == "0=0;-1=1"
                assert p.get("max") == "0=1;-1=0"
            elif ptype == F0R_PARAM_BOOL:
                assert float(p.get("default")) == inst.get(int(p.get("name")))
            else:
                index = int(p.get("name"))
                choices = p.get("paramlist").split(";")
                assert len(p.findtext("paramlistdisplay").split(",")) == len(choices)
                assert p.get("default") == inst.get(index)
                for choice in choices:
                    inst.set(index, choice)
                    assert inst.get(index) == choice, f"{pname}: the plug-in does not take {choice!r}"


# ---- projects as Kdenlive 22.12 saves them, rendered through MLT ----

W, H = 160, 120
RED, BLUE = bytes([255, 0, 0, 255]), bytes([0, 0, 255, 255])
CLIP = 30     # frames of each clip
START = 20    # the second clip starts here, on the track above
MIX = CLIP - START  # the composition: frames START ... CLIP - 1
TOTAL = START + CLIP


def timecode(frame):
    ms = frame * 40
    return f"00:00:{ms // 1000:02d}.{ms % 1000:03d}"


def project(frei0r_name, reverse):
    """A Kdenlive 22.12 project: a red clip on V1, a blue one on V2 starting
    START frames in, and the composition over their overlap. Kdenlive plants
    a composition ahead of the tracks' own compositing (qtblend onto the
    black track), so it comes first among the transitions."""
    root = Path(os.getcwd())
    service = f"frei0r.erasefx_{frei0r_name}"
    # The descriptor's default as a new composition keeps it, and what
    # Kdenlive 22.12 writes once Reverse is ticked (and then for both).
    position = {None: "0=0;-1=1", False: f"{timecode(0)}=0;{timecode(MIX - 1)}=1",
                True: f"{timecode(0)}=1;{timecode(MIX - 1)}=0"}[reverse]
    end = timecode(TOTAL - 1)

    def colour(pid, colour_hex, name, kid):
        return f"""
 <producer id="{pid}" in="00:00:00.000" out="{timecode(CLIP - 1)}">
  <property name="length">{CLIP}</property>
  <property name="eof">pause</property>
  <property name="resource">{colour_hex}</property>
  <property name="aspect_ratio">1</property>
  <property name="mlt_service">color</property>
  <property name="kdenlive:clipname">{name}</property>
  <property name="kdenlive:clip_type">0</property>
  <property name="kdenlive:duration">{timecode(CLIP)}</property>
  <property name="kdenlive:folderid">-1</property>
  <property name="kdenlive:id">{kid}</property>
  <property name="mlt_image_format">rgb</property>
  <property name="kdenlive:control_uuid">{{{kid:08d}-0000-0000-0000-000000000000}}</property>
 </producer>"""

    def track(tid, playlist, entries):
        return f"""
 <playlist id="{playlist}">
  <property name="kdenlive:audio_track">0</property>
{entries} </playlist>
 <playlist id="{playlist}b"/>
 <tractor id="{tid}" in="00:00:00.000" out="{end}">
  <property name="kdenlive:trackheight">67</property>
  <property name="kdenlive:timeline_active">1</property>
  <property name="kdenlive:collapsed">0</property>
  <property name="kdenlive:thumbs_format"/>
  <property name="kdenlive:audio_rec"/>
  <track hide="audio" producer="{playlist}"/>
  <track hide="audio" producer="{playlist}b"/>
 </tractor>"""

    def internal(tid, b):
        return f"""
  <transition id="{tid}">
   <property name="a_track">0</property>
   <property name="b_track">{b}</property>
   <property name="compositing">0</property>
   <property name="distort">0</property>
   <property name="rotate_center">0</property>
   <property name="mlt_service">qtblend</property>
   <property name="kdenlive_id">qtblend</property>
   <property name="internal_added">237</property>
   <property name="always_active">1</property>
  </transition>"""

    red_entry = f"""  <entry producer="producer1" in="00:00:00.000" out="{timecode(CLIP - 1)}">
   <property name="kdenlive:id">2</property>
  </entry>
"""
    blue_entry = f"""  <blank length="{timecode(START)}"/>
  <entry producer="producer2" in="00:00:00.000" out="{timecode(CLIP - 1)}">
   <property name="kdenlive:id">3</property>
  </entry>
"""
    return f"""<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0" root="{root}">
 <profile frame_rate_num="25" sample_aspect_num="1" display_aspect_den="{H}" colorspace="601" progressive="1" description="{W}x{H} 25 fps" display_aspect_num="{W}" frame_rate_den="1" width="{W}" height="{H}" sample_aspect_den="1"/>
{colour("producer0", "0xff0000ff", "Red", 2)}
{colour("producer3", "0x0000ffff", "Blue", 3)}
 <playlist id="main_bin">
  <property name="kdenlive:folder.-1.2">Sequences</property>
  <property name="kdenlive:docproperties.activeTrack">2</property>
  <property name="kdenlive:docproperties.audioChannels">2</property>
  <property name="kdenlive:docproperties.kdenliveversion">22.12.3</property>
  <property name="kdenlive:docproperties.profile">{W}x{H} 25 fps</property>
  <property name="kdenlive:docproperties.version">1.04</property>
  <property name="xml_retain">1</property>
  <entry producer="producer0" in="00:00:00.000" out="{timecode(CLIP - 1)}"/>
  <entry producer="producer3" in="00:00:00.000" out="{timecode(CLIP - 1)}"/>
 </playlist>
 <producer id="black_track" in="00:00:00.000" out="{end}">
  <property name="length">2147483647</property>
  <property name="eof">continue</property>
  <property name="resource">black</property>
  <property name="aspect_ratio">1</property>
  <property name="mlt_service">color</property>
  <property name="mlt_image_format">rgba</property>
  <property name="set.test_audio">0</property>
 </producer>
{colour("producer1", "0xff0000ff", "Red", 2)}
{colour("producer2", "0x0000ffff", "Blue", 3)}
{track("tractor0", "playlist0", red_entry)}
{track("tractor1", "playlist1", blue_entry)}
 <tractor id="tractor2" global_feed="1" in="00:00:00.000" out="{end}">
  <track producer="black_track"/>
  <track producer="tractor0"/>
  <track producer="tractor1"/>
  <transition id="transition0" in="{timecode(START)}" out="{timecode(CLIP - 1)}">
   <property name="a_track">1</property>
   <property name="b_track">2</property>
   <property name="version">0.1</property>
   <property name="mlt_service">{service}</property>
   <property name="kdenlive_id">{service}</property>
   <property name="0">{position}</property>
   <property name="1">0</property>
   <property name="2">none</property>
   <property name="3">linear</property>
  </transition>
{internal("transition1", 1)}
{internal("transition2", 2)}
  <filter id="filter0">
   <property name="window">75</property>
   <property name="max_gain">20dB</property>
   <property name="mlt_service">volume</property>
   <property name="internal_added">237</property>
   <property name="disable">1</property>
  </filter>
  <filter id="filter1">
   <property name="channel">-1</property>
   <property name="mlt_service">panner</property>
   <property name="internal_added">237</property>
   <property name="start">0.5</property>
   <property name="disable">1</property>
  </filter>
 </tractor>
</mlt>
"""


def render(frei0r_name, reverse, tmp_path):
    path = tmp_path / "project.kdenlive"
    path.write_text(project(frei0r_name, reverse))
    raw = tmp_path / "frames.rgba"
    env = dict(os.environ, FREI0R_PATH=str(FREI0R_DIR))
    # "-": the project's own profile, as melt takes it.
    cmd = [MLT_RENDER, "-", str(raw), str(path)]
    done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    data = raw.read_bytes()
    n = W * H * 4
    assert len(data) == n * TOTAL, done.stderr
    return [data[i:i + n] for i in range(0, len(data), n)]


def close(frame, colour, tolerance=8):
    """True if every pixel is within the tolerance of the colour."""
    for k in range(3):
        channel = frame[k::4]
        if min(channel) < colour[k] - tolerance or max(channel) > colour[k] + tolerance:
            return False
    return True


@pytest.mark.skipif(not MLT_RENDER, reason="MLT not found")
@pytest.mark.parametrize("reverse", [None, False, True], ids=["new", "forward", "reverse"])
@pytest.mark.parametrize("row", ROWS, ids=[r[2] for r in ROWS])
def test_project_runs_from_clip_to_clip(row, reverse, tmp_path):
    frei0r_name = row[2]
    frames = render(frei0r_name, reverse, tmp_path)
    first, last = (BLUE, RED) if reverse else (RED, BLUE)
    for f in range(START):
        assert close(frames[f], RED), f"frame {f} before the composition"
    assert close(frames[START], first), "first frame of the composition"
    assert close(frames[CLIP - 1], last), "last frame of the composition"
    for f in range(CLIP, TOTAL):
        assert close(frames[f], BLUE), f"frame {f} after the composition"
    # In between the composition draws the plug-in's own frames, in order.
    plugin = Plugin(str(FREI0R_DIR / f"erasefx_{frei0r_name}.so"))
    with plugin.instance(W, H) as inst:
        for f in range(START + 1, CLIP - 1):
            t = (f - START) / (MIX - 1)
            inst.set(0, 1 - t if reverse else t)
            if row[1] != "wind":  # new random pushes every frame
                assert frames[f] == inst.mix(RED * (W * H), BLUE * (W * H)), f"frame {f}"
    assert any(not close(frames[f], RED) and not close(frames[f], BLUE) for f in range(START + 1, CLIP - 1))
