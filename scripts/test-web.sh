#!/usr/bin/env bash
# The browser gallery's tests: builds the WebAssembly module, installs the
# test's npm packages (no browser download: Debian's Chromium is used) and
# runs the page in headless Chromium against the native build in build/native
# (the erasefx_webcheck and erasefx targets must be built).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset wasm
cmake --build --preset wasm -j "${ERASEFX_WEB_JOBS:-4}"
export PUPPETEER_SKIP_DOWNLOAD=1
(cd web/test && npm ci --no-audit --no-fund --loglevel=error </dev/null)
# A page that never gets ready must not hold up the whole run.
timeout 600 node web/test/gallery.test.js </dev/null
