#!/usr/bin/env bash
# The dashboards' figures against the real servers on 127.0.0.1 (influxd 1.x, mosquitto):
#  1. backfill rate: BEACONS generated beacons of a KISS capture written into a local influxd
#     by `tlm-batch kiss FILE --influx URL`, in points per second (wall clock);
#  2. the recorder's cost per beacon: CPU time (user + system) of tlm-recorder recording
#     RECORDED beacons from kiss_test_server, once with no output and once with SiDS (to a small
#     local HTTP server that answers 201), MQTT and InfluxDB all on; the difference divided by the
#     beacons is the cost of the three destinations.
#   bench/dashboards_bench.sh [BUILD] [BEACONS] [RECORDED]     (defaults: build, 100000, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
beacons=${2:-100000}
recorded=${3:-2000}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. bench/local_influxd.sh  # the working folder is the project root

influx_port=$(free_port); rpc_port=$(free_port)
write_influxd_config "$work/influxdb.conf" "$work" "$influx_port" "$rpc_port"
influxd run -config "$work/influxdb.conf" >"$work/influxd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$influx_port/ping" && break
  sleep 0.2
done
curl -sf -XPOST "http://127.0.0.1:$influx_port/query" --data-urlencode "q=CREATE DATABASE bench" >/dev/null
curl -sf -XPOST "http://127.0.0.1:$influx_port/query" --data-urlencode "q=CREATE DATABASE live" >/dev/null

"$build/bin/beacon_generator" kiss "$work/archive.kss" --beacons "$beacons" --timestamps text
start=$(date +%s.%N)
"$build/bin/tlm-batch" kiss "$work/archive.kss" --station BENCH \
  --influx "http://127.0.0.1:$influx_port/write?db=bench" >"$work/batch.log"
end=$(date +%s.%N)
points=$(curl -sf -G "http://127.0.0.1:$influx_port/query" --data-urlencode "db=bench" \
  --data-urlencode "q=SELECT count(battery_volt) FROM beacon" | python3 -c \
  'import json,sys; print(json.load(sys.stdin)["results"][0]["series"][0]["values"][0][1])')
python3 - "$start" "$end" "$points" "$beacons" <<'PY'
import sys
start, end, points, beacons = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print(f"backfill: {beacons} beacons, {points} points in the database, {end - start:.2f} s, "
      f"{points / (end - start):,.0f} points/s")
PY

mqtt_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$mqtt_port" >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)
sids_port=$(free_port)
python3 - "$sids_port" >"$work/sids.log" 2>&1 <<'PY' &
import http.server, sys
class Accept(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Accept).serve_forever()
PY
pids+=($!)
sleep 0.5

# CPU seconds of one recorder run over `recorded` beacons with the conf.ini lines given.
record() {
  local extra=$1 name=$2 kiss_port
  kiss_port=$(free_port)
  "$build/bin/kiss_test_server" --port "$kiss_port" --rate 0 --count "$recorded" --timestamps \
    --replay-start 1658311872005 >/dev/null 2>&1 &
  local kiss=$!
  sleep 0.3
  printf 'TCP_SERVER=127.0.0.1\nTCP_PORT=%s\nCALLSIGN=BENCH\nLATITUDE=48.1\nLONGITUDE=11.5\n%b' \
    "$kiss_port" "$extra" >"$work/$name.ini"
  "$build/bin/tlm-recorder" --config "$work/$name.ini" --capture-dir "$work/$name" \
    >"$work/$name.log" 2>&1 &
  local recorder=$!
  for _ in $(seq 600); do
    [ "$(grep -c 'bytes have been added' "$work/$name.log" || true)" -ge "$recorded" ] && break
    sleep 0.1
  done
  # Long enough for the last batches to leave (at most one second each).
  sleep 2
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$recorder/stat")
  kill -TERM "$recorder"
  wait "$recorder" || true
  kill "$kiss" 2>/dev/null || true
  wait "$kiss" 2>/dev/null || true
  python3 -c "import os; print($ticks / os.sysconf('SC_CLK_TCK'))"
}
plain=$(record "" plain)
all=$(record "SIDS_SUBMIT=YES\nSIDS_URL=http://127.0.0.1:$sids_port/sids\nNORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\nMQTT_URL=mqtt://127.0.0.1:$mqtt_port\nINFLUX_URL=http://127.0.0.1:$influx_port/write?db=live\n" all)
python3 - "$plain" "$all" "$recorded" <<'PY'
import sys
plain, all_on, n = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
print(f"recorder, {n} beacons: {plain * 1e6 / n:.0f} us CPU per beacon with no output, "
      f"{all_on * 1e6 / n:.0f} us with SiDS, MQTT and InfluxDB on "
      f"({(all_on - plain) * 1e6 / n:.0f} us for the three destinations)")
PY
tail -3 "$work/all.log" | sed 's/^/  recorder: /'
