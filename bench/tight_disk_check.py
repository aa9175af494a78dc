# The beacons of the captures (by reception time) against the points of InfluxDB: which
# captured beacons never arrived. Called by tight_disk.sh.
import sys, glob, json, urllib.request, urllib.parse, datetime
port, caps = sys.argv[1], sys.argv[2]
times = set()
for f in glob.glob(caps + "/*.kss"):
    stamp = None
    for fr in open(f, 'rb').read().split(b'\xc0'):
        fr = fr.replace(b'\xdb\xdc', b'\xc0').replace(b'\xdb\xdd', b'\xdb')
        if len(fr) > 1 and fr[0] == 9:
            stamp = fr[1:].decode()
        elif len(fr) == 253 and fr[0] == 0 and stamp:
            t = datetime.datetime.strptime(stamp[:23], "%Y-%m-%d %H:%M:%S.%f").replace(tzinfo=datetime.timezone.utc)
            times.add(round(t.timestamp() * 1000))
            stamp = None
q = urllib.parse.urlencode({"db": "tlm", "epoch": "ms", "q": "SELECT battery_volt FROM beacon"})
d = json.load(urllib.request.urlopen("http://127.0.0.1:%s/query?%s" % (port, q)))
s = d["results"][0].get("series")
points = {v[0] for v in s[0]["values"]} if s else set()
print("captured beacons %d, points %d, captured and delivered %d, captured but missing %d" % (
    len(times), len(points), len(times & points), len(times - points)))
