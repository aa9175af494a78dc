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
  "$build/bin/tlm-decoder" --batch kiss "$capture" --log "$work/log.txt" --csv --tlm >/dev/null
  log_bytes=$(stat -c %s "$work/log.txt")
  csv_bytes=$(stat -c %s "$work/c$beacons.csv")
  best_of_three "tlm-decoder --batch (log,csv,tlm)" \
    "$build/bin/tlm-decoder" --batch kiss "$capture" --log "$work/log.txt" --csv --tlm
  best_of_three "cat + write log and table bytes" sh -c \
    "cat '$capture' >/dev/null && head -c $log_bytes /dev/zero >'$work/r1' &&
     head -c $csv_bytes /dev/zero >'$work/r2'"
done
