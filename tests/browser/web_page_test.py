"""The web view's page in a real browser (Debian's chromium, headless) against tlm-recorder fed by
kiss_test_server on 127.0.0.1: what the page shows is compared with the recorder's own JSON.
    web_page_test.py RECORDER KISS_TEST_SERVER CASE       (CASE: one of CASES below)
Every wait is for a condition with a generous limit; the page is never reloaded inside a case.
"""

import collections
import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Station, WaitFor, WaitForPage, PageState  # noqa: E402

# The generated values lie inside these bounds (tools/beacon_builder.cpp): OBDH Temperature
# -15..45 is above red_high, Battery Temp -5..35 between yellow_high and red_high, EPS Curr
# 5..120 inside all four.
LIMITS = """OBDH Temperature = , , -100, -90
Battery Temp = , , -100, 100
EPS Curr = 0, 1, 1000, 2000
"""
EXPECTED_LEVELS = {"OBDH Temperature": "red", "Battery Temp": "yellow", "EPS Curr": "normal"}


def JsText(value):
    """A JSON value as the page writes it (JavaScript's String())."""
    if value is None:
        return "—"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def Differences(page, latest):
    """Where the page's satellites differ from /api/latest: time, every value and level."""
    differences = []
    for satellite, record in latest.items():
        shown = page["satellites"][satellite]
        if shown["time"] != record["time"]:
            differences.append(f"{satellite} time {shown['time']} != {record['time']}")
        for channel, value in record["values"].items():
            cell = shown["cells"].get(channel)
            level = record["levels"][channel]
            if cell is None:
                differences.append(f"{satellite} {channel} not shown")
            elif cell["text"] != JsText(value) or cell["level"] != level or f"level-{level}" not in cell["classes"].split():
                differences.append(f"{satellite} {channel}: {cell} != {value} {level}")
    return differences


def PageMatchesLatest(station, browser):
    """The page's state when it shows exactly what /api/latest holds at the same moment."""
    before = station.Api("/api/latest")
    page = PageState(browser)
    after = station.Api("/api/latest")
    if page and before == after and before and not Differences(page, before):
        return page, before
    return None


def Check(condition, message):
    if not condition:
        raise AssertionError(message)


def WriteLimits(folder):
    with open(os.path.join(folder, "limits.ini"), "w") as limits:
        limits.write(LIMITS)


def StationWithLimits(recorder, server, server_args):
    return Station(recorder, server, server_args, ["LIMITS=limits.ini"], before_start=WriteLimits)


def NewestRecordWithoutReload(recorder, server):
    """The page shows the newest record of each satellite, and follows new beacons by itself: a
    second source, held back until the page shows the first one's beacons, sends more."""
    servers = [["--rate", "4", "--count", "3", "--seed", "11"], ["--rate", "4", "--count", "6", "--seed", "12"]]
    with Station(recorder, server, servers, paused=[1]) as station, Browser(1280, 900) as browser:
        WaitFor("the first source's 3 beacons", lambda: station.Api("/api/status")["beacons"] == 3)
        browser.Open(station.url + "/")
        first_page, first = WaitFor("the page to show the newest records", lambda: PageMatchesLatest(station, browser))
        station.Resume(1)
        WaitFor("all 9 beacons", lambda: station.Api("/api/status")["beacons"] == 9)
        page, latest = WaitFor("the page to show the newest records after more beacons",
                               lambda: PageMatchesLatest(station, browser))
        Check(latest != first, "more beacons changed nothing in /api/latest")
        Check(any(page["satellites"][s]["time"] != (first_page["satellites"][s]["time"]) for s in latest),
              "the page did not follow the new beacons")
        Check(page["connection"] == "connected" and not page["outdated"], f"page state {page['connection']}")


def LimitColours(recorder, server):
    """Each value cell carries its channel's limit level, as the limits file sets it."""
    with StationWithLimits(recorder, server, [["--rate", "4", "--count", "6"]]) as station, Browser(1280, 900) as browser:
        browser.Open(station.url + "/")
        page, latest = WaitFor("the page to show the newest records", lambda: PageMatchesLatest(station, browser))
        for satellite in latest:
            for channel, level in EXPECTED_LEVELS.items():
                cell = page["satellites"][satellite]["cells"][channel]
                Check(cell["level"] == level and f"level-{level}" in cell["classes"].split(),
                      f"{satellite} {channel} shown as {cell}, the limits make it {level}")


