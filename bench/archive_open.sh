#!/bin/sh
# Whole-process time and peak memory of the window opening an archive of N daily captures and
# saving a picture of itself (offscreen), next to it opening one capture of the same bytes (the N
# files joined, in name order). Opening many files should cost what their bytes cost: the ratio
# of the two walls is the figure to watch.
#   bench/archive_open.sh [BUILD_DIR] [N...]      (default: build 1 365 1095 3650)
#   bench/archive_open.sh --help
# Each capture holds 320 beacons, as a recorder's day of one satellite does; N above 365 puts
# several captures on a day (1095: three a day for a year, 3650: ten a day). Names sort by date,
# as the recorder's do: 2022-07-20_0.kss, 2022-07-20_1.kss, ...
# Prints one line per N and command (the best of three runs: wall seconds, peak resident
# kilobytes), then the ratio of the archive's wall to the single capture's.
set -eu
case "${1:-}" in
  -h | --help)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
build=${1:-build}
[ $# -gt 0 ] && shift
counts=${*:-1 365 1095 3650}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C

. "$(dirname "$0")/best_of_three.sh"

beacons_per_file=320
first_day=1658275200  # 2022-07-20 00:00:00 UTC

for files in $counts; do
  per_day=$(((files + 364) / 365))
  interval=$((86400 / (beacons_per_file * per_day)))
  archive="$work/archive$files"
  mkdir -p "$archive"
  i=0
  while [ "$i" -lt "$files" ]; do
    day=$((i / per_day))
    start=$((first_day + day * 86400 + (i % per_day) * beacons_per_file * interval))
    name="$(date -u -d "@$((first_day + day * 86400))" +%F)_$((i % per_day)).kss"
    "$build/bin/beacon_generator" kiss "$archive/$name" --beacons "$beacons_per_file" \
      --seed "$((i + 1))" --start "$start" --interval "$interval"
    i=$((i + 1))
  done
  single="$work/single$files.kss"
  cat "$archive"/*.kss >"$single"
  beacons="$files files"
  best_of_three "tlm-decoder --screenshot (files)" \
    "$build/bin/tlm-decoder" --screenshot "$work/w.png" "$archive"/*.kss
  files_wall=$best_wall
  best_of_three "tlm-decoder --screenshot (one)" \
    "$build/bin/tlm-decoder" --screenshot "$work/w.png" "$single"
  printf '%-10s files / one %.2f\n' "$files" "$(awk "BEGIN { print $files_wall / $best_wall }")"
  rm -rf "$archive" "$single"
done
