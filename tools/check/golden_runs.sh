#!/usr/bin/env bash
# Prints one hash per output of a fixed set of runs: whole-demo traces, every frame,
# the speakers' WAV, and irvplay's renders of every module in a folder. Run it before
# and after a change that must keep behaviour and compare the two listings.
#
#   tools/check/golden_runs.sh BUILD_DIR [MODULE_DIR] > listing.txt
# The key scripts hold a literal $ (the port typed at the setup screen).
# shellcheck disable=SC2016
set -euo pipefail
build=${1:?usage: golden_runs.sh BUILD_DIR [MODULE_DIR]}
mods=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_demo() {
  local name=$1 keys=$2 until=$3
  mkdir -p "$work/$name"
  "$build/ironvalve" --headless --data "$build/data" --keys "$keys" --until "$until" \
    --trace "$work/$name/trace.txt" --wav "$work/$name/out.wav" \
    --frames "$work/$name/frames" > "$work/$name/stdout.txt" || true
  echo "$name trace  $(md5sum < "$work/$name/trace.txt" | cut -d' ' -f1)"
  echo "$name stdout $(md5sum < "$work/$name/stdout.txt" | cut -d' ' -f1)"
  echo "$name wav    $(md5sum < "$work/$name/out.wav" | cut -d' ' -f1)"
  local frames=("$work/$name/frames"/*)
  echo "$name frames ${#frames[@]} $(cat "${frames[@]}" | md5sum | cut -d' ' -f1)"
  rm -rf "${work:?}/$name"
}

run_demo sb '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter> @150 <Alt219>' 175
run_demo nosound '@1.5 <Space> @150 <Alt219>' 175
run_demo esc '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter> @20 <Esc>' 30
run_demo keys '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter> @12 a @30 b @45 c @60 d @80 e' 90

if [ -n "$mods" ]; then
  for mod in "$mods"/*.mod; do
    for device in sb dac gus; do
      "$build/irvplay" "$mod" --device "$device" --wav "$work/out.wav" --seconds 60 \
        --trace-rows > "$work/rows.txt" 2>&1 || true
      echo "irvplay $(basename "$mod") $device $(md5sum < "$work/out.wav" | cut -d' ' -f1) \
$(md5sum < "$work/rows.txt" | cut -d' ' -f1)"
      rm -f "$work/out.wav"
    done
  done
fi
