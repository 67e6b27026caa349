#!/usr/bin/env bash
# Installs the frei0r plug-ins and the Kdenlive descriptors where MLT (melt,
# Kdenlive, Shotcut), GStreamer and Kdenlive find them, next to the system's
# own frei0r plug-ins (FREI0R_PATH is left alone: it would hide them).
#
#   scripts/install-editors.sh [--system] [--build DIR] [--uninstall]
#
# Per user (default, no root): ~/.frei0r-1/lib/erasefx_*.so, the library in
# ~/.frei0r-1/, descriptors in ~/.local/share/kdenlive/transitions/, HD luma
# maps for Kdenlive's Wipe in ~/.local/share/kdenlive/lumas/HD/.
# --system: the same under /usr/local (lib/frei0r-1, lib, share/kdenlive),
# and the maps as PNG in OBS's Luma Wipe folder, added to its wipes.json
# (ERASEFX_OBS_LUMA_DIR names another such folder, with or without --system).
# Every file put in place is listed in a manifest; --uninstall removes
# exactly those files (and the folders it made, once empty) and gives
# wipes.json back as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=user
action=install
build=build/native
while [ $# -gt 0 ]; do
  case "$1" in
    --system) mode=system ;;
    --uninstall) action=uninstall ;;
    --build) build="$2"; shift ;;
    --build=*) build="${1#--build=}" ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-editors.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

if [ "$mode" = system ]; then
  plugins=/usr/local/lib/frei0r-1
  library=/usr/local/lib  # one folder above the plug-ins: their RPATH is $ORIGIN/..
  descriptors=/usr/local/share/kdenlive/transitions
  lumas=/usr/local/share/kdenlive/lumas/HD
  manifest=/usr/local/share/erasefx/editors.manifest
  obs_lumas=${ERASEFX_OBS_LUMA_DIR:-/usr/share/obs/obs-plugins/obs-transitions/luma_wipes}
else
  : "${HOME:?HOME is not set}"
  plugins="$HOME/.frei0r-1/lib"
  library="$HOME/.frei0r-1"
  descriptors="${XDG_DATA_HOME:-$HOME/.local/share}/kdenlive/transitions"
  lumas="${XDG_DATA_HOME:-$HOME/.local/share}/kdenlive/lumas/HD"
  manifest="${XDG_DATA_HOME:-$HOME/.local/share}/erasefx/editors.manifest"
  # OBS reads its wipes only from its own data folder, which a user does not own.
  obs_lumas=${ERASEFX_OBS_LUMA_DIR:-}
fi
wipes_saved="$(dirname "$manifest")/obs-wipes.json"
digest() { sha256sum <"$1" | cut -d' ' -f1; }

# Edits OBS's wipes.json, written back in OBS's own layout (tab-indented, one
# entry a line): "add FILE NAME=IMAGE ..." adds the entries whose names are
# free, keeping every entry there, and prints their names; "remove FILE NAME
# ..." takes those out again; "check FILE" fails unless it is a JSON object.
wipes_json() {
  python3 - "$@" <<'EOF'
import json, sys
action, path, *items = sys.argv[1:]
with open(path, encoding="utf-8") as f:
    text = f.read()
try:
    wipes = json.loads(text)
except ValueError:
    wipes = None
if not isinstance(wipes, dict):
    sys.exit(f"install-editors.sh: {path} is not the JSON object OBS reads")
if action == "check":
    sys.exit(0)
for item in items:
    if action == "add":
        name, image = item.split("=", 1)
        if name not in wipes:  # an entry already there is not ours to change
            wipes[name] = image
            print(name)
    else:
        wipes.pop(item, None)
with open(path, "w", encoding="utf-8") as f:
    f.write(json.dumps(wipes, indent="\t", ensure_ascii=False) + "\n")
EOF
}

