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
# --system: the same under /usr/local (lib/frei0r-1, lib, share/kdenlive).
# Every file put in place is listed in a manifest; --uninstall removes
# exactly those files (and the folders it made, once empty).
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
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
else
  : "${HOME:?HOME is not set}"
  plugins="$HOME/.frei0r-1/lib"
  library="$HOME/.frei0r-1"
  descriptors="${XDG_DATA_HOME:-$HOME/.local/share}/kdenlive/transitions"
  lumas="${XDG_DATA_HOME:-$HOME/.local/share}/kdenlive/lumas/HD"
  manifest="${XDG_DATA_HOME:-$HOME/.local/share}/erasefx/editors.manifest"
fi

uninstall() {
  [ -f "$manifest" ] || { echo "nothing to remove: no $manifest"; return 0; }
  local kind path dirs=()
  while read -r kind path; do
    case "$kind" in
      file) rm -f -- "$path" ;;
      dir) dirs=("$path" "${dirs[@]}") ;;  # deepest last made, first removed
    esac
  done <"$manifest"
  rm -f -- "$manifest"
  for path in "${dirs[@]}" "$(dirname "$manifest")"; do rmdir -- "$path" 2>/dev/null || true; done
  echo "removed what $manifest listed"
}

if [ "$action" = uninstall ]; then
  uninstall
  exit 0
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
printf '%s\n' "${entries[@]}" >"$manifest"

count=$(ls "$stage"/lib/frei0r-1/erasefx_*.so | wc -l)
echo "installed $count transitions:"
echo "  plug-ins     $plugins"
echo "  descriptors  $descriptors"
echo "  luma maps    $lumas"
echo "  manifest     $manifest (remove with: scripts/install-editors.sh$([ "$mode" = system ] && echo " --system") --uninstall)"
