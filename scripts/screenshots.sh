#!/usr/bin/env bash
# Makes the README's pictures of the real windows into docs/ (or DIR) under a virtual X server:
#   bash scripts/screenshots.sh [DIR [GROUP...]]   (groups: main dialogs start recorder video; none: all)
# Needs xvfb-run and ImageMagick's import; BUILD (default build) is the configured build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-docs}")
shift || true
cmake --build "$BUILD" --target framora-screenshots
# A window manager (openbox, where installed) gives the windows focus and placement as on a desktop.
xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & sleep 1; fi
  exec env QT_QPA_PLATFORM=xcb "$0" "$@"' "$BUILD/scripts/screenshots/framora-screenshots" "$OUT" "$@"
echo "pictures written to $OUT"
