#!/usr/bin/env bash
# Time per 1080p frame in melt with one plug-in as the mixer, against the same
# clips mixed with no transition, best of RUNS runs.
#
#   adapters/frei0r/time_melt.sh [NAME [FRAMES [RUNS]]]   (NAME: erase, 4triangle, ...)
set -euo pipefail
cd "$(dirname "$0")/../.."
name=${1:-erase}
frames=${2:-200}
runs=${3:-5}
export FREI0R_PATH=${FREI0R_PATH:-$PWD/build/native/adapters/frei0r/plugins}

best() {
  local best=""
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s.%N)
    melt -quiet -profile atsc_1080p_25 \
      color:0xff0000ff out=$((frames - 1)) color:0x0000ffff out=$((frames - 1)) -mix "$frames" "$@" \
      -consumer avformat:/dev/null f=rawvideo vcodec=rawvideo pix_fmt=rgba real_time=-1 an=1 >/dev/null 2>&1
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v c="$best" 'BEGIN { d = b - a; print (c == "" || d < c) ? d : c }')
  done
  echo "$best"
}

plain=$(best)
mixed=$(best -mixer "frei0r.erasefx_$name" "position=0=0;-1=1")
awk -v p="$plain" -v m="$mixed" -v n="$frames" -v name="$name" 'BEGIN {
  printf "melt 1080p, %d mixed frames: no mixer %.2f ms/frame, erasefx_%s %.2f ms/frame, difference %.2f ms/frame\n",
         n, 1000 * p / n, name, 1000 * m / n, 1000 * (m - p) / n }'
