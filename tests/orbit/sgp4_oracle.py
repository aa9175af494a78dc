"""Positions of the propagator's verification sets from python3-sgp4, the independent oracle.

Prints the path of the verification file it read, then one line per variant, set and time:
    <variant>;<set index>;<minutes since epoch>;<error>;<x>;<y>;<z>;<vx>;<vy>;<vz>
(km, km/s, TEME). Times run from the set's start to its stop by its step, the stop always
included. Variants: 0 improved mode on WGS-72 (the default), 1 the operational (AFSPC) mode on
WGS-72, 2 the improved mode on WGS-84 constants.
"""
import math
import os
import sys

import sgp4
from sgp4.api import WGS72, WGS84, Satrec

path = os.path.join(os.path.dirname(sgp4.__file__), "SGP4-VER.TLE")
print(path)
lines = [line.rstrip("\n") for line in open(path) if not line.startswith("#") and line.strip()]
for index in range(len(lines) // 2):
    line1, line2 = lines[2 * index], lines[2 * index + 1]
    start, stop, step = (float(word) for word in line2[69:].split())
    parsed = Satrec.twoline2rv(line1, line2[:69], WGS72)
    variants = [parsed]
    for gravity, mode in ((WGS72, "a"), (WGS84, "i")):
        other = Satrec()
        other.sgp4init(gravity, mode, parsed.satnum, parsed.jdsatepoch + parsed.jdsatepochF - 2433281.5,
                       parsed.bstar, parsed.ndot, parsed.nddot, parsed.ecco, parsed.argpo,
                       parsed.inclo, parsed.mo, parsed.no_kozai, parsed.nodeo)
        variants.append(other)
    times = []
    t = start
    while t < stop - 1e-9:
        times.append(t)
        t += step
    times.append(stop)
    for variant, satellite in enumerate(variants):
        for t in times:
            error, r, v = satellite.sgp4_tsince(t)
            values = ";".join(repr(x) for x in (*r, *v))
            print(f"{variant};{index};{t!r};{error};{values}")
sys.stdout.flush()
