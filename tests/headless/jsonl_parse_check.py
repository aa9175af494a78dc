#!/usr/bin/env python3
"""Every line the JSON Lines export writes must parse as JSON, and mean what the beacon held.

Usage: jsonl_parse_check.py TLM_BATCH SAMPLES_DIR

Converts both samples with `tlm-batch --jsonl`, a capture whose beacons come from senders
with a quote, a backslash, control characters and bytes from 0x80 in their address fields, and
a capture that holds every code 0 to 255 in every coded channel, then parses every line with
Python's json module. Across all of them every key has one JSON type (null only for a time or
satellite that is not known), so pandas and jq see one type per column.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD


def kiss_frame(payload):
    out = bytearray([FEND, 0x00])
    for b in payload:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    out.append(FEND)
    return bytes(out)


# The frame bytes (from 0, after the KISS command byte) of the six coded channels.
CODED_BYTES = {"Satellite Mode": 28, "OBDH Mode": 29, "EPS Mode": 38, "TTC Mode": 54,
               "Last Reset Cause": 57, "Last Error Code": 64}


def beacon(source_bytes, code=0):
    """A 252-byte beacon from the given 7 source address bytes, every coded channel `code`,
    all other channels zero."""
    frame = bytearray(252)
    frame[0:7] = bytes(c << 1 for c in b"R2QVN ") + b"\x60"
    frame[7:14] = source_bytes
    frame[14], frame[15] = 0x03, 0xF0
    for index in CODED_BYTES.values():
        frame[index] = code
    return bytes(frame)


def shifted(text):
    return bytes((c << 1) & 0xFF for c in text)


def run(tlm_batch, kind, path):
    result = subprocess.run([tlm_batch, kind, path, "--jsonl"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{kind} {path}: exit {result.returncode}: {result.stderr}")
    written = [line[: -len(" has been written")] for line in result.stdout.splitlines()
               if line.endswith(".jsonl has been written")]
    if len(written) != 1:
        sys.exit(f"{kind} {path}: no JSON Lines file named in {result.stdout!r}")
    return written[0]


def parse_all(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        sys.exit(f"{path}: last line has no line end")
    objects = []
    for number, line in enumerate(data.split(b"\n")[:-1], 1):
        try:
            objects.append(json.loads(line.decode("ascii")))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            sys.exit(f"{path}:{number}: not ASCII JSON: {error}: {line[:120]!r}")
        keys = list(objects[-1])
        # A SatNOGS line of the four-field form names its observer as the receiver.
        receiver = objects[-1].get("receiver")
        if receiver is not None and not (isinstance(receiver, str) and
                                         receiver.startswith("satnogs:") and len(receiver) > 8):
            sys.exit(f"{path}:{number}: receiver {receiver!r}")
        expected = ["time", "satellite", "source"] + (["receiver"] if receiver else []) + \
            ["values", "codes"]
        if keys != expected:
            sys.exit(f"{path}:{number}: keys {keys}")
        if len(objects[-1]["values"]) != 34:
            sys.exit(f"{path}:{number}: {len(objects[-1]['values'])} values")
        if list(objects[-1]["codes"]) != list(CODED_BYTES):
            sys.exit(f"{path}:{number}: codes {list(objects[-1]['codes'])}")
    return objects


def json_type(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    return type(value).__name__


def check_one_type_per_key(objects):
    """Every key, and every key of "values" and "codes", has one JSON type on every line."""
    types = {}
    for o in objects:
        for key, value in o.items():
            if isinstance(value, dict):
                for inner, inner_value in value.items():
                    types.setdefault(f"{key}.{inner}", set()).add(json_type(inner_value))
            else:
                types.setdefault(key, set()).add(json_type(value))
    for key, seen in types.items():
        if key in ("time", "satellite"):
            seen.discard("null")  # a time or satellite that is not known
        if len(seen) != 1:
            sys.exit(f"{key}: types {sorted(seen)} across {len(objects)} lines")


def main():
    tlm_batch, samples = sys.argv[1], sys.argv[2]
    everything = []
    with tempfile.TemporaryDirectory() as folder:
        for kind, name in (("kiss", "sample.kss"), ("satnogs", "sample.csv")):
            sub = os.path.join(folder, kind)
            os.mkdir(sub)
            shutil.copy(os.path.join(samples, name), sub)
            objects = parse_all(run(tlm_batch, kind, os.path.join(sub, name)))
            everything += objects
            if len(objects) < 200 or any(o["time"] is None for o in objects):
                sys.exit(f"{name}: {len(objects)} objects, or one without a time")

        # Source characters are the address bytes halved (rounded to even): c << 1 gives c.
        senders = [
            (shifted(b'A"\\\x01\x1f') + b"\xff" + b"\x60", 'A"\\\x01\x1f\x80'),
            (shifted(b"\x7f\t\n\r\x00B") + b"\x6e", "\x7f\t\n\r\x00B-7"),
            (shifted(b"TK9WMB") + b"\x60", "TK9WMB"),
        ]
        capture = os.path.join(folder, "odd.kss")
        with open(capture, "wb") as f:
            for address, _ in senders:
                f.write(kiss_frame(beacon(address)))
        objects = parse_all(run(tlm_batch, "kiss", capture))
        got = [o["source"] for o in objects]
        expected = [text for _, text in senders]
        if got != expected:
            sys.exit(f"sources {got!r}, expected {expected!r}")
        if [o["satellite"] for o in objects] != [None, None, "ORVANIX"]:
            sys.exit(f"satellites {[o['satellite'] for o in objects]}")
        everything += objects

        capture = os.path.join(folder, "codes.kss")
        with open(capture, "wb") as f:
            for code in range(256):
                f.write(kiss_frame(beacon(shifted(b"TK9WMB") + b"\x60", code)))
        objects = parse_all(run(tlm_batch, "kiss", capture))
        if len(objects) != 256:
            sys.exit(f"codes.kss: {len(objects)} objects")
        for code, o in enumerate(objects):
            if any(o["codes"][caption] != code for caption in CODED_BYTES):
                sys.exit(f"codes.kss: beacon {code} has codes {o['codes']}")
            for caption in CODED_BYTES:
                name = o["values"][caption]
                if not isinstance(name, str) or (name.startswith("UNKNOWN")
                                                 and name != f"UNKNOWN ({code})"):
                    sys.exit(f"codes.kss: beacon {code}: {caption} is {name!r}")
        everything += objects
    check_one_type_per_key(everything)
    print("every line is JSON, every key of one type")


if __name__ == "__main__":
    main()