uninstall() {
  [ -f "$manifest" ] || { echo "nothing to remove: no $manifest"; return 0; }
  local kind path dirs=() json="" written="" names=()
  while read -r kind path; do
    case "$kind" in
      file) rm -f -- "$path" ;;
      dir) dirs=("$path" "${dirs[@]}") ;;  # deepest last made, first removed
      wipes) read -r written json <<<"$path" ;;
      wipe) names+=("$path") ;;
    esac
  done <"$manifest"
  if [ -n "$json" ] && [ -f "$json" ]; then
    # Untouched since: the saved original, byte for byte; changed since (an
    # OBS update rewrote it), only the entries added here come out.
    if [ "$(digest "$json")" = "$written" ] && [ -f "$wipes_saved" ]; then
      cat -- "$wipes_saved" >"$json"
    else
      wipes_json remove "$json" "${names[@]}"
    fi
  fi
  rm -f -- "$wipes_saved" "$manifest"
  for path in "${dirs[@]}" "$(dirname "$manifest")"; do rmdir -- "$path" 2>/dev/null || true; done
  echo "removed what $manifest listed"
}

if [ "$action" = uninstall ]; then
  uninstall
  exit 0
fi
if [ -n "${ERASEFX_OBS_LUMA_DIR:-}" ] && [ ! -f "$ERASEFX_OBS_LUMA_DIR/wipes.json" ]; then
  echo "install-editors.sh: no wipes.json in ERASEFX_OBS_LUMA_DIR ($ERASEFX_OBS_LUMA_DIR)" >&2
  exit 2
fi
if [ -n "$obs_lumas" ] && [ -f "$obs_lumas/wipes.json" ]; then
  wipes_json check "$obs_lumas/wipes.json" || exit 2
fi

# An earlier install is taken away first, so the manifest stays exact.
[ -f "$manifest" ] && uninstall >/dev/null

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset native >/dev/null
  build=build/native
fi
cmake --build "$build" --target all
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" >/dev/null

entries=()
# Makes a folder and each missing parent, noting the ones made here.
make_dir() {
  local d=$1 missing=()
  while [ ! -d "$d" ]; do missing=("$d" "${missing[@]}"); d=$(dirname "$d"); done
  for d in "${missing[@]}"; do mkdir -- "$d" && entries+=("dir $d"); done
}
put() {  # source file, destination folder
  make_dir "$2"
  cp -P -- "$1" "$2/"
  entries+=("file $2/$(basename "$1")")
}

make_dir "$(dirname "$manifest")"
for f in "$stage"/lib/liberasefx.so*; do put "$f" "$library"; done
for f in "$stage"/lib/frei0r-1/erasefx_*.so; do put "$f" "$plugins"; done
for f in "$stage"/share/kdenlive/transitions/erasefx_*.xml; do put "$f" "$descriptors"; done
mkdir "$stage/lumas"
"$build/tools/erasefx" lumas -o "$stage/lumas" --size 1920x1080 --format pgm
for f in "$stage"/lumas/erasefx_*.pgm; do put "$f" "$lumas"; done

obs_note=""
if [ -n "$obs_lumas" ] && [ -f "$obs_lumas/wipes.json" ]; then
  mkdir "$stage/obs"
  "$build/tools/erasefx" lumas -o "$stage/obs" --size 1920x1080 --format png
  # Listed in OBS as "erasefx <catalogue name>", from the one list.
  wipes=()
  while IFS='"' read -r _ name _ frei0r _; do
    if [ -f "$stage/obs/erasefx_$frei0r.png" ]; then wipes+=("erasefx $name=erasefx_$frei0r.png"); fi
  done < <(grep '^ERASEFX_TRANSITION(' src/transitions.def)
  cp -- "$obs_lumas/wipes.json" "$wipes_saved"
  added=$(wipes_json add "$obs_lumas/wipes.json" "${wipes[@]}")
  for wipe in "${wipes[@]}"; do put "$stage/obs/${wipe#*=}" "$obs_lumas"; done
  added_count=0
  while read -r name; do
    [ -z "$name" ] || { entries+=("wipe $name"); added_count=$((added_count + 1)); }
  done <<<"$added"
  entries+=("wipes $(digest "$obs_lumas/wipes.json") $obs_lumas/wipes.json")
  obs_note="  OBS wipes    $obs_lumas ($added_count added to wipes.json)"
fi
printf '%s\n' "${entries[@]}" >"$manifest"

count=$(ls "$stage"/lib/frei0r-1/erasefx_*.so | wc -l)
echo "installed $count transitions:"
echo "  plug-ins     $plugins"
echo "  descriptors  $descriptors"
echo "  luma maps    $lumas"
[ -z "$obs_note" ] || echo "$obs_note"
echo "  manifest     $manifest (remove with: scripts/install-editors.sh$([ "$mode" = system ] && echo " --system") --uninstall)"
