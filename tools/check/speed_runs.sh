#!/usr/bin/env bash
# Times whole runs of one or more builds side by side, alternating them round by round
# so that a machine's drift falls on each alike, and prints each figure per round and
# the median of each. The speed targets are stated for one machine; a build of an
# older commit measured in the same rounds says how this machine compares with it.
#
#   tools/check/speed_runs.sh [-r ROUNDS] [-s] BUILD_DIR [BUILD_DIR ...]
#
# -r: rounds (default 3); -s: leave out the window (which needs xvfb-run).
# Per build and round:
#   show    the show with music, headless, to the greetings' end: virtual seconds per
#           CPU second (user + system, of the whole process)
#   video   a 40 s clip as H.264 .mp4: times real time (wall), CPU seconds, megabytes
#   frames  the first 20 s as PNG frames: milliseconds of wall time per frame written
#   window  60 s under Xvfb: the program's own --stats (per cent of one core, frames
#           missed, audio underruns)
# steal%: the share of the machine's time its host took for others during the run (a
# virtual machine's); a figure measured under much steal says more of the host than
# of the program.
#
# The key scripts hold a literal $ (the port typed at the setup screen).
# shellcheck disable=SC2016
set -euo pipefail

rounds=3
window=1
while getopts "r:s" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    s) window=0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || {
  echo "usage: speed_runs.sh [-r ROUNDS] [-s] BUILD_DIR [BUILD_DIR ...]" >&2
  exit 2
}
if [ "$window" = 1 ] && ! command -v xvfb-run >/dev/null 2>&1; then
  echo "speed_runs.sh: xvfb-run not found; -s leaves the window out" >&2
  exit 2
fi

readonly keys='@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>'
readonly show_until=152.754 # the greetings' end with these keys
readonly clip_s=40
readonly frames_until=20
readonly window_s=60

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.txt
: > "$results"

# Fields of /proc/stat's first line: the machine's total time and its steal, in ticks.
cpu_ticks() {
  awk '/^cpu / {t = 0; for (i = 2; i <= 9; ++i) t += $i; print t, $9; exit}' /proc/stat
}

# Runs a command and sets `wall`, `cpu` (seconds, children included) and `steal`
# (per cent of the machine's time).
timed() {
  local before after out
  before=$(cpu_ticks)
  out=$( {
    TIMEFORMAT='%3R %3U %3S'
    time "$@" > /dev/null 2> "$work/stderr.txt"
  } 2>&1) || {
    echo "failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  after=$(cpu_ticks)
  read -r wall user sys <<< "$(tail -n 1 <<< "$out")"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')
  steal=$(awk -v b="$before" -v a="$after" 'BEGIN {
    split(b, x, " "); split(a, y, " "); t = y[1] - x[1];
    printf "%.0f", (t > 0 ? 100 * (y[2] - x[2]) / t : 0)}')
}

record() { # build measure field value
  echo "$1 $2 $3 $4" >> "$results"
}

measure() {
  local build=$1 round=$2 bin=$1/ironvalve data=$1/data
  local line

  timed "$bin" --headless --data "$data" --keys "$keys" --until "$show_until"
  line=$(awk -v v="$show_until" -v c="$cpu" 'BEGIN {printf "%.0f", v / c}')
  record "$build" show virtual_s_per_cpu_s "$line"
  record "$build" show steal% "$steal"
  printf '%s round %s  show: %s virtual s per CPU s (steal %s%%)\n' "$build" "$round" "$line" \
    "$steal"

  rm -f "$work/clip.mp4"
  timed "$bin" --headless --data "$data" --keys "$keys" --until "$clip_s" --video "$work/clip.mp4"
  local mb x
  mb=$(awk -v b="$(stat -c %s "$work/clip.mp4")" 'BEGIN {printf "%.2f", b / 1e6}')
  x=$(awk -v s="$clip_s" -v w="$wall" 'BEGIN {printf "%.2f", s / w}')
  record "$build" video x_real_time "$x"
  record "$build" video cpu_s "$cpu"
  record "$build" video MB "$mb"
  record "$build" video steal% "$steal"
  printf '%s round %s  video: %sx real time, %s CPU s, %s MB (steal %s%%)\n' "$build" "$round" \
    "$x" "$cpu" "$mb" "$steal"

  rm -rf "$work/frames"
  timed "$bin" --headless --data "$data" --keys "$keys" --until "$frames_until" \
    --frames "$work/frames"
  local count ms
  count=$(find "$work/frames" -name '*.png' | wc -l)
  ms=$(awk -v w="$wall" -v n="$count" 'BEGIN {printf "%.3f", (n > 0 ? 1000 * w / n : 0)}')
  record "$build" frames ms_per_frame "$ms"
  record "$build" frames steal% "$steal"
  printf '%s round %s  frames: %s written, %s ms each (steal %s%%)\n' "$build" "$round" "$count" \
    "$ms" "$steal"
  rm -rf "$work/frames"

  [ "$window" = 1 ] || return 0
  timed env SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$bin" --data "$data" --keys "$keys" --until "$window_s" --stats
  # ironvalve: frames presented N, frames missed N, audio underruns N, ... (P % of one core)
  local stats percent missed underruns
  stats=$(grep 'frames presented' "$work/stderr.txt" | tail -n 1)
  percent=$(sed -n 's/.*(\([0-9.]*\) % of one core).*/\1/p' <<< "$stats")
  missed=$(sed -n 's/.*frames missed \([0-9]*\).*/\1/p' <<< "$stats")
  underruns=$(sed -n 's/.*audio underruns \([0-9]*\).*/\1/p' <<< "$stats")
  record "$build" window percent_of_core "${percent:-?}"
  record "$build" window missed "${missed:-?}"
  record "$build" window underruns "${underruns:-?}"
  record "$build" window steal% "$steal"
  printf '%s round %s  window: %s %% of a core, %s missed, %s underruns (steal %s%%)\n' "$build" \
    "$round" "${percent:-?}" "${missed:-?}" "${underruns:-?}" "$steal"
}

for build in "$@"; do
  [ -x "$build/ironvalve" ] || {
    echo "speed_runs.sh: no $build/ironvalve" >&2
    exit 2
  }
done
for ((round = 1; round <= rounds; ++round)); do
  for build in "$@"; do measure "$build" "$round"; done
done

echo
echo "medians of $rounds rounds:"
# Sorted by what was measured, then by value: each group's middle is its median.
sort -k1,1 -k2,2 -k3,3 -k4,4g "$results" | awk '
  function flush() {
    if (n == 0) return;
    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2;
    printf "  %-40s %-7s %-20s %s\n", key_build, key_measure, key_field, m;
    n = 0;
  }
  {
    if ($1 != key_build || $2 != key_measure || $3 != key_field) flush();
    key_build = $1; key_measure = $2; key_field = $3; v[++n] = $4;
  }
  END { flush() }'
