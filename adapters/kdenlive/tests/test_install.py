"""scripts/install-editors.sh in a fresh HOME: MLT then finds erasefx next to
the system's own frei0r plug-ins, OBS's wipes.json (a copy in a temporary
folder) gains the maps, and --uninstall takes away exactly what the install
put there."""
import json
import os
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ["ERASEFX_SOURCE_DIR"])
BUILD = Path(os.environ["ERASEFX_BUILD_DIR"])
LIST_FILE = Path(os.environ["ERASEFX_TRANSITION_LIST"])
MELT = os.environ.get("ERASEFX_MELT", "")
# Renders through MLT's library, which looks for plug-ins as melt does; not
# the melt command, whose encoder thread can miss the whole timeline under load.
MLT_RENDER = os.environ.get("ERASEFX_MLT_RENDER", "")
FREI0R_NAMES = [line.split('"')[3] for line in LIST_FILE.read_text().splitlines()
                if line.startswith("ERASEFX_TRANSITION(")]
LUMAS = ["erase", "bar", "4triangle", "ntriangle", "triangle2", "trcirque"]
SCRIPT = SOURCE / "scripts" / "install-editors.sh"


def user_env(home):
    unset = ("FREI0R_PATH", "MLT_FREI0R_PLUGIN_PATH", "XDG_DATA_HOME", "ERASEFX_OBS_LUMA_DIR")
    env = {k: v for k, v in os.environ.items() if k not in unset}
    env["HOME"] = str(home)
    return env


def run(cmd, env):
    done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, f"{cmd}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def tree(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*"))


@pytest.fixture
def home(tmp_path):
    h = tmp_path / "home"
    # What a user already has there stays.
    (h / ".frei0r-1" / "lib").mkdir(parents=True)
    (h / ".frei0r-1" / "lib" / "README").write_text("someone else's\n")
    (h / ".local" / "share" / "kdenlive" / "transitions").mkdir(parents=True)
    (h / ".local" / "share" / "kdenlive" / "transitions" / "mine.xml").write_text("<transition/>\n")
    return h


def test_install_then_uninstall(home):
    env = user_env(home)
    before = tree(home)
    install = [str(SCRIPT), "--build", str(BUILD)]
    run(install, env)
    run(install, env)  # again: the same files, one manifest
    manifest = home / ".local" / "share" / "erasefx" / "editors.manifest"
    listed = [line.split(" ", 1) for line in manifest.read_text().splitlines()]
    files = sorted(Path(p).relative_to(home).as_posix() for kind, p in listed if kind == "file")
    want = sorted([f".frei0r-1/lib/erasefx_{n}.so" for n in FREI0R_NAMES] +
                  [f".local/share/kdenlive/transitions/erasefx_{n}.xml" for n in FREI0R_NAMES] +
                  [f".local/share/kdenlive/lumas/HD/erasefx_{n}.pgm" for n in LUMAS])
    assert [f for f in files if not f.startswith(".frei0r-1/liberasefx")] == want
    assert any(f.startswith(".frei0r-1/liberasefx.so") for f in files)
    assert sorted(set(tree(home)) - set(before)) == sorted(
        set(files) | {".local/share/erasefx", ".local/share/erasefx/editors.manifest",
                      ".local/share/kdenlive/lumas", ".local/share/kdenlive/lumas/HD"})

    if MELT:
        # Both erasefx and a stock frei0r mixer, with no FREI0R_PATH set.
        services = run([MELT, "-query", "transitions"], env)
        for n in FREI0R_NAMES:
            assert f"frei0r.erasefx_{n}\n" in services
        assert "frei0r.cairoblend\n" in services
    if MLT_RENDER:
        # The installed plug-in finds its library and renders, with no FREI0R_PATH set.
        profile = home.parent / "profile"
        profile.write_text("description=install\nframe_rate_num=25\nframe_rate_den=1\nwidth=64\nheight=48\n"
                           "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=4\n"
                           "display_aspect_den=3\ncolorspace=601\n")
        raw = home.parent / "mix.rgba"
        run([MLT_RENDER, str(profile), str(raw), "color:0xff0000ff", "out=9", "color:0x0000ffff", "out=9",
             "-mix", "5", "-mixer", "frei0r.erasefx_erase", "position=0=0;-1=1"], env)
        data = raw.read_bytes()
        n = 64 * 48 * 4
        assert len(data) == 15 * n
        middle = data[7 * n:8 * n]
        assert middle[:4] == bytes([0, 0, 255, 255]) and middle[n - 4:] == bytes([255, 0, 0, 255])

    run(install + ["--uninstall"], env)
    assert tree(home) == before


