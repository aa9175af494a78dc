#!/bin/sh
# Frames per second of the batch conversion next to gr-satellites reading the same kind of KISS
# capture (its AX.25 telemetry printer is the nearest thing it does to our frame log), and next
# to cat of our capture. gr-satellites is far slower, so it reads a tenth of the beacons.
#   bench/peer_compare.sh [BUILD_DIR] [BEACONS]          (default: build 100000)
# Needs Debian's gr-satellites and gnuradio (apt-get install gr-satellites gnuradio); run with
# the system Python, which is the one they are built for.
set -eu
build=${1:-build}
beacons=${2:-100000}
peer_beacons=$((beacons / 10))
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # command... => wall seconds of one run, output thrown away
  /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1 || true
  cat "$work/t"
}

"$build/bin/beacon_generator" kiss "$work/ours.kss" --beacons "$beacons"
"$build/bin/beacon_generator" kiss "$work/peer.kss" --beacons "$peer_beacons"

ours=$(seconds "$build/bin/tlm-batch" kiss "$work/ours.kss" --log "$work/log.txt")
cat_s=$(seconds cat "$work/ours.kss")
peer=$(seconds /usr/bin/python3 /usr/bin/gr_satellites "$here/peer/peliko5.yml" \
  --kiss_in "$work/peer.kss" --samp_rate 48000)
frames=$(/usr/bin/python3 /usr/bin/gr_satellites "$here/peer/peliko5.yml" \
  --kiss_in "$work/peer.kss" --samp_rate 48000 2>/dev/null | grep -c '^    header' || true)

awk -v b="$beacons" -v pb="$peer_beacons" -v o="$ours" -v c="$cat_s" -v p="$peer" -v f="$frames" 'BEGIN {
  printf "tlm-batch --log   %8d beacons %7.2f s %12.0f frames/s\n", b, o, b / o
  printf "cat               %8d beacons %7.2f s\n", b, c
  printf "gr_satellites     %8d beacons %7.2f s %12.0f frames/s (%d frames printed)\n", pb, p, pb / p, f
  printf "ratio of frames/s: %.0fx\n", (b / o) / (pb / p)
}'
