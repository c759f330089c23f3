#!/usr/bin/env bash
# framora-cli's WebP (quality 90) and MP4 exports beside ffmpeg's own command on the same frames,
# in one run, taking turns: median wall and CPU time, size and mean PSNR of the decoded frames against the sources
# (ffmpeg's psnr filter; WebP frames decoded with Pillow, as FFmpeg 5.1 reads no animated WebP).
# Both sides get the same settings: 40 ms a frame (ffmpeg's default 25 fps), WebP quality 90,
# MP4 libx264 CRF 23 yuv420p (ffmpeg would pick yuv444p for RGB frames unless told).
#
#   bench/export_bench.sh [SET_DIR...]
#     SET_DIR  frames f001.png, f002.png, ... (default /work/bench-inputs/photo and .../screen,
#              made by ../shared/bench/make_inputs.sh)
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli), RUNS (default 5),
#                PYTHON (default /usr/bin/python3, needs python3-pil).
# Run it with `nice -n 10` on a shared machine; quote the ratios, not the seconds.
set -euo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
CLI=${FRAMORA_CLI:-$HERE/build/src/cli/framora-cli}
RUNS=${RUNS:-5}
PYTHON=${PYTHON:-/usr/bin/python3}
FFMPEG=$(command -v ffmpeg)
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(/work/bench-inputs/photo /work/bench-inputs/screen)

for tool in "$CLI" "$FFMPEG" "$PYTHON" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done
"$PYTHON" -c 'from PIL import features; assert features.check("webp_anim")' 2>/dev/null ||
  { echo "missing: python3-pil with animated WebP for $PYTHON" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Runs the commands in the arrays OURS and THEIRS in turn, RUNS times each (turns, so that the
# load of a shared machine falls on both alike); sets T_OURS, T_THEIRS (median wall seconds) and
# U_OURS, U_THEIRS (median user + system CPU seconds).
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure_pair() {
  local wo=() wt=() uo=() ut=() e u
  for ((r = 0; r < RUNS; r++)); do
    for side in ours theirs; do
      local -n cmd=${side^^}
      /usr/bin/time -f "%e %U %S" -o "$WORK/time" "${cmd[@]}" >/dev/null 2>"$WORK/stderr" || {
        echo "failed: ${cmd[*]}" >&2; cat "$WORK/stderr" >&2; return 1; }
      read -r e u s < "$WORK/time"
      u=$(awk -v a="$u" -v b="$s" 'BEGIN {print a + b}')
      if [ $side = ours ]; then wo+=("$e"); uo+=("$u"); else wt+=("$e"); ut+=("$u"); fi
    done
  done
  T_OURS=$(median "${wo[@]}"); T_THEIRS=$(median "${wt[@]}")
  U_OURS=$(median "${uo[@]}"); U_THEIRS=$(median "${ut[@]}")
}

# Mean over frames of ffmpeg's average PSNR, the output's frames against the sources in order.
psnr() {
  local out=$1 input=$2 decoded="$WORK/decoded"
  rm -rf "$decoded" && mkdir "$decoded"
  if [[ $out == *.webp ]]; then
    "$PYTHON" - "$out" "$decoded" <<'EOF'
import sys
from PIL import Image
im = Image.open(sys.argv[1])
for i in range(im.n_frames):
    im.seek(i)
    im.convert("RGB").save(f"{sys.argv[2]}/d{i + 1:03d}.png")
EOF
  else
    "$FFMPEG" -v error -i "$out" "$decoded/d%03d.png"
  fi
  "$FFMPEG" -v error -framerate 25 -i "$decoded/d%03d.png" -framerate 25 -i "$input/f%03d.png" -lavfi \
    "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=$WORK/psnr.log" -f null - 2>/dev/null
  awk '{for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {split($i, v, ":"); s += (v[2] == "inf" ? 100 : v[2]); n++}}
       END {if (n) printf "%.2f (%d frames)", s / n, n; else print "n/a"}' "$WORK/psnr.log"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (b > 0 ? "%.3f" : "n/a"), a / b}'; }

echo "$RUNS runs each; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
for input in "${SETS[@]}"; do
  input=$(cd "$input" && pwd)
  frames=("$input"/f*.png)
  echo
  echo "Set $input: ${#frames[@]} frames"
  printf '%-6s %-36s %8s %8s %11s %s\n' "format" "tool" "wall s" "cpu s" "size bytes" "mean PSNR dB"
  for format in webp mp4; do
    if [ $format = webp ]; then
      OURS=("$CLI" build --delay 40 --quality 90 -o "$WORK/framora.webp" "${frames[@]}")
      THEIRS=("$FFMPEG" -v error -y -i "$input/f%03d.png" -quality 90 "$WORK/ffmpeg.webp")
      label="ffmpeg -i f%03d.png -quality 90"
    else
      OURS=("$CLI" build --delay 40 -o "$WORK/framora.mp4" "${frames[@]}")
      THEIRS=("$FFMPEG" -v error -y -i "$input/f%03d.png" -pix_fmt yuv420p "$WORK/ffmpeg.mp4")
      label="ffmpeg -i f%03d.png -pix_fmt yuv420p"
    fi
    measure_pair
    s_ours=$(stat -c %s "$WORK/framora.$format")
    s_theirs=$(stat -c %s "$WORK/ffmpeg.$format")
    printf '%-6s %-36s %8s %8s %11s %s\n' "$format" "framora-cli build" "$T_OURS" "$U_OURS" "$s_ours" \
      "$(psnr "$WORK/framora.$format" "$input")"
    printf '%-6s %-36s %8s %8s %11s %s\n' "$format" "$label" "$T_THEIRS" "$U_THEIRS" "$s_theirs" \
      "$(psnr "$WORK/ffmpeg.$format" "$input")"
    echo "       framora/ffmpeg: wall $(ratio "$T_OURS" "$T_THEIRS"), cpu $(ratio "$U_OURS" "$U_THEIRS") (target <= 1)," \
      "size $(ratio "$s_ours" "$s_theirs") (target 0.95..1.05)"
  done
done
