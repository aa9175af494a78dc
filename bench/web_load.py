#!/usr/bin/python3
# Load on the web view's HTTP server: keep-alive GET requests at a steady rate, and beside them
# slow clients that send a request a byte a second and never finish it. Prints what came back
# (answers by status, latency percentiles, errors) and how long the server let each slow client
# hang on, so the cost of the load on the program that serves can be measured beside it (its
# CPU and resident memory with ps or /proc, its beacons captured and forwarded all along).
#   bench/web_load.py URL [--rate 1000] [--seconds 10] [--connections 4] [--slow 0]
#                         [--token TOKEN]
#   bench/web_load.py http://127.0.0.1:8080/api/status --rate 1000 --seconds 10 --slow 20
#     => requests 10000 at 1000/s over 4 connections: 200 x10000; latency ms p50 0.4 p99 2.1
#        max 9.8; errors 0
#        slow clients 20: closed by the server after 10.0 s (min) 10.1 s (max), 0 still open
# --token sends "Authorization: Bearer TOKEN" (never printed). A connection the server closes
# is opened again and counted under errors. Standard library only.
import argparse
import http.client
import socket
import sys
import threading
import time
import urllib.parse


def steady(url, rate, seconds, token, results, lock):
    """One keep-alive connection asking at `rate` requests a second for `seconds`."""
    headers = {"Authorization": "Bearer " + token} if token else {}
    path = url.path + ("?" + url.query if url.query else "")
    connection = None
    gap = 1.0 / rate
    start = time.monotonic()
    due = start
    statuses, latencies, errors = {}, [], 0
    while due < start + seconds:
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        due += gap
        try:
            if connection is None:
                connection = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
            asked = time.monotonic()
            connection.request("GET", path, headers=headers)
            answer = connection.getresponse()
            answer.read()
            latencies.append(time.monotonic() - asked)
            statuses[answer.status] = statuses.get(answer.status, 0) + 1
        except (OSError, http.client.HTTPException):
            errors += 1
            if connection is not None:
                connection.close()
            connection = None
    if connection is not None:
        connection.close()
    with lock:
        for status, count in statuses.items():
            results["statuses"][status] = results["statuses"].get(status, 0) + count
        results["latencies"].extend(latencies)
        results["errors"] += errors


def slow(url, seconds, results, lock):
    """A client that sends its request a byte a second: how long until the server closes it."""
    opened = time.monotonic()
    closed_after = None
    try:
        with socket.create_connection((url.hostname, url.port or 80), timeout=5) as client:
            client.settimeout(1.0)
            client.sendall(b"GET /")
            while time.monotonic() - opened < seconds + 30:
                try:
                    if client.recv(4096) == b"":
                        closed_after = time.monotonic() - opened
                        break
                except socket.timeout:
                    pass
                client.sendall(b"a")
    except OSError:
        closed_after = time.monotonic() - opened
    with lock:
        results["slow"].append(closed_after)


def percentile(values, share):
    return values[min(len(values) - 1, int(share * len(values)))] * 1000 if values else 0.0


def main():
    options = argparse.ArgumentParser(description="Load on the web view's HTTP server.")
    options.add_argument("url")
    options.add_argument("--rate", type=float, default=1000, help="requests a second, in all")
    options.add_argument("--seconds", type=float, default=10)
    options.add_argument("--connections", type=int, default=4)
    options.add_argument("--slow", type=int, default=0, help="slow clients beside the load")
    options.add_argument("--token", default="")
    arguments = options.parse_args()
    url = urllib.parse.urlsplit(arguments.url)
    if url.scheme != "http" or not url.hostname:
        sys.exit("web_load.py: give an http:// URL")

    results = {"statuses": {}, "latencies": [], "errors": 0, "slow": []}
    lock = threading.Lock()
    threads = [threading.Thread(target=slow, args=(url, arguments.seconds, results, lock))
               for _ in range(arguments.slow)]
    threads += [threading.Thread(target=steady,
                                 args=(url, arguments.rate / arguments.connections,
                                       arguments.seconds, arguments.token, results, lock))
                for _ in range(arguments.connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    latencies = sorted(results["latencies"])
    statuses = ", ".join("%d x%d" % item for item in sorted(results["statuses"].items()))
    print("requests %d at %g/s over %d connections: %s; latency ms p50 %.1f p99 %.1f max %.1f; "
          "errors %d" % (len(latencies) + results["errors"], arguments.rate,
                         arguments.connections, statuses or "none", percentile(latencies, 0.5),
                         percentile(latencies, 0.99), percentile(latencies, 1.0),
                         results["errors"]))
    if arguments.slow:
        closed = sorted(t for t in results["slow"] if t is not None)
        print("slow clients %d: closed by the server after %.1f s (min) %.1f s (max), %d still open"
              % (arguments.slow, closed[0] if closed else 0, closed[-1] if closed else 0,
                 arguments.slow - len(closed)))


if __name__ == "__main__":
    main()
