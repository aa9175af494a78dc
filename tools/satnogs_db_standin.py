#!/usr/bin/python3
"""A stand-in of SatNOGS DB's API on 127.0.0.1, for the tests and benchmarks of the fetch.

It serves what SatNOGS DB documents, from a data file of uploads:
  GET /api/telemetry/?satellite=N[&start=ISO][&end=ISO][&cursor=C]
      with "Authorization: Token <key>" (none: 401, another key: 403); the key it takes is the
      environment's SATNOGS_DB_TOKEN (so that it shows in no command line), or --token. A JSON array of at most
      --page-size frames, newest first (as SatNOGS DB serves them), each
      {"sat_id", "norad_cat_id", "transmitter", "app_source", "decoded", "frame" (hex),
       "observer", "station_id", "observation_id", "timestamp" ("2026-12-14T10:11:12Z"),
       "version", "associated_satellites"}; start and end are inclusive. Further pages are
      announced in a `Link: <url>; rel="next"` header (cursor paging; the cursor names the last
      upload served, so uploads made between two pages do not shift the pages).
  GET /api/tle/?norad_cat_id=N
      [{"tle0", "tle1", "tle2", "tle_source", "norad_cat_id", "updated"}, ...], every element
      set the data file holds for N (the newest has the latest "updated"); same token check.

The data file (--data) holds one upload a line, JSON:
  {"norad": 99001, "timestamp": "2026-12-14T10:11:12Z", "frame": "96A4...", "observer": "..",
   "station_id": 7, "observation_id": 9}           a frame
  {"norad": 99001, "raw": <any JSON>}                an entry served as it stands (malformed)
  {"norad": 99001, "tle": ["0 NAME", "1 ...", "2 ..."], "updated": "...", "source": "..."}
It is read again whenever it changed, so a test adds uploads between runs by appending lines.

Faults, for given /api/telemetry/ requests (counted from 1 since the start), --fault N:KIND
(N-M:KIND for a range): 429 (with Retry-After: --retry-after, default 1), 500, 502, 503
(5xx), reset (the connection reset without an answer), cut (half of the page, then closed),
slow (the answer after --slow-seconds, default 30).

  satnogs_db_standin.py serve --data up.jsonl [--page-size 100] [--fault 3:429 ...]
      [--tls-cert C.pem --tls-key K.pem]   (https instead of http)
      [--page-delay SECONDS]               (every page answered that much later)
      [--link-host HOST:PORT]              (next pages announced on another server)
      prints "port N" on standard output once it listens (port 0: the system picks), then
      serves until killed or its standard input closes. The token is never printed.
  satnogs_db_standin.py generate --out up.jsonl --generator build/bin/beacon_generator
      --peliko 99001 --orvanix 99002 --beacons N [--others M] [--malformed K] [--seed S]
      [--start SECONDS] [--interval SECONDS] [--tle]
      appends N beacons of both satellites made by beacon_generator (each to its satellite's
      NORAD ID by the beacon's sender), M frames of other satellites and K malformed entries of
      PELIKO-5 (not an object, no frame, a frame that is not hex, a time that does not read).
"""

import argparse
import base64
import bisect
import calendar
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PELIKO_SENDER = "TK9WMA"
ORVANIX_SENDER = "TK9WMB"


def iso_seconds(text):
    """Seconds since 1970 of "2026-12-14T10:11:12Z" (fraction and offset-free forms only)."""
    text = text.rstrip("Z")
    if "." in text:
        text, fraction = text.split(".", 1)
        fraction = float("0." + fraction)
    else:
        fraction = 0.0
    return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%S")) + fraction


def iso_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


