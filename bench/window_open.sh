#!/bin/sh
# Whole-process time and peak memory of the window opening a capture and saving a picture of
# itself (offscreen), next to reading the same capture with cat, which the opening cannot beat.
# The window's frame log reads its lines back from the capture, so the memory is that of the
# records and an index, not of the log's text.
#   bench/window_open.sh [BUILD_DIR] [BEACONS...]      (default: build 1000000)
# Prints one line per size and command: wall seconds and peak resident kilobytes
# (/usr/bin/time -v), the better of three runs, then the ratio of the two walls. The first line
# is the window opening an empty capture: Qt's start, the window and the screenshot, the floor
# under every size (its wall is taken off in the last ratio, the capture's own share).
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/best_of_three.sh"

: >"$work/empty.kss"
beacons=0
best_of_three "tlm-decoder --screenshot (empty)" \
  "$build/bin/tlm-decoder" --screenshot "$work/window.png" "$work/empty.kss"
floor_wall=$best_wall

for beacons in $sizes; do
  capture="$work/c$beacons.kss"
  "$build/bin/beacon_generator" kiss "$capture" --beacons "$beacons"
  best_of_three "tlm-decoder --screenshot" \
    "$build/bin/tlm-decoder" --screenshot "$work/window.png" "$capture"
  window_wall=$best_wall
  best_of_three "cat" sh -c "cat '$capture' >/dev/null"
  printf '%-10s window / cat %.1f   (window - empty) / cat %.1f\n' "$beacons" \
    "$(awk "BEGIN { print $window_wall / $best_wall }")" \
    "$(awk "BEGIN { print ($window_wall - $floor_wall) / $best_wall }")"
done
