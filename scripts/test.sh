#!/usr/bin/env bash
# Installs what is missing, builds the native library and the 32-bit Windows
# DLL, and runs every test: native, under wine, and with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"

echo "== native build and tests"
cmake --preset native
cmake --build --preset native
ctest --preset native

echo "== 32-bit Windows DLL under wine"
cmake --preset win32
cmake --build --preset win32
ctest --preset win32

echo "== sanitizers"
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

echo "== all tests passed"
