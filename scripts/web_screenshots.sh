#!/usr/bin/env bash
# Makes the web view's pictures in docs/ again (web-phone.png 390x844, web-wall.png 1920x1080,
# light) from a recorder that has heard a pass, in headless chromium; with --dark also the dark
# pair into DARK_DIR (default /tmp) to look at.
#   scripts/web_screenshots.sh [BUILD] [--dark [DARK_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
/usr/bin/python3 -B tests/browser/web_screenshots.py "$build" docs
if [[ ${2:-} == --dark ]]; then
  /usr/bin/python3 -B tests/browser/web_screenshots.py "$build" "${3:-/tmp}" --dark
fi
