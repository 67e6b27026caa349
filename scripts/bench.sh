#!/usr/bin/env bash
# Builds the native release and runs the benchmark suite single-threaded and
# across threads; prints the tables of docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target erasefx_bench >/dev/null
out=build/native/bench/results.json
./build/native/bench/erasefx_bench --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) hardware threads"
echo "Compiler: $(c++ --version | head -1); flags: -O3 -DNDEBUG -ffp-contract=off (Release)"
echo
python3 bench/summarise.py "$out"
