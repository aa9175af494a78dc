#!/usr/bin/env bash
# The unattended recorder under a flood: a KISS server on 127.0.0.1 sends MEGABYTES of tiny
# 5-byte frames as fast as the connection takes them, then the 300 beacons of
# samples/sample.kss ROUNDS times (a short pause after each round, as beacons come in passes),
# then closes. Prints the recorder's peak resident memory, its resident memory at the end and
# how many of the beacons after the flood reached its capture.
#   bench/recorder_flood.sh [BUILD] [MEGABYTES] [ROUNDS]      (defaults: build, 200, 1)
#   bench/recorder_flood.sh build 0 1; bench/recorder_flood.sh build 0 200
#     the growth over 60,000 beacons is the difference of the two resident figures at the end
# The tests run it with a small flood and require all 300 beacons.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
megabytes=${2:-200}
rounds=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The server listens on a port the system picks and names it in port.txt once it listens, so a
# port taken by another test on the same machine never fails the run.
/usr/bin/python3 - "$work/port.txt" "$megabytes" samples/sample.kss "$rounds" >"$work/server.log" 2>&1 <<'PY' &
import os, socket, sys, time
port_file, megabytes, capture, rounds = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
with open(port_file + ".part", "w") as named:
    named.write(str(server.getsockname()[1]))
os.rename(port_file + ".part", port_file)
peer, _ = server.accept()
tiny = b"\xc0\x00AB\xc0" * (1 << 16)
for _ in range(megabytes * (1 << 20) // len(tiny)):
    peer.sendall(tiny)
# The capture's data frames are the beacons; its timestamp frames (command 9) stay behind.
frames = [f for f in open(capture, "rb").read().split(b"\xc0") if f and f[0] == 0]
for round in range(rounds):
    if round > 0:
        time.sleep(0.05)
    peer.sendall(b"".join(b"\xc0" + frame + b"\xc0" for frame in frames))
print(len(frames) * rounds, "beacons sent")
peer.shutdown(socket.SHUT_WR)
peer.recv(1)
PY
server=$!
for _ in $(seq 300); do
  [[ -s $work/port.txt ]] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
if [[ ! -s $work/port.txt ]]; then
  echo "the flood server did not start: $(cat "$work/server.log")" >&2
  exit 1
fi
printf 'TCP_SERVER=127.0.0.1\nTCP_PORT=%s\n' "$(cat "$work/port.txt")" >"$work/conf.ini"
/usr/bin/time -v "$build/bin/tlm-decoder" --live --config "$work/conf.ini" --capture-dir "$work/caps" \
  >"$work/recorder.log" 2>"$work/time.log" &
recorder=$!
wait "$server" || true
sleep 2
pid=$(pgrep -P "$recorder" tlm-decoder || echo "$recorder")
resident=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
kill -INT "$pid" 2>/dev/null || true
wait "$recorder" || true
beacons=$(grep -c "bytes have been added" "$work/recorder.log" || true)
echo "flood: $megabytes MB of 5-byte frames, then $(cat "$work/server.log")"
echo "recorder peak resident: $(awk '/Maximum resident/ {print $6}' "$work/time.log") kB"
echo "recorder resident at the end: ${resident:-?} kB"
echo "frames of beacon size captured: $beacons"
