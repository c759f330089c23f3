#!/usr/bin/env bash
# Screen recording under Xvfb: framora-cli record of a region whose picture changes every
# 200 ms (screenshots of the program and a noise picture, put on the root window in turn).
# Then the same through the desktop portal: the tests' private portal session
# (tests/support/portal/portal_session.py) whose PipeWire source sends 1920x1080 at 60 frames a
# second of the same pictures in turn, and of the first picture alone ("still").
# Usage: bench/record_bench.sh [SECONDS]        (default 10)
# Env: BUILD (default build) holds src/cli/framora-cli and tests/colour_source; FORMATS
# (default "png bmp"); PORTAL=0 leaves out the portal rows, X11=0 the others.
# Per case (1280x720 at 30 fps, 640x480 at 60 fps; through the portal 1280x720 at 30 fps) and
# frame format it prints the frames written and missed (target < 1 %), the CPU framora-cli
# used in cores (target < 1; through the portal < 0.5), and the disk written per second.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_=${1:-10}
BUILD=${BUILD:-$ROOT/build}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
CLI=$BUILD/src/cli/framora-cli
SOURCE=$BUILD/tests/colour_source
FORMATS=${FORMATS:-png bmp}
PORTAL=${PORTAL:-1}
X11=${X11:-1}
for tool in Xvfb display convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (xvfb, imagemagick, time)" >&2; exit 2; }
done
if [ ! -x "$CLI" ] || { [ "$PORTAL" = 1 ] && [ ! -x "$SOURCE" ]; }; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
  cmake --build "$BUILD" -j2 --target framora-cli colour_source >/dev/null
fi

WORK=$(mktemp -d)
XPID=
PAINTER=
PORTAL_PID=
cleanup() {
  [ -n "$PAINTER" ] && kill "$PAINTER" 2>/dev/null || true
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  # The end of its input stops the portal session and all it started.
  if [ -n "$PORTAL_PID" ]; then exec 8>&-; wait "$PORTAL_PID" || true; fi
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
# display exits 1 after painting the root window; the loop goes on all the same.
( while :; do for p in a b c; do display -window root "$WORK/$p.png" 2>/dev/null || true; sleep 0.2; done; done ) &
PAINTER=$!
sleep 1

# One row: framora-cli record of region $2 at $3 fps in each format, under the name $1, with the
# environment given after them.
measure() {
  local name=$1 region=$2 fps=$3 format out summary frames duration missed user sys wall bytes
  shift 3
  for format in $FORMATS; do
    out="$WORK/out-$format"
    rm -rf "$out"
    env "$@" /usr/bin/time -f '%U %S %e' -o "$WORK/time" \
      "$CLI" record --region "$region" --fps "$fps" --seconds "$SECONDS_" --format "$format" -o "$out" \
      >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
    summary=$(grep -E '^framora-cli: [0-9]+ frames' "$WORK/err")
    frames=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\1/' <<<"$summary")
    duration=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\2/' <<<"$summary")
    missed=$(sed -E 's/^framora-cli: ([0-9]+) frames in ([0-9.]+) s.*\(([0-9]+) missed.*/\3/' <<<"$summary")
    read -r user sys wall < "$WORK/time"
    bytes=$(du -sb "$out" | cut -f1)
    awk -v c="$name" -v f="$format" -v n="$frames" -v m="$missed" -v u="$user" -v s="$sys" \
        -v w="$wall" -v d="$duration" -v b="$bytes" 'BEGIN {
      printf "%-26s %-4s %8d %8d %7.2f%% %9.2f %10.1f\n", c, f, n, m, 100 * m / (n + m), (u + s) / w, b / d / 1e6 }'
  done
}

printf '%-26s %-4s %8s %8s %8s %9s %10s\n' case format frames missed missed% cpu_cores MB_per_s
for spec in "1280x720+0+0 30" "640x480+100+100 60"; do
  [ "$X11" = 1 ] || break
  set -- $spec
  measure "${1%%+*}@$2" "$1" "$2" DISPLAY="$DISPLAY" WAYLAND_DISPLAY=
done

[ "$PORTAL" = 1 ] || exit 0
kill "$PAINTER" "$XPID" 2>/dev/null || true
PAINTER= XPID=
for p in a b c; do convert "$WORK/$p.png" -depth 8 "BGRA:$WORK/$p.bgra"; done
mkfifo "$WORK/portal-in"
# Rows through a portal session whose source shows the pictures given, in turn.
portal_rows() {
  local name=$1 pictures=()
  shift
  for p in "$@"; do pictures+=("$WORK/$p.bgra"); done
  /usr/bin/python3 "$ROOT/tests/support/portal/portal_session.py" \
    --source-args "--size 1920x1080 --margin 0 --rate 60 ${pictures[*]}" "$SOURCE" \
    <"$WORK/portal-in" >"$WORK/portal-out" &
  PORTAL_PID=$!
  exec 8>"$WORK/portal-in"
  for _ in $(seq 300); do grep -qE '^(ready|error)' "$WORK/portal-out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^ready' "$WORK/portal-out" || { cat "$WORK/portal-out" >&2; exit 1; }
  measure "$name" 1280x720+0+0 30 DISPLAY= WAYLAND_DISPLAY=bench \
    DBUS_SESSION_BUS_ADDRESS="$(grep -E '^DBUS_SESSION_BUS_ADDRESS=' "$WORK/portal-out" | cut -d= -f2-)" \
    XDG_CONFIG_HOME="$(grep -E '^XDG_CONFIG_HOME=' "$WORK/portal-out" | cut -d= -f2-)"
  exec 8>&-
  wait "$PORTAL_PID" || true
  PORTAL_PID=
}
# The three pictures in turn, and the first one still.
portal_rows "portal 1280x720@30" a b c
portal_rows "portal 1280x720@30 still" a
