#!/usr/bin/env bash
# Checks that every #include under src/ follows the layer arrows of CONTRIBUTING.md:
# a folder includes only itself and the folders below it. Prints each include that
# points the wrong way and exits 1 if there is one.
#
#   tools/check/layers.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root/src"

declare -A allowed=(
  [platform]="platform"
  [vga]="vga platform"
  [player]="player platform"
  [sound]="sound player platform"
  [effects]="effects vga player platform"
  [driver]="driver effects sound vga player platform"
  [host]="host platform"
  [irvplay]="irvplay host sound player platform"
)

# The programs' entry points start the demo: they alone of their layer include driver.
declare -A entry_points=(
  [host/ironvalve_main.cpp]="driver"
  [host/web/web_main.cpp]="driver"
)

status=0
for layer in *; do
  [ -d "$layer" ] || continue
  if [ -z "${allowed[$layer]+set}" ]; then
    echo "src/$layer: a folder the layer table does not know" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line target; do
    if [[ " ${allowed[$layer]} ${entry_points[$file]:-} " != *" $target "* ]]; then
      echo "src/$file:$line: $layer includes $target" >&2
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z_0-9]+/' "$layer" |
             sed -E 's/#include "([a-z_0-9]+)\//\1/')
done
exit $status