class Uploads:
    """The data file, read again when it changed: per NORAD ID, the entries newest first."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.stamp = None
        self.by_norad = {}
        self.tles = {}

    def refresh(self):
        with self.lock:
            try:
                info = os.stat(self.path)
            except FileNotFoundError:
                return
            stamp = (info.st_mtime_ns, info.st_size)
            if stamp == self.stamp:
                return
            self.stamp = stamp
            self._read()

    def _read(self):
        lists = {}
        tles = {}
        with open(self.path, encoding="utf-8") as data:
            for number, line in enumerate(data):
                if not line.strip():
                    continue
                upload = json.loads(line)
                norad = int(upload["norad"])
                if "tle" in upload:
                    tles.setdefault(norad, []).append(upload)
                    continue
                if "raw" in upload:
                    # Served where a frame of its line's time would be.
                    when = iso_seconds(upload.get("at", "1970-01-01T00:00:00Z"))
                    body = json.dumps(upload["raw"])
                else:
                    when = iso_seconds(upload["timestamp"])
                    body = json.dumps(entry_of(norad, upload))
                lists.setdefault(norad, []).append((-when, -number, body))
        for entries in lists.values():
            entries.sort()
        self.by_norad = {n: (entries, [e[0] for e in entries]) for n, entries in lists.items()}
        self.tles = tles

    def page(self, norad, start, end, cursor, size):
        """The bodies of one page and the key of its last entry (None when no page follows)."""
        with self.lock:
            entries, keys = self.by_norad.get(norad, ([], []))
            first = bisect.bisect_left(keys, -end) if end is not None else 0
            if cursor is not None:
                first = max(first, bisect.bisect_right(entries, cursor + ("\U0010ffff",)))
            chosen = []
            index = first
            while index < len(entries) and len(chosen) < size:
                when, number, body = entries[index]
                if start is not None and -when < start:
                    break
                chosen.append(body)
                index += 1
            more = (index < len(entries) and len(chosen) == size and
                    (start is None or -entries[index][0] >= start))
            last = entries[index - 1][:2] if chosen else None
            return chosen, (last if more else None)

    def tle_list(self, norad):
        with self.lock:
            return list(self.tles.get(norad, []))


def entry_of(norad, upload):
    return {
        "sat_id": "SATID%05d" % norad,
        "norad_cat_id": norad,
        "transmitter": "TX%05d" % norad,
        "app_source": upload.get("app_source", "network"),
        "decoded": "",
        "frame": upload["frame"],
        "observer": upload.get("observer", ""),
        "station_id": upload.get("station_id"),
        "observation_id": upload.get("observation_id"),
        "timestamp": upload["timestamp"],
        "version": "",
        "associated_satellites": [],
    }


def encode_cursor(key):
    return base64.urlsafe_b64encode(json.dumps(list(key)).encode()).decode()


def decode_cursor(text):
    when, number = json.loads(base64.urlsafe_b64decode(text.encode()))
    return (when, number)


def parse_faults(specs):
    faults = {}
    for spec in specs:
        numbers, kind = spec.split(":", 1)
        low, _, high = numbers.partition("-")
        for n in range(int(low), int(high or low) + 1):
            faults[n] = kind
    return faults


def make_handler(uploads, options):
    faults = parse_faults(options.fault)
    counter = {"telemetry": 0}
    counter_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass  # requests carry the token: nothing is logged

        def answer(self, status, body=b"", headers=()):
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def authorised(self):
            given = self.headers.get("Authorization")
            if given is None:
                self.answer(401, b'{"detail":"Authentication credentials were not provided."}')
                return False
            if given != "Token " + options.token:
                self.answer(403, b'{"detail":"Invalid token."}')
                return False
            return True

        def reset(self):
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query))
            if url.path == "/api/telemetry/":
                self.telemetry(query)
            elif url.path == "/api/tle/":
                self.tle(query)
            else:
                self.answer(404, b'{"detail":"Not found."}')

        def telemetry(self, query):
            with counter_lock:
                counter["telemetry"] += 1
                number = counter["telemetry"]
            fault = faults.get(number, "")
            if fault == "reset":
                self.reset()
                return
            if fault == "slow":
                time.sleep(options.slow_seconds)
            if not self.authorised():
                return
            if fault == "429":
                self.answer(429, b'{"detail":"Request was throttled."}',
                            [("Retry-After", str(options.retry_after))])
                return
            if fault in ("500", "502", "503"):
                self.answer(int(fault), b"<h1>Server Error</h1>")
                return
            uploads.refresh()
            time.sleep(options.page_delay)
            try:
                norad = int(query["satellite"])
                start = iso_seconds(query["start"]) if "start" in query else None
                end = iso_seconds(query["end"]) if "end" in query else None
                cursor = decode_cursor(query["cursor"]) if "cursor" in query else None
            except (KeyError, ValueError):
                self.answer(400, b'{"detail":"bad query"}')
                return
            bodies, last = uploads.page(norad, start, end, cursor, options.page_size)
            body = ("[" + ",".join(bodies) + "]").encode()
            headers = []
            links = []
            base = "%s://%s/api/telemetry/?" % (
                "https" if options.tls_cert else "http",
                options.link_host or self.headers.get("Host", "127.0.0.1"))
            if cursor is not None:
                # As SatNOGS DB does, the way back is announced too (the fetch must pick "next").
                links.append('<%s%s>; rel="prev"' % (base, urllib.parse.urlencode(query)))
            if last is not None:
                query["cursor"] = encode_cursor(last)
                links.append('<%s%s>; rel="next"' % (base, urllib.parse.urlencode(query)))
            if links:
                headers.append(("Link", ", ".join(links)))
            if fault == "cut":
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.reset()
                return
            self.answer(200, body, headers)

        def tle(self, query):
            if not self.authorised():
                return
            uploads.refresh()
            try:
                norad = int(query["norad_cat_id"])
            except (KeyError, ValueError):
                self.answer(400, b'{"detail":"bad query"}')
                return
            sets = [{"tle0": t["tle"][0], "tle1": t["tle"][1], "tle2": t["tle"][2],
                     "tle_source": t.get("source", "stand-in"), "norad_cat_id": norad,
                     "updated": t.get("updated", "2026-12-14T00:00:00Z")}
                    for t in uploads.tle_list(norad)]
            self.answer(200, json.dumps(sets).encode())

    return Handler


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that went away (a killed run, a refused certificate) is no fault of ours.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


def serve(options):
    uploads = Uploads(options.data)
    uploads.refresh()
    server = Server(("127.0.0.1", options.port), make_handler(uploads, options))
    server.daemon_threads = True
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with its test: when standard input closes (the test's pipe) or on a signal.
    try:
        while sys.stdin.read(1):
            pass
    except KeyboardInterrupt:
        pass
    server.shutdown()


def sender_of(frame):
    """The AX.25 source callsign of a frame (the second address)."""
    return "".join(chr(b >> 1) for b in frame[7:13]).strip()


def tle_checksum(line):
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line) % 10


def tle_of(norad, name, epoch_day):
    line1 = "1 %05dU 26001A   26%012.8f  .00001234  00000-0  56789-4 0  999" % (norad, epoch_day)
    line2 = "2 %05d  97.4000 123.4567 0012345 234.5678 125.4321 15.20000000 1234" % norad
    return ["0 " + name, line1 + str(tle_checksum(line1)), line2 + str(tle_checksum(line2))]


def generate(options):
    lines = subprocess.run(
        [options.generator, "satnogs", "-", "--lines", str(options.beacons), "--fields", "2",
         "--seed", str(options.seed), "--start", str(options.start), "--interval",
         str(options.interval)], check=True, capture_output=True, text=True).stdout.splitlines()
    out = []
    norad_of = {PELIKO_SENDER: options.peliko, ORVANIX_SENDER: options.orvanix}
    for index, line in enumerate(lines):
        when, frame = line.split("|")[:2]
        stamp = when.replace(" ", "T") + "Z"
        norad = norad_of[sender_of(bytes.fromhex(frame))]
        out.append({"norad": norad, "timestamp": stamp, "frame": frame.upper(),
                    "observer": "ST%d-%d" % (index % 7, options.seed),
                    "station_id": 100 + index % 7, "observation_id": 5000 + index})
    start = options.start
    for index in range(options.others):
        frame = os.urandom(40 + index % 30).hex().upper()
        out.append({"norad": 40000 + index % 3, "timestamp": iso_text(start + index * 7),
                    "frame": frame, "observer": "OTHER", "station_id": 9, "observation_id": 1})
    malformed = [42, {"timestamp": iso_text(start + 1)},
                 {"timestamp": iso_text(start + 2), "frame": "96A4ZZ"},
                 {"timestamp": "yesterday", "frame": "96A4"}]
    for index in range(options.malformed):
        out.append({"norad": options.peliko, "at": iso_text(start + 3 + index),
                    "raw": malformed[index % len(malformed)]})
    if options.tle:
        for norad, name in ((options.peliko, "PELIKO-5"), (options.orvanix, "ORVANIX")):
            out.append({"norad": norad, "tle": tle_of(norad, name, 340.5), "source": "old",
                        "updated": "2026-12-06T12:00:00Z"})
            out.append({"norad": norad, "tle": tle_of(norad, name, 348.25),
                        "source": "Space-Track", "updated": "2026-12-14T06:00:00Z"})
    with open(options.out, "a", encoding="utf-8") as data:
        data.write("".join(json.dumps(upload) + "\n" for upload in out))


def main():
    parser = argparse.ArgumentParser(description="SatNOGS DB stand-in (see the file's opening)")
    verbs = parser.add_subparsers(dest="verb", required=True)
    s = verbs.add_parser("serve")
    s.add_argument("--data", required=True)
    s.add_argument("--token", default=os.environ.get("SATNOGS_DB_TOKEN"),
                   help="the key it takes (default: the environment's SATNOGS_DB_TOKEN)")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--page-size", type=int, default=100)
    s.add_argument("--fault", action="append", default=[])
    s.add_argument("--retry-after", type=int, default=1)
    s.add_argument("--slow-seconds", type=float, default=30)
    s.add_argument("--link-host", help="announce the next pages on this host:port instead")
    s.add_argument("--page-delay", type=float, default=0,
                   help="seconds before every page (a run long enough to be interrupted)")
    s.add_argument("--tls-cert", help="serve https with this certificate (PEM)")
    s.add_argument("--tls-key", help="and this key (PEM)")
    g = verbs.add_parser("generate")
    g.add_argument("--out", required=True)
    g.add_argument("--generator", required=True)
    g.add_argument("--peliko", type=int, required=True)
    g.add_argument("--orvanix", type=int, required=True)
    g.add_argument("--beacons", type=int, default=100)
    g.add_argument("--others", type=int, default=0)
    g.add_argument("--malformed", type=int, default=0)
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--start", type=int, default=1797242672)
    g.add_argument("--interval", type=int, default=10)
    g.add_argument("--tle", action="store_true")
    options = parser.parse_args()
    if options.verb == "serve" and not options.token:
        parser.error("serve needs SATNOGS_DB_TOKEN in the environment or --token")
    if options.verb == "serve":
        serve(options)
    else:
        generate(options)


if __name__ == "__main__":
    main()
