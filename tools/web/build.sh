#!/bin/sh
# Builds the web page into build-web/ (index.html, ironvalve.js, ironvalve.wasm and
# ironvalve.data with the demo's files): the generators run natively in build/, the
# program is built to WebAssembly with Debian's emscripten.
set -eu
cd "$(dirname "$0")/../.."

# Debian's emscripten finds its JavaScript helpers there when `node` is not Debian's own.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build
fi
# The data folder and the generated sources the page is built from, and the native
# program that writes the show's timeline for it.
cmake --build build -j2 --target irv_data irv_fonts irv_builtin_pictures ironvalve

if [ ! -f build-web/CMakeCache.txt ]; then
  emcmake cmake -S tools/web -B build-web -DCMAKE_BUILD_TYPE=Release -DIRV_NATIVE_BUILD="$PWD/build"
fi
cmake --build build-web -j2
ls -l build-web/index.html build-web/ironvalve.js build-web/ironvalve.wasm build-web/ironvalve.data \
  build-web/timeline.txt