CATALOGUE = {line.split('"')[3]: line.split('"')[1] for line in LIST_FILE.read_text().splitlines()
             if line.startswith("ERASEFX_TRANSITION(")}
# OBS's layout (tab-indented, one entry a line) but no newline at the end,
# which the install's rewrite adds: only a saved copy gives these bytes back.
# One entry already bears a name the install would give.
OBS_WIPES = ('{\n\t"LumaWipe.Type.LinearHorizontal": "linear-h.png",\n\t"erasefx bar": "someone-elses-bar.png",\n'
             '\t"LumaWipe.Type.ZigzagVertical": "zigzag-v.png"\n}')


@pytest.fixture
def obs(tmp_path):
    folder = tmp_path / "obs-luma-wipes"
    folder.mkdir()
    (folder / "wipes.json").write_text(OBS_WIPES)
    (folder / "linear-h.png").write_bytes(b"not ours")
    return folder


def obs_env(home, folder):
    return dict(user_env(home), ERASEFX_OBS_LUMA_DIR=str(folder))


def test_obs_wipes_merged_then_given_back(home, obs):
    env = obs_env(home, obs)
    before = tree(obs)
    install = [str(SCRIPT), "--build", str(BUILD)]
    run(install, env)
    run(install, env)  # again: no entry twice
    wipes = json.loads((obs / "wipes.json").read_text())
    original = json.loads(OBS_WIPES)
    # Every original entry first, unchanged and in its place, then the maps in
    # the list's order under their catalogue names (bar's name was taken).
    assert list(wipes.items())[:len(original)] == list(original.items())
    added = [(f"erasefx {CATALOGUE[n]}", f"erasefx_{n}.png") for n in FREI0R_NAMES if n in LUMAS and n != "bar"]
    assert list(wipes.items())[len(original):] == added
    assert (obs / "wipes.json").read_text().startswith('{\n\t"LumaWipe.Type.LinearHorizontal": "linear-h.png",\n')
    for n in LUMAS:
        png = (obs / f"erasefx_{n}.png").read_bytes()
        assert png[12:16] == b"IHDR" and png[16:24] == (1920).to_bytes(4, "big") + (1080).to_bytes(4, "big")
        assert png[24:26] == bytes([16, 0])  # 16-bit greyscale: OBS 29 reads it
    assert (obs / "linear-h.png").read_bytes() == b"not ours"

    run(install + ["--uninstall"], env)
    assert (obs / "wipes.json").read_text() == OBS_WIPES
    assert tree(obs) == before
    assert not (home / ".local" / "share" / "erasefx").exists()


def test_obs_wipes_rewritten_since_lose_only_the_added_entries(home, obs):
    env = obs_env(home, obs)
    run([str(SCRIPT), "--build", str(BUILD)], env)
    # An OBS update rewrites the file in another layout, with an entry of its own.
    wipes = json.loads((obs / "wipes.json").read_text())
    wipes["LumaWipe.Type.New"] = "new.png"
    (obs / "wipes.json").write_text(json.dumps(wipes))
    run([str(SCRIPT), "--uninstall"], env)
    assert json.loads((obs / "wipes.json").read_text()) == dict(json.loads(OBS_WIPES),
                                                               **{"LumaWipe.Type.New": "new.png"})
    assert sorted(p.name for p in obs.iterdir()) == ["linear-h.png", "wipes.json"]


# An OBS folder without a wipes.json, or with one that is not a JSON object.
@pytest.mark.parametrize("wipes", [None, '{"LumaWipe.Type.Iris": "iris.png",', '["iris.png"]'],
                         ids=["missing", "broken", "not-an-object"])
def test_obs_folder_refused_before_anything_is_installed(home, obs, wipes):
    if wipes is None:
        (obs / "wipes.json").unlink()
    else:
        (obs / "wipes.json").write_text(wipes)
    before, before_obs = tree(home), tree(obs)
    done = subprocess.run([str(SCRIPT), "--build", str(BUILD)], env=obs_env(home, obs), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 2 and "wipes.json" in done.stderr, done.stderr
    assert tree(home) == before and tree(obs) == before_obs
    assert wipes is None or (obs / "wipes.json").read_text() == wipes
