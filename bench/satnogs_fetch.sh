#!/bin/sh
# A whole tlm-batch fetch satnogs run against the SatNOGS DB stand-in (tools/satnogs_db_standin.py,
# pages of 1,000 frames answered at once) into an empty mirror: wall time, frames per second
# received, parsed and written, and peak memory, which must not grow with the number of frames
# (the run holds one UTC day at a time). Each run starts from an empty folder; the stand-in's own
# time to answer is inside the figure, so it is a floor of our speed, not a ceiling.
#   bench/satnogs_fetch.sh [BUILD_DIR] [FRAMES...]      (default: build 10000 100000)
# Prints one line per size: frames added, wall seconds, frames/s and peak resident kilobytes
# (/usr/bin/time -v), the best of three runs.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-10000 100000}
here=$(dirname "$0")
work=$(mktemp -d)
standin_pid=
cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. "$here/best_of_three.sh"

SATNOGS_DB_TOKEN=bench-token-0123456789
export SATNOGS_DB_TOKEN
for beacons in $sizes; do
  data="$work/uploads$beacons.jsonl"
  # Every beacon under one NORAD ID: the run fetches all of them.
  /usr/bin/python3 "$here/../tools/satnogs_db_standin.py" generate --out "$data" \
    --generator "$build/bin/beacon_generator" --peliko 99001 --orvanix 99001 \
    --beacons "$beacons" --start 1797206400
  mkfifo "$work/hold"
  /usr/bin/python3 "$here/../tools/satnogs_db_standin.py" serve --data "$data" \
    --page-size 1000 <"$work/hold" >"$work/port" &
  standin_pid=$!
  exec 3>"$work/hold"
  while ! grep -q port "$work/port" 2>/dev/null; do sleep 0.1; done
  api="http://127.0.0.1:$(awk '{ print $2 }' "$work/port")/api"
  best_of_three "tlm-batch fetch satnogs" sh -c \
    "rm -rf '$work/mirror' && exec '$build/bin/tlm-batch' fetch satnogs --norad 99001 \
       --api '$api' --output-dir '$work/mirror' --until 2027-12-31"
  "$build/bin/tlm-batch" fetch satnogs --norad 99001 --api "$api" --output-dir "$work/check" \
    --until 2027-12-31 >"$work/summary" 2>/dev/null
  awk -v wall="$best_wall" -v rss="$best_rss" -v n="$beacons" \
    '{ printf "%-10s %s frames added: %.0f frames/s, peak %d kB\n", n, $4, n / wall, rss }' \
    "$work/summary"
  exec 3>&-
  wait "$standin_pid"
  standin_pid=
  rm -rf "$work/hold" "$work/check"
done
