#!/usr/bin/env bash
# Screen recording under Xvfb: framora-cli record of a region whose picture changes every
# 200 ms (screenshots of the program and a noise picture, put on the root window in turn).
# Usage: bench/record_bench.sh [SECONDS]        (default 10)
# Env: BUILD (default build) holds src/cli/framora-cli; FORMATS (default "png bmp").
# Per case (1280x720 at 30 fps, 640x480 at 60 fps) and frame format it prints the frames
# written and missed (target < 1 %), the CPU framora-cli used in cores (target < 1), and the
# disk written per second.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_=${1:-10}
BUILD=${BUILD:-$ROOT/build}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
CLI=$BUILD/src/cli/framora-cli
FORMATS=${FORMATS:-png bmp}
for tool in Xvfb display convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (xvfb, imagemagick, time)" >&2; exit 2; }
done
if [ ! -x "$CLI" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
  cmake --build "$BUILD" -j2 --target framora-cli >/dev/null
fi

WORK=$(mktemp -d)
XPID=
PAINTER=
cleanup() {
  [ -n "$PAINTER" ] && kill "$PAINTER" 2>/dev/null || true
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp -noreset 4>"$WORK/display" 2>/dev/null &
XPID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$WORK/display")

# Pictures that cost what a desktop costs: the program's windows and one of noise.
convert "$ROOT/docs/main-window-en.png" -resize 1920x1080! "$WORK/a.png"
convert "$ROOT/docs/main-window-de.png" -resize 1920x1080! "$WORK/b.png"
convert -size 1920x1080 xc: +noise Random -blur 0x2 "$WORK/c.png"
( while :; do for p in a b c; do display -window root "$WORK/$p.png"; sleep 0.2; done; done ) &
PAINTER=$!
sleep 1

printf '%-16s %-4s %8s %8s %8s %9s %10s\n' case format frames missed missed% cpu_cores MB_per_s
for spec in "1280x720+0+0 30" "640x480+100+100 60"; do
  set -- $spec
  for format in $FORMATS; do
    out="$WORK/out-$format"
    rm -rf "$out"
    /usr/bin/time -f '%U %S %e' -o "$WORK/time" \
      "$CLI" record --region "$1" --fps "$2" --seconds "$SECONDS_" --format "$format" -o "$out" \
      >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
    summary=$(grep -E '^framora-cli: [0-9]+ frames' "$WORK/err")
    frames=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\1/' <<<"$summary")
    duration=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\2/' <<<"$summary")
    missed=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\3/' <<<"$summary")
    read -r user sys wall < "$WORK/time"
    bytes=$(du -sb "$out" | cut -f1)
    awk -v c="${1%%+*}@$2" -v f="$format" -v n="$frames" -v m="$missed" -v u="$user" -v s="$sys" \
        -v w="$wall" -v d="$duration" -v b="$bytes" 'BEGIN {
      printf "%-16s %-4s %8d %8d %7.2f%% %9.2f %10.1f\n", c, f, n, m, 100 * m / (n + m), (u + s) / w, b / d / 1e6 }'
  done
done
