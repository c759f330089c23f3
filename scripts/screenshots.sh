#!/usr/bin/env bash
# Makes the README's pictures of the real windows into docs/ (or DIR) under a virtual X server:
#   bash scripts/screenshots.sh [DIR]
# Needs xvfb-run and ImageMagick's import; BUILD (default build) is the configured build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-docs}")
cmake --build "$BUILD" --target framora-screenshots
xvfb-run -a -s '-screen 0 1280x1024x24' env QT_QPA_PLATFORM=xcb "$BUILD/scripts/screenshots/framora-screenshots" "$OUT"
echo "pictures written to $OUT"
