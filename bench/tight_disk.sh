#!/bin/bash
# A tight disk by hand (needs root for a 4 MB tmpfs): the recorder writes its captures and its
# InfluxDB journal there while influxd is away; the disk fills, then 1 MiB comes back, then the
# recorder is stopped. A second run with influxd up must deliver every captured beacon:
#   sudo bench/tight_disk.sh build
#     => "captured beacons 830, points 1217, captured and delivered 830, captured but missing 0"
set -u
B=${1:-build}/bin
R=$(mktemp -d)
M=$R/disk
mkdir -p $M
umount $M 2>/dev/null; mount -t tmpfs -o size=4m tmpfs $M
rm -rf $R/influx; mkdir -p $R/influx
. "$(dirname "$0")/local_influxd.sh"
IP=$(free_port); RP=$(free_port); KP=$(free_port)
write_influxd_config $R/influx/influxdb.conf $R/influx $IP $RP
printf 'TCP_SERVER=127.0.0.1\nTCP_PORT=%s\nCALLSIGN=DL1ABC\nINFLUX_URL=http://127.0.0.1:%s/write?db=tlm\nMIN_FREE_MB=0\n' $KP $IP > $R/conf.ini
$B/kiss_test_server --port $KP --rate 20 --count ${COUNT:-1500} --timestamps --replay-start 1658311872005 > $R/kiss.log 2>&1 &
KPID=$!
sleep 1
$B/tlm-recorder --config $R/conf.ini --capture-dir $M/caps > $R/rec1.log 2>&1 &
RPID=$!
sleep 10
dd if=/dev/zero of=$M/filler bs=64k 2>/dev/null   # the disk is full
echo "full at $(date +%T): $(df --output=avail -B1 $M | tail -1) bytes free"
sleep 20
truncate -s -1M $M/filler                          # 1 MiB back
echo "1 MiB back: $(df --output=avail -B1 $M | tail -1) bytes free"
sleep 40
kill -TERM $RPID; wait $RPID
echo "first run ended; last lines:"; tail -3 $R/rec1.log
ls -la $M/caps | head -20
kill $KPID 2>/dev/null; wait $KPID 2>/dev/null
influxd run -config $R/influx/influxdb.conf > $R/influxd.log 2>&1 &
IPID=$!
for i in $(seq 60); do curl -s -o /dev/null "http://127.0.0.1:$IP/ping" && break; sleep 1; done
curl -s -XPOST "http://127.0.0.1:$IP/query" --data-urlencode "q=CREATE DATABASE tlm" > /dev/null
$B/tlm-recorder --config $R/conf.ini --capture-dir $M/caps > $R/rec2.log 2>&1 &
RPID=$!
for i in $(seq 120); do grep -q "InfluxDB: writing" $R/rec2.log && sleep 3 && break; sleep 1; done
sleep 5
kill -TERM $RPID; wait $RPID
echo "second run:"; grep -E "InfluxDB" $R/rec2.log | tail -3
POINTS=$(curl -s "http://127.0.0.1:$IP/query?db=tlm" --data-urlencode "q=SELECT count(battery_volt) FROM beacon" | python3 -c 'import json,sys;d=json.load(sys.stdin);s=d["results"][0].get("series");print(s[0]["values"][0][1] if s else 0)')
CAPTURED=$(python3 - $M/caps <<'P'
import sys,glob
n=0
for f in glob.glob(sys.argv[1]+"/*.kss"):
    for fr in open(f,'rb').read().split(b'\xc0'):
        fr=fr.replace(b'\xdb\xdc',b'\xc0').replace(b'\xdb\xdd',b'\xdb')
        if len(fr)==253 and fr[0]==0: n+=1
print(n)
P
)
HANDLED=$(grep -c "bytes have been added" $R/rec1.log)
echo "beacons handled by the first run: $HANDLED, captured: $CAPTURED, points in InfluxDB: $POINTS"
python3 "$(dirname "$0")/tight_disk_check.py" $IP $M/caps
kill $IPID; wait $IPID 2>/dev/null
umount $M; rm -rf $R
