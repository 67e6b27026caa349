#!/usr/bin/env bash
# Builds the native release and runs the dense sweep (every row at every 0.02
# of position at 576p, 1080p and 2160p against a frame copy in the same run)
# once per instruction-set path this CPU runs, then the thread table; prints
# the tables of docs/performance.md and draws docs/sweep.png. --runs N sweeps
# each path N times and keeps each point's best; --before (repeatable) adds
# the worst ratios of an earlier sweep's JSON.
#   scripts/bench.sh [--reps N] [--runs N] [--before old.json ...]
set -euo pipefail
cd "$(dirname "$0")/.."
reps=5
runs=1
before=()
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --before) before+=(--before "$2"); shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
./scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target erasefx_sweep >/dev/null
dir=build/native/bench
paths=(sse2)
grep -qw avx2 /proc/cpuinfo && paths+=(avx2)
grep -qw avx512vbmi /proc/cpuinfo && paths+=(avx512)
results=()
# Runs take the paths in turn, so that a spell of load on the machine falls
# on every path alike rather than on all the runs of one.
for run in $(seq "$runs"); do
  for isa in "${paths[@]}"; do
    last=$([ "$isa" = "${paths[-1]}" ] && [ "$run" = 1 ] && echo --threads || true)
    ERASEFX_ISA=$isa "$dir/erasefx_sweep" --reps "$reps" $last >"$dir/sweep-$isa-$run.json"
    results+=("$dir/sweep-$isa-$run.json")
  done
done
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) hardware threads"
echo "Compiler: $(c++ --version | head -1); flags: -O3 -DNDEBUG -ffp-contract=off (Release)"
echo
plot=()
# The plot needs matplotlib (Debian: python3-matplotlib); the tables do not.
if /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then plot=(--plot docs/sweep.png); fi
/usr/bin/python3 bench/sweep_report.py "${results[@]}" "${before[@]}" "${plot[@]}"
