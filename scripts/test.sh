#!/usr/bin/env bash
# Installs what is missing, builds the native library (with the Python module)
# and the 32-bit and 64-bit Windows DLLs, and runs every test: native, Python,
# under wine and wine64, and with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"

# Runs one ctest preset and adds its counts to the totals printed at the end.
passed=0
failed=0
run_ctest() {
  mkdir -p build
  local log=build/ctest-$1.log rc=0
  ctest --preset "$1" 2>&1 | tee "$log" || rc=$?
  count_ctest "$log" "$rc"
}
# Adds the counts of a ctest log to the totals; stops on a failed run.
count_ctest() {
  local log=$1 rc=$2 total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -n 1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${total:-0} - ${fails:-0}))
  failed=$((failed + ${fails:-0}))
  if [ "$rc" -ne 0 ]; then
    echo "ctest: $passed passed, $failed failed"
    exit "$rc"
  fi
}

echo "== native build and tests"
cmake --preset native
cmake --build --preset native
run_ctest native

echo "== every instruction-set path this CPU runs against the reference"
for isa in sse2 avx2 avx512; do
  if [ "$isa" != sse2 ] && ! grep -qw "${isa/avx512/avx512vbmi}" /proc/cpuinfo; then continue; fi
  ERASEFX_ISA=$isa ./build/native/tests/erasefx_tests --gtest_brief=1 \
    --gtest_filter='*Differential*:*Sweep*:IsaPaths*:Turn*:TrCirque*'
done

echo "== Python package: pip install into a fresh virtual environment, the tests against it"
# The native run above tested the module in the build tree; this installs it
# as a user would (offline, Debian's packages) and reruns the same tests.
rm -rf build/python-venv
/usr/bin/python3 -m venv --system-site-packages build/python-venv
build/python-venv/bin/pip install -q --no-build-isolation ./bindings/python
rm -rf bindings/python/build bindings/python/*.egg-info
(cd build && python-venv/bin/python -m pytest -q -p no:cacheprovider ../bindings/python/tests) | tee build/pytest-installed.log
count=$(sed -n 's/^\([0-9]*\) passed.*/\1/p' build/pytest-installed.log | tail -n 1)
passed=$((passed + ${count:-0}))

# The 64-bit Windows suite builds and runs beside the others, in a wine
# prefix of its own (set by its test preset); its log is printed when it is
# collected below.
echo "== 64-bit Windows DLL under wine64: started in the background (build/win64.log)"
rm -f build/ctest-win64.log
(
  cmake --preset win64 && cmake --build --preset win64 -j 4 &&
    ctest --preset win64 -j 4 >build/ctest-win64.log 2>&1
) >build/win64.log 2>&1 &
win64_pid=$!

echo "== browser gallery (headless Chromium), in the background: build/web/test.log"
mkdir -p build/web
./scripts/test-web.sh >build/web/test.log 2>&1 &
web_pid=$!

echo "== 32-bit Windows DLL under wine"
cmake --preset win32
cmake --build --preset win32
run_ctest win32

echo "== sanitizers: every test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize
run_ctest sanitize

echo "== ThreadSanitizer: the thread test"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cmake --preset tsan
cmake --build --preset tsan
run_ctest tsan

echo "== 64-bit Windows DLL under wine64: collected"
rc=0
wait "$win64_pid" || rc=$?
cat build/win64.log build/ctest-win64.log 2>/dev/null || true
if ! grep -q 'tests passed' build/ctest-win64.log 2>/dev/null; then
  echo "64-bit Windows build or tests failed (exit $rc)"
  exit 1
fi
count_ctest build/ctest-win64.log "$rc"

echo "== fuzzing (${ERASEFX_FUZZ_SECONDS:=60} s)"
# New inputs go to build/fuzz/work; fuzz/corpus is read as seeds. A crash,
# sanitizer report, timeout or memory blow-up stops the run and fails it; its
# input is left in build/fuzz/artifacts/ (keep it in fuzz/corpus once fixed).
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build/fuzz/work build/fuzz/artifacts
# The host's inputs (Y4M reader, media path) fuzzed alongside, time-boxed.
: "${ERASEFX_HOST_FUZZ_SECONDS:=25}"
host_pids=()
for t in y4m media; do
  mkdir -p "build/fuzz/work_$t"
  ./build/fuzz/fuzz/erasefx_fuzz_$t "build/fuzz/work_$t" "fuzz/host/corpus_$t" -max_total_time="$ERASEFX_HOST_FUZZ_SECONDS" \
    -max_len=8192 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
    >"build/fuzz/fuzz_$t.log" 2>&1 &
  host_pids+=($!)
done
rc=0
./build/fuzz/fuzz/erasefx_fuzz build/fuzz/work fuzz/corpus -max_total_time="$ERASEFX_FUZZ_SECONDS" -max_len=2048 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
  >build/fuzz/fuzz.log 2>&1 || rc=$?
i=0
for t in y4m media; do
  host_rc=0
  wait "${host_pids[$i]}" || host_rc=$?
  i=$((i + 1))
  if [ "$host_rc" -ne 0 ]; then
    tail -n 60 "build/fuzz/fuzz_$t.log"
    echo "fuzzing the host's $t input found a fault (exit $host_rc); the input is in build/fuzz/artifacts/"
    rc=1
  fi
done
if [ "$rc" -ne 0 ]; then
  tail -n 60 build/fuzz/fuzz.log
  echo "fuzzing found a fault (exit $rc); the input is in build/fuzz/artifacts/"
  exit 1
fi
grep -hE '^(Done|stat::number_of_executed_units)' build/fuzz/fuzz.log build/fuzz/fuzz_y4m.log build/fuzz/fuzz_media.log

echo "== browser gallery"
web_rc=0
wait "$web_pid" || web_rc=$?
cat build/web/test.log
if [ "$web_rc" -ne 0 ]; then
  echo "browser gallery tests failed (exit $web_rc)"
  exit 1
fi

echo "== all tests passed"
echo "ctest: $passed passed, $failed failed"