def StaleBadge(recorder, server):
    """A satellite silent for over three Beacon Periods gets its badge: the source sends 4 beacons
    and then nothing, staying connected (a station that is not listening raises no stale)."""
    with Station(recorder, server, [["--rate", "4", "--count", "4"]]) as station, Browser(1280, 900) as browser:
        WaitFor("4 beacons", lambda: station.Api("/api/status")["beacons"] == 4)
        latest = station.Api("/api/latest")
        satellite = min(latest, key=lambda s: latest[s]["values"]["Beacon Period"])
        period_s = latest[satellite]["values"]["Beacon Period"]
        browser.Open(station.url + "/")

        # The badge's text counts the silence ("last heard 40 s ago"), so the page, asking once a
        # second, may show a text the station gave a moment before: any of the last few counts.
        recent_texts = collections.deque(maxlen=40)

        def StaleShown():
            status = {s["name"]: s for s in station.Api("/api/status")["satellites"]}[satellite]
            recent_texts.append(status["stale_text"] if status["stale"] else None)
            page = PageState(browser)
            if not page:
                return None
            shown = page["satellites"][satellite]
            return page if shown["badge_state"] == "stale" and shown["badge"] in recent_texts else None

        page = WaitFor(f"{satellite}'s stale badge", StaleShown, limit_s=3 * period_s + 120)
        badge = page["satellites"][satellite]["badge"]
        Check(badge.startswith("STALE"), f"badge reads {badge!r}")
        Check(page["connection"] == "connected" and not page["outdated"],
              "a silent satellite is not a lost connection to the station")
        element = browser.Evaluate(f"document.getElementById('stale-{satellite}').className")
        Check("stale" in element.split(), f"badge classes {element!r}")


def AlarmsAndSources(recorder, server):
    """The alarm list (newest first) and the sources are the recorder's."""
    with StationWithLimits(recorder, server, [["--rate", "4", "--count", "6"]]) as station, Browser(1280, 900) as browser:
        WaitFor("6 beacons", lambda: station.Api("/api/status")["beacons"] == 6)
        browser.Open(station.url + "/")

        def ListsShown():
            alarms = station.Api("/api/alarms?limit=100")["alarms"]
            status = station.Api("/api/status")
            page = PageState(browser)
            if not page or not alarms:
                return None
            same_alarms = [row["title"] for row in page["alarms"]] == [a["text"] for a in alarms]
            same_sources = [(row["key"], row["cells"][1], row["cells"][3]) for row in page["sources"]] == \
                [(s["name"], s["state"], str(s["beacons"])) for s in status["sources"]]
            same_text = page["texts"]["sources"]["text"] == status["texts"]["sources"]["text"]
            return (page, alarms, status) if same_alarms and same_sources and same_text else None

        page, alarms, status = WaitFor("the alarms and sources", ListsShown)
        Check(page["sources"][0]["key"] == f"127.0.0.1:{station.kiss_ports[0]}", f"sources {page['sources']}")
        first = page["alarms"][0]["cells"]
        Check(first[0] == alarms[0]["time"].replace("T", " ")[:19] and first[1] == alarms[0]["satellite"],
              f"first alarm row {first} for {alarms[0]}")
        times = [a["time"] for a in alarms if a["time"]]
        Check(times == sorted(times, reverse=True), "alarms are not newest first")
        Check(any(row["cells"][2] == "OBDH Temperature" and row["cells"][4] == "red" for row in page["alarms"]),
              "no red OBDH Temperature alarm listed")


def TokenRule(recorder, server):
    """Every request carries the token of /?token=X, and the page then shows the station; without
    the token, or with a wrong one, what the browser shows says a token is required and no value."""
    token = "page-token-7"
    cases = [("/", False), (f"/?token=wrong-{token}", False), (f"/?token={token}", True)]
    with Station(recorder, server, [["--rate", "4", "--count", "4"]], token=token) as station:
        WaitFor("4 beacons", lambda: station.Api("/api/status")["beacons"] == 4)
        for path, accepted in cases:
            with Browser(1280, 900) as browser:
                browser.Open(station.url + path)
                if accepted:
                    page, _ = WaitFor("the values with the token", lambda: PageMatchesLatest(station, browser))
                    Check(page["connection"] == "connected", f"{path}: {page['connection_text']!r}")
                    continue
                # The station may refuse the page itself (its 401 answer is what the browser shows)
                # or only its JSON (the page then says so); either way no value may be shown.
                text = WaitFor(f"{path} to say a token is required", lambda: (lambda t: t if re.search(
                    r"token (required|is needed)|refused this token", t or "") else None)(browser.Evaluate(
                        "document.readyState === 'complete' && document.body ? document.body.innerText : ''")))
                values = browser.Evaluate(
                    "[...document.querySelectorAll('td.value')].map((c) => c.textContent).filter((t) => t !== '—')")
                Check(values == [], f"{path}: values shown without the token: {values[:5]}")
                Check("Connected" not in text, f"{path}: {text[:200]!r}")


def ConnectionLost(recorder, server):
    """When the station stops answering, the page says so and greys out what it showed."""
    with Station(recorder, server, [["--rate", "4", "--count", "4"]]) as station, Browser(1280, 900) as browser:
        browser.Open(station.url + "/")
        WaitFor("the page to show the newest records", lambda: PageMatchesLatest(station, browser))
        station.recorder.send_signal(signal.SIGINT)
        station.recorder.wait(timeout=60)
        page = WaitForPage(browser, "connection lost", lambda p: p["connection"] == "lost")
        Check(page["outdated"], "the values stay as if current")
        Check("not current" in page["connection_text"], f"text {page['connection_text']!r}")


CASES = {f.__name__: f for f in [NewestRecordWithoutReload, LimitColours, StaleBadge, AlarmsAndSources,
                                 TokenRule, ConnectionLost]}

if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} RECORDER KISS_TEST_SERVER {{{'|'.join(CASES)}}}")
    CASES[sys.argv[3]](sys.argv[1], sys.argv[2])
    print(f"{sys.argv[3]}: passed")
