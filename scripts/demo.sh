#!/usr/bin/env bash
# Installs what is missing, builds, and renders the demo into demo/: a contact
# sheet of every transition and a clip, on the built-in pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native
mkdir -p demo
./build/native/tools/erasefx sheet all -o demo/sheet.png
./build/native/tools/erasefx render wind -o demo/wind.mp4
echo "demo written to demo/sheet.png and demo/wind.mp4"
