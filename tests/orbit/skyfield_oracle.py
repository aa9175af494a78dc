"""The station's view of satellites from python3-skyfield, the independent oracle.

    look   TLE LAT LON ALT_M T...          one line per set and time (UTC seconds since 1970):
           <name>;<t>;<UT1-UTC s>;<azimuth>;<elevation>;<range km>;<range rate km/s>;
           <sub-point latitude>;<longitude>;<height km>
    events TLE LAT LON ALT_M MIN_EL FROM TO  skyfield's find_events, one line per event:
           <name>;<0 rise, 1 culmination, 2 set>;<t>;<elevation>;<azimuth>;<UT1-UTC s>
           find_events stops at about a second; each event is then refined to a millisecond
           with skyfield's own searches (find_discrete, find_maxima) around it.

The timescale is skyfield's built-in one: nothing is downloaded.
"""
import datetime
import sys

from skyfield.api import EarthSatellite, load, wgs84
from skyfield.searchlib import find_discrete, find_maxima

ts = load.timescale(builtin=True)


def satellites(path):
    lines = [line.rstrip() for line in open(path) if line.strip()]
    name = ""
    for i, line in enumerate(lines):
        if line.startswith("1 ") and i + 1 < len(lines) and lines[i + 1].startswith("2 "):
            yield EarthSatellite(line, lines[i + 1], name, ts)
        elif not line.startswith("2 "):
            name = line


def at(unix):
    return ts.from_datetime(datetime.datetime.fromtimestamp(unix, datetime.timezone.utc))


def unix_of(t):
    return t.utc_datetime().timestamp()


mode, path = sys.argv[1], sys.argv[2]
lat, lon, alt = (float(x) for x in sys.argv[3:6])
station = wgs84.latlon(lat, lon, elevation_m=alt)
for sat in satellites(path):
    relative = sat - station
    if mode == "look":
        for unix in (float(x) for x in sys.argv[6:]):
            t = at(unix)
            elevation, azimuth, distance = relative.at(t).altaz()
            half = 0.05
            rate = (relative.at(at(unix + half)).distance().km
                    - relative.at(at(unix - half)).distance().km) / (2 * half)
            place = wgs84.geographic_position_of(sat.at(t))
            print(f"{sat.name};{unix!r};{float(t.dut1)!r};{azimuth.degrees!r};"
                  f"{elevation.degrees!r};{distance.km!r};{rate!r};{place.latitude.degrees!r};"
                  f"{place.longitude.degrees!r};{place.elevation.km!r}")
    else:
        min_el, start, stop = (float(x) for x in sys.argv[6:9])
        times, kinds = sat.find_events(station, at(start), at(stop), altitude_degrees=min_el)
        millisecond = 0.001 / 86400

        def elevation_at(t):
            return relative.at(t).altaz()[0].degrees

        def above(t):
            return elevation_at(t) > min_el

        above.step_days = elevation_at.step_days = 2 / 86400
        for t, kind in zip(times, kinds):
            window = (ts.tt_jd(t.tt - 10 / 86400), ts.tt_jd(t.tt + 10 / 86400))
            if kind == 1:
                found, _ = find_maxima(*window, elevation_at, epsilon=millisecond)
            else:
                found, _ = find_discrete(*window, above, epsilon=millisecond)
            if len(found) == 1:
                t = found[0]
            elevation, azimuth, _ = relative.at(t).altaz()
            print(f"{sat.name};{kind};{unix_of(t)!r};{elevation.degrees!r};{azimuth.degrees!r};"
                  f"{float(t.dut1)!r}")
