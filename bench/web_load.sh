#!/usr/bin/env bash
# The web view's cost to the recorder, against kiss_test_server on 127.0.0.1:
#  1. CPU per beacon: tlm-recorder recording RECORDED beacons sent as fast as it takes them,
#     once without the web view and once with HTTP_PORT set (nobody asking); the difference
#     divided by the beacons is what following the records for the view costs;
#  2. under load: the same recorder, beacons at 200 a second for LOAD_S seconds, while clients
#     ask /api/status, /api/latest and /api/series 1,000 times a second over keep-alive
#     connections and 50 slowloris clients send their request a byte a second; prints how many
#     beacons reached the capture (all of them is the goal), the requests answered, and the
#     recorder's peak and final resident memory.
#   bench/web_load.sh [BUILD] [RECORDED] [LOAD_S]     (defaults: build, 20000, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
recorded=${2:-20000}
load_s=${3:-20}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. bench/local_influxd.sh  # free_port

# Starts kiss_test_server with the options given; sets kiss_port and kiss_pid.
start_kiss() {
  "$build/bin/kiss_test_server" --port 0 "$@" >"$work/kiss.log" 2>&1 &
  kiss_pid=$!
  kiss_port=""
  for _ in $(seq 300); do
    kiss_port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/kiss.log")
    [[ -n $kiss_port ]] && break
    sleep 0.1
  done
}

# Waits until the recorder's log holds `count` captured beacons (or 120 s pass).
wait_for_beacons() {
  local log=$1 count=$2
  for _ in $(seq 1200); do
    [ "$(grep -c 'bytes have been added' "$log" || true)" -ge "$count" ] && return
    sleep 0.1
  done
}

# CPU seconds of one recorder run over `recorded` beacons with the conf.ini lines given.
record() {
  local extra=$1 name=$2
  start_kiss --rate 0 --count "$recorded" --timestamps --replay-start 1658311872005
  printf 'TCP_SERVER=127.0.0.1\nTCP_PORT=%s\n%b' "$kiss_port" "$extra" >"$work/$name.ini"
  "$build/bin/tlm-recorder" --config "$work/$name.ini" --capture-dir "$work/$name" \
    >"$work/$name.log" 2>&1 &
  local recorder=$!
  wait_for_beacons "$work/$name.log" "$recorded"
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$recorder/stat")
  kill -TERM "$recorder"
  wait "$recorder" || true
  kill "$kiss_pid" 2>/dev/null || true
  wait "$kiss_pid" 2>/dev/null || true
  python3 -c "import os; print($ticks / os.sysconf('SC_CLK_TCK'))"
}
plain=$(record "" plain)
served=$(record "HTTP_PORT=$(free_port)\n" served)
python3 - "$plain" "$served" "$recorded" <<'PY'
import sys
plain, served, n = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
print(f"recorder, {n} beacons: {plain * 1e6 / n:.0f} us CPU per beacon without the web view, "
      f"{served * 1e6 / n:.0f} us with it ({(served - plain) * 1e6 / n:.1f} us for the view)")
PY

beacons=$((200 * load_s))
start_kiss --rate 200 --count "$beacons"
http_port=$(free_port)
printf 'TCP_SERVER=127.0.0.1\nTCP_PORT=%s\nHTTP_PORT=%s\n' "$kiss_port" "$http_port" \
  >"$work/load.ini"
"$build/bin/tlm-recorder" --config "$work/load.ini" --capture-dir "$work/load" \
  >"$work/load.log" 2>&1 &
recorder=$!
pids+=("$recorder" "$kiss_pid")
/usr/bin/python3 - "$http_port" "$load_s" >"$work/clients.log" 2>&1 <<'PY' &
import http.client, socket, sys, threading, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
paths = ["/api/status", "/api/latest",
         "/api/series?satellite=ORVANIX&channel=Battery%20Volt&points=200"]
answered, failed = [0], [0]
lock = threading.Lock()
def asker(rate):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    start, n = time.monotonic(), 0
    while time.monotonic() - start < seconds:
        try:
            connection.request("GET", paths[n % len(paths)])
            connection.getresponse().read()
            with lock: answered[0] += 1
        except Exception:
            with lock: failed[0] += 1
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        n += 1
        delay = start + n / rate - time.monotonic()
        if delay > 0: time.sleep(delay)
def slowloris():
    held = []
    for _ in range(50):
        s = socket.create_connection(("127.0.0.1", port))
        held.append(s)
    request = b"GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n"
    start, i = time.monotonic(), 0
    while time.monotonic() - start < seconds:
        for s in list(held):
            try: s.send(request[i % len(request):i % len(request) + 1])
            except OSError: held.remove(s)
        i += 1
        time.sleep(1)
    print(f"slowloris: {50 - len(held)} of 50 connections closed by the server")
threads = [threading.Thread(target=asker, args=(125,)) for _ in range(8)]
threads.append(threading.Thread(target=slowloris))
for t in threads: t.start()
for t in threads: t.join()
print(f"requests: {answered[0]} answered, {failed[0]} failed in {seconds:.0f} s "
      f"({answered[0] / seconds:.0f}/s)")
PY
clients=$!
wait "$clients" || true
wait_for_beacons "$work/load.log" "$beacons"
peak=$(awk '/VmHWM/ {print $2}' "/proc/$recorder/status")
now=$(awk '/VmRSS/ {print $2}' "/proc/$recorder/status")
kill -TERM "$recorder"
wait "$recorder" || true
echo "under load: $(grep -c 'bytes have been added' "$work/load.log" || true) of $beacons beacons captured;" \
  "recorder resident peak $peak kB, at the end $now kB"
sed 's/^/  /' "$work/clients.log"
