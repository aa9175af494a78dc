#!/bin/sh
# The window at the size of a station's whole archive: opens generated captures of 1,000,000 and
# 10,000,000 beacons (about 0.29 and 2.9 GB) offscreen and prints, for each, the open's wall
# time, every chart action's median and slowest time on the row and on the time axis (channel
# click, group chart, wheel notch, hover, click to record; goal below 50 ms each) and the peak
# resident memory (goal at most 1.5 GB at ten million); then the ratio of the two opens (goal at
# most 10).
#   bench/window_scale.sh [BUILD_DIR] [BEACONS...]     (default: build 1000000 10000000)
#   bench/window_scale.sh --help
# Needs build/bin/beacon_generator and build/bin/window_scale_bench, and room for the biggest
# capture in $TMPDIR (or /tmp); each capture is removed once it has been measured. Ten million
# takes some minutes.
set -eu
case "${1:-}" in
  -h | --help)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1000000 10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

first_open=
first_size=
for beacons in $sizes; do
  capture="$work/c$beacons.kss"
  "$build/bin/beacon_generator" kiss "$capture" --beacons "$beacons"
  echo "== $beacons beacons ($(du -m "$capture" | cut -f1) MB)"
  "$build/bin/window_scale_bench" "$capture" | tee "$work/out"
  rm -f "$capture"
  open=$(awk '/^records/ { print $4 }' "$work/out")
  if [ -z "$first_open" ]; then
    first_open=$open
    first_size=$beacons
  else
    printf 'open %s / open %s: %.1f\n' "$beacons" "$first_size" \
      "$(awk "BEGIN { print $open / $first_open }")"
  fi
done
