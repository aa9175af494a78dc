#!/bin/sh
# Whole-process time and peak memory of a batch conversion with every output, next to reading
# the same capture with cat and writing as many bytes as the log and the table, which is what
# the conversion cannot beat. The memory must not grow with the number of beacons.
#   bench/batch_stream.sh [BUILD_DIR] [BEACONS...]      (default: build 100000 1000000)
# Prints one line per size and command: wall seconds and peak resident kilobytes
# (/usr/bin/time -v), the better of three runs.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-100000 1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/best_of_three.sh"

for beacons in $sizes; do
  capture="$work/c$beacons.kss"
  "$build/bin/beacon_generator" kiss "$capture" --beacons "$beacons"
  "$build/bin/tlm-decoder" --batch kiss "$capture" --log "$work/log.txt" --csv --tlm >/dev/null
  log_bytes=$(stat -c %s "$work/log.txt")
  csv_bytes=$(stat -c %s "$work/c$beacons.csv")
  best_of_three "tlm-decoder --batch (log,csv,tlm)" \
    "$build/bin/tlm-decoder" --batch kiss "$capture" --log "$work/log.txt" --csv --tlm
  best_of_three "cat + write log and table bytes" sh -c \
    "cat '$capture' >/dev/null && head -c $log_bytes /dev/zero >'$work/r1' &&
     head -c $csv_bytes /dev/zero >'$work/r2'"
done
