#!/usr/bin/env bash
# The resize target: 300 frames of 1920x1080 built into a 640x360 GIF by framora-cli
# (--best --resize 640x360, Lanczos3), by ffmpeg (scale=640:360:flags=lanczos, palettegen +
# paletteuse) and by gifski (--width 640). Prints per tool the wall and CPU time, peak memory, size and
# the mean PSNR of the decoded GIF's frames against ImageMagick's Lanczos resize of each source
# frame, and names any peer that is both smaller and of higher PSNR.
#
#   bench/shape_bench.sh [FRAMES_DIR]
#     FRAMES_DIR  f001.png ... f300.png of 1920x1080. Default: made once in $CACHE (default
#                 /tmp/framora-shape-bench) by panning and zooming over the ColorfulCups photograph
#                 (plasma-workspace-wallpapers), as ../shared/bench/make_inputs.sh makes its 20-frame
#                 big set; without the photograph the 20 frames of /work/bench-inputs/big repeat.
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli), GIFSKI (default gifski on PATH
#                or ~/.local/bin/gifski), RUNS (default 1; the median is printed).
# Run it with `nice -n 10` on a shared machine.
set -euo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
CLI=${FRAMORA_CLI:-$HERE/build/src/cli/framora-cli}
GIFSKI=${GIFSKI:-$(command -v gifski || echo "$HOME/.local/bin/gifski")}
RUNS=${RUNS:-1}
CACHE=${CACHE:-/tmp/framora-shape-bench}
FFMPEG=$(command -v ffmpeg)
CONVERT=/usr/bin/convert
for tool in "$CLI" "$FFMPEG" "$CONVERT" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done

FRAMES=${1:-$CACHE/frames}
if [ -z "${1:-}" ] && [ ! -f "$FRAMES/f300.png" ]; then
  mkdir -p "$FRAMES"
  PHOTO=/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg
  if [ -f "$PHOTO" ]; then
    "$FFMPEG" -v error -loop 1 -framerate 25 -i "$PHOTO" -vf \
      "crop=2560:1440:0:80,zoompan=z='1+0.3*on/299':x='(iw-iw/zoom)*on/299':y='(ih-ih/zoom)*on/299':d=1:s=1920x1080:fps=25,format=rgb24" \
      -frames:v 300 "$FRAMES/f%03d.png"
  else
    echo "warning: $PHOTO missing; repeating /work/bench-inputs/big" >&2
    for i in $(seq 1 300); do
      ln -sf "/work/bench-inputs/big/$(printf 'f%03d.png' $(((i - 1) % 20 + 1)))" "$FRAMES/$(printf 'f%03d.png' "$i")"
    done
  fi
fi
COUNT=$(ls "$FRAMES"/f[0-9][0-9][0-9].png | wc -l)

# ImageMagick's Lanczos resize of each source frame: what every GIF is measured against.
REF=$CACHE/reference-$(basename "$FRAMES")
if [ ! -f "$REF/f$(printf '%03d' "$COUNT").png" ]; then
  mkdir -p "$REF"
  for f in "$FRAMES"/f[0-9][0-9][0-9].png; do
    "$CONVERT" "$f" -filter Lanczos -resize '640x360!' "PNG24:$REF/$(basename "$f")"
  done
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

. "$HERE/bench/measure.sh"

# Mean over frames of ffmpeg's per-frame PSNR, decoded GIF against the reference, in order.
psnr() {
  "$FFMPEG" -v error -i "$1" -framerate 25 -i "$REF/f%03d.png" -lavfi \
    "[0:v]format=rgb24,setpts=N/25/TB[a];[1:v]format=rgb24,setpts=N/25/TB[b];[a][b]psnr=stats_file=$WORK/psnr.log" \
    -f null - 2>/dev/null
  awk '{for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {split($i, v, ":"); s += (v[2] == "inf" ? 100 : v[2]); n++}}
       END {if (n) printf "%.2f %d\n", s / n, n; else print "n/a 0"}' "$WORK/psnr.log"
}

printf '%s frames of %s, %d run(s) each\n' "$COUNT" "$(identify -format '%wx%h' "$FRAMES/f001.png")" "$RUNS"
printf '%-34s %9s %8s %9s %12s %8s %7s\n' tool seconds cpu_s peak_MB bytes PSNR frames
declare -A SIZE QUALITY
row() {  # name output command...
  local name=$1 out=$2
  shift 2
  read -r secs peak cpu < <(measure "$@")
  read -r db frames < <(psnr "$out")
  SIZE[$name]=$(stat -c %s "$out")
  QUALITY[$name]=$db
  printf '%-34s %9s %8s %9d %12d %8s %7s\n' "$name" "$secs" "$cpu" $((peak / 1024)) "${SIZE[$name]}" "$db" "$frames"
}
row "framora --best --resize 640x360" "$WORK/framora.gif" \
  "$CLI" build --best --resize 640x360 --delay 40 -o "$WORK/framora.gif" "$FRAMES"/f[0-9][0-9][0-9].png
row "ffmpeg lanczos palettegen/use" "$WORK/ffmpeg.gif" \
  "$FFMPEG" -v error -y -framerate 25 -i "$FRAMES/f%03d.png" -lavfi \
  "scale=640:360:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse" "$WORK/ffmpeg.gif"
if [ -x "$GIFSKI" ]; then
  row "gifski --width 640" "$WORK/gifski.gif" "$GIFSKI" --quiet --fps 25 --width 640 -o "$WORK/gifski.gif" \
    "$FRAMES"/f[0-9][0-9][0-9].png
else
  echo "gifski not found ($GIFSKI): its row is skipped (bash scripts/setup.sh --bench installs it)"
fi
ours="framora --best --resize 640x360"
for peer in "${!SIZE[@]}"; do
  [ "$peer" = "$ours" ] && continue
  if ((SIZE[$peer] < SIZE[$ours])) && awk -v a="${QUALITY[$peer]}" -v b="${QUALITY[$ours]}" 'BEGIN {exit !(a > b)}'; then
    echo "smaller and of higher PSNR than ours: $peer"
  fi
done
