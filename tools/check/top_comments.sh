#!/usr/bin/env bash
# Checks that every C++ source under src/, tools/, bench/, tests/ and fuzz/ starts with a
# `//` comment saying what the file holds. Prints each file that does not and exits 1 if
# there is one.
#
#   tools/check/top_comments.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"

status=0
while IFS= read -r -d '' file; do
  first=
  IFS= read -r first < "$file" || true
  if [[ $first != //* ]]; then
    echo "${file#./}: no top comment saying what the file holds" >&2
    status=1
  fi
done < <(find src tools bench tests fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
           sort -z)
exit $status
