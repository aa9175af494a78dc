"""The web view's pictures for docs/: the page of a recorder that has heard a pass, in chromium.
    web_screenshots.py BUILD OUT_DIR [--dark]
writes OUT_DIR/web-phone.png (390x844) and OUT_DIR/web-wall.png (1920x1080), light, or with --dark
web-phone-dark.png and web-wall-dark.png. The recorder's capture folder is given six hours of
generated beacons first (beacon_generator, one day capture per UTC day), so that the chart has a
history; then kiss_test_server sends a pass of 40 beacons, judged against packaging/examples/limits.ini.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Station, WaitFor  # noqa: E402
from web_page_test import PageMatchesLatest  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZES = {"web-phone": (390, 844), "web-wall": (1920, 1080)}
HISTORY_S = 6 * 3600
INTERVAL_S = 60


def WriteHistory(build, folder):
    """Day captures of generated beacons over the last six hours, split at midnight UTC."""
    captures = os.path.join(folder, "captures")
    os.makedirs(captures, exist_ok=True)
    shutil.copy(os.path.join(ROOT, "packaging/examples/limits.ini"), os.path.join(folder, "limits.ini"))
    start = int(time.time()) - HISTORY_S
    end = int(time.time()) - 120
    while start < end:
        day_end = (start // 86400 + 1) * 86400
        last = min(end, day_end - 1)
        day = time.strftime("%Y-%m-%d", time.gmtime(start))
        # The generator mixes both satellites; each day capture gets the mix.
        capture = os.path.join(captures, f"{day}_PELIKO-5.kss")
        subprocess.run([f"{build}/bin/beacon_generator", "kiss", capture, "--start", str(start),
                        "--interval", str(INTERVAL_S), "--beacons", str((last - start) // INTERVAL_S + 1),
                        "--seed", str(start)], check=True)
        shutil.copy(capture, os.path.join(captures, f"{day}_ORVANIX.kss"))
        start = day_end


def Ready(station, browser):
    """Once the page shows the station's newest records, its alarms and the chart's points."""
    def Shown():
        matched = PageMatchesLatest(station, browser)
        return matched and matched[0]["alarms"] and browser.Evaluate(
            "Number(document.getElementById('chart').dataset.points || 0)") > 0
    WaitFor("the page to show the pass", Shown)


def main():
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} BUILD OUT_DIR [--dark]")
    build, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    dark = "--dark" in sys.argv[3:]
    servers = [["--rate", "10", "--count", "40", "--seed", "5"]]
    with Station(f"{build}/bin/tlm-recorder", f"{build}/bin/kiss_test_server", servers,
                 ["LIMITS=limits.ini"], before_start=lambda folder: WriteHistory(build, folder)) as station:
        WaitFor("the pass of 40 beacons", lambda: station.Api("/api/status")["beacons"] == 40)
        for name, (width, height) in SIZES.items():
            with Browser(width, height, dark=dark) as browser:
                browser.Open(station.url + "/")
                Ready(station, browser)
                path = os.path.join(out, f"{name}{'-dark' if dark else ''}.png")
                browser.Screenshot(path)
                print(path)


if __name__ == "__main__":
    main()
