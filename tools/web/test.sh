#!/bin/sh
# Builds the web page and the native program, then runs the page's tests in headless
# Chromium against the native headless host (tests/web). Needs emscripten, chromium,
# node and npm (Debian: apt-get install -y emscripten chromium nodejs npm).
set -eu
cd "$(dirname "$0")/../.."

for tool in emcmake node npm; do
  command -v "$tool" >/dev/null || { echo "web tests: $tool not found" >&2; exit 1; }
done
CHROMIUM=${IRV_CHROMIUM:-/usr/bin/chromium}
[ -x "$CHROMIUM" ] || { echo "web tests: $CHROMIUM not found" >&2; exit 1; }

tools/web/build.sh
cmake --build build -j2 --target ironvalve
(cd tests/web && npm ci --no-audit --no-fund --silent)
IRV_CHROMIUM=$CHROMIUM node --test tests/web/web_page.test.mjs
