#!/usr/bin/env bash
# Takes the pictures of the frame list with thumbnails in docs/ (English and German): builds
# framora-screenshots in build/, runs it under xvfb-run, and it grabs itself with ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target framora-screenshots
for lang in en de; do
  xvfb-run -a -s '-screen 0 1280x1024x24' build/scripts/screenshots/framora-screenshots "$lang" "docs/frame-list-$lang.png"
done
