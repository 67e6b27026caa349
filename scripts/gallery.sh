#!/usr/bin/env bash
# Builds the browser gallery and serves it on http://127.0.0.1:${PORT:-8000}/
# (the page also opens straight from build/wasm/gallery/index.html).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake --preset wasm
cmake --build --preset wasm -j 4
echo "gallery: http://127.0.0.1:${PORT:-8000}/  (or file://$PWD/build/wasm/gallery/index.html)"
exec python3 -m http.server "${PORT:-8000}" --bind 127.0.0.1 --directory build/wasm/gallery
