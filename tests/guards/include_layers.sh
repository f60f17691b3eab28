#!/usr/bin/env bash
# Calls go down: shell/ -> session/ -> the subsystems -> platform/. Fails when
# a subsystem includes session/ or shell/, or when render/ includes sound/
# (a layer draws; it does not run the music).
#
# include_debt.txt lists the crossings that are still to be taken apart, one
# "file: included header" a line. A crossing not on the list fails, and so
# does a line of the list that no longer crosses: the list only shrinks.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
debt="$root/tests/guards/include_debt.txt"
cd "$root"

found=$(
  {
    grep -rHoE '^#include "(session|shell)/[^"]+"' src/platform src/lyrics src/config src/sound \
      src/render src/input || true
    grep -rHoE '^#include "sound/[^"]+"' src/render || true
  } | sed -E 's/:#include "([^"]+)"/: \1/' | LC_ALL=C sort -u
)
allowed=$(grep -vE '^(#|$)' "$debt" | LC_ALL=C sort -u || true)

status=0
new=$(LC_ALL=C comm -23 <(printf '%s\n' "$found" | sed '/^$/d') <(printf '%s\n' "$allowed" | sed '/^$/d'))
gone=$(LC_ALL=C comm -13 <(printf '%s\n' "$found" | sed '/^$/d') <(printf '%s\n' "$allowed" | sed '/^$/d'))
if [ -n "$new" ]; then
  echo "includes that go up or sideways through the layers:"
  printf '%s\n' "$new" | sed 's/^/  /'
  status=1
fi
if [ -n "$gone" ]; then
  echo "taken apart already; remove from tests/guards/include_debt.txt:"
  printf '%s\n' "$gone" | sed 's/^/  /'
  status=1
fi
[ $status -eq 0 ] && echo "includes go down the layers ($(printf '%s\n' "$allowed" | sed '/^$/d' | wc -l) known crossings left)"
exit $status
