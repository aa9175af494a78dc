#!/bin/sh
# Whole-process time and peak memory of the window opening a capture and saving a picture of
# itself (offscreen), next to reading the same capture with cat, which the opening cannot beat.
# The window's frame log reads its lines back from the capture, so the memory is that of the
# records and an index, not of the log's text.
#   bench/window_open.sh [BUILD_DIR] [BEACONS...]      (default: build 1000000)
# Prints one line per size and command: wall seconds and peak resident kilobytes
# (/usr/bin/time -v), the better of three runs, then the ratio of the two walls.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

best_of_three() {  # label command...
  label=$1
  shift
  best_wall=999999
  best_rss=0
  for run in 1 2 3; do
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || { cat "$work/time"; exit 1; }
    wall=$(awk -F': ' '/Elapsed/ { n = split($2, p, ":"); s = 0;
                                    for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time")
    if awk "BEGIN { exit !($wall < $best_wall) }"; then best_wall=$wall; best_rss=$rss; fi
  done
  printf '%-10s %-34s wall %6.2f s   peak %8d kB\n' "$beacons" "$label" "$best_wall" "$best_rss"
}

for beacons in $sizes; do
  capture="$work/c$beacons.kss"
  "$build/bin/beacon_generator" kiss "$capture" --beacons "$beacons"
  best_of_three "tlm-decoder --screenshot" \
    "$build/bin/tlm-decoder" --screenshot "$work/window.png" "$capture"
  window_wall=$best_wall
  best_of_three "cat" sh -c "cat '$capture' >/dev/null"
  printf '%-10s window / cat %.1f\n' "$beacons" "$(awk "BEGIN { print $window_wall / $best_wall }")"
done
