#!/usr/bin/env bash
# Builds one animated GIF from a folder of true-colour frames with framora-cli (classic and
# --best) and its peers, and prints per tool: median wall time, output size, peak memory (max
# RSS), the mean PSNR of the decoded GIF frames against the source frames (ffmpeg's psnr
# filter), and the same after a Gaussian blur of sigma 1 on both sides ("blur PSNR", which
# forgives dither noise the eye averages out). Then it names every peer that is both smaller and
# of higher PSNR than --best, and splits an animated GIF with framora-cli and ffmpeg.
#
#   bench/compare_peers.sh [INPUT_DIR...]
#     INPUT_DIR  frames f001.png, f002.png, ... (default: the photo, screen and big sets of
#                /work/bench-inputs, made by ../shared/bench/make_inputs.sh)
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli), RUNS (default 3),
#                PYTHON (default /usr/bin/python3, needs python3-pil), GIFSKI (default gifski on
#                PATH or ~/.local/bin/gifski; its rows are skipped with a message when missing),
#                ANIM_GIF (GIF to split; default the anim.gif beside the first input).
# Frames that are not 8-bit RGB (the screen set is 16-bit RGBA) are first rounded to 8-bit RGB
# PNGs with ImageMagick; every tool reads those and the PSNR is taken against them, so no tool's
# own 16-bit conversion counts for or against it.
# Run it with `nice -n 10` on a shared machine.
set -euo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
INPUTS=("$@")
[ ${#INPUTS[@]} -gt 0 ] || INPUTS=(/work/bench-inputs/photo /work/bench-inputs/screen /work/bench-inputs/big)
CLI=${FRAMORA_CLI:-$HERE/build/src/cli/framora-cli}
RUNS=${RUNS:-3}
PYTHON=${PYTHON:-/usr/bin/python3}
CONVERT=/usr/bin/convert
FFMPEG=$(command -v ffmpeg)
GIFSKI=${GIFSKI:-$(command -v gifski || echo "$HOME/.local/bin/gifski")}
ANIM=${ANIM_GIF:-$(dirname "${INPUTS[0]}")/anim.gif}

for tool in "$CLI" "$CONVERT" "$FFMPEG" "$PYTHON" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done
"$PYTHON" -c 'import PIL' 2>/dev/null || { echo "missing: python3-pil for $PYTHON" >&2; exit 1; }
HAVE_GIFSKI=1
[ -x "$GIFSKI" ] || { HAVE_GIFSKI=0; echo "gifski not found ($GIFSKI): its rows are skipped (bash scripts/setup.sh --bench installs it)"; }
HAVE_LIQ=1
"$PYTHON" -c 'from PIL import Image; Image.new("RGB", (2, 2)).quantize(4, method=Image.Quantize.LIBIMAGEQUANT)' \
  2>/dev/null || { HAVE_LIQ=0; echo "Pillow lacks libimagequant: its row is skipped"; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat > "$WORK/pillow_build.py" <<'EOF'
import sys
from PIL import Image
method = {"octree": Image.Quantize.FASTOCTREE, "liq": Image.Quantize.LIBIMAGEQUANT}[sys.argv[1]]
out, files = sys.argv[2], sys.argv[3:]
frames = [Image.open(f).convert("RGB").quantize(256, method=method, dither=Image.Dither.FLOYDSTEINBERG)
          for f in files]
frames[0].save(out, save_all=True, append_images=frames[1:], duration=500, loop=0)
EOF

. "$HERE/bench/measure.sh"

# Mean over frames of ffmpeg's per-frame average PSNR (decoded GIF vs source frames, in order),
# plain and after a Gaussian blur of sigma 1: "plain blurred".
psnr() {
  local gif=$1 frames=$2 blur out=()
  for blur in "" ",gblur=sigma=1"; do
    "$FFMPEG" -v error -i "$gif" -framerate 25 -i "$frames/f%03d.png" -lavfi \
      "[0:v]format=rgb24,setpts=N/25/TB$blur[a];[1:v]format=rgb24,setpts=N/25/TB$blur[b];[a][b]psnr=stats_file=$WORK/psnr.log" \
      -f null - 2>/dev/null
    out+=("$(awk '{for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {split($i, v, ":"); s += (v[2] == "inf" ? 100 : v[2]); n++}}
                END {if (n) printf "%.2f", s / n; else print "n/a"}' "$WORK/psnr.log")")
  done
  echo "${out[@]}"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (b > 0 ? "%.2fx" : "n/a"), a / b}'; }

compare_set() {
  local input=$1 frames
  input=$(cd "$input" && pwd)
  frames="$input"
  local files=("$frames"/f*.png)
  [ -e "${files[0]}" ] || { echo "no frames f*.png in $input" >&2; return 1; }
  if [ "$(file "${files[@]}" | grep -cv '8-bit/color RGB,' || true)" -gt 0 ]; then
    frames="$WORK/frames-$(basename "$input")"
    mkdir -p "$frames"
    for f in "${files[@]}"; do "$CONVERT" "$f" -depth 8 -alpha off "PNG24:$frames/$(basename "$f")"; done
    files=("$frames"/f*.png)
  fi
  local count=${#files[@]} w h
  read -r w h < <("$PYTHON" -c 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)' "${files[0]}")
  echo "== $(basename "$input"): $count frames ${w}x${h}$([ "$frames" != "$input" ] && echo ", rounded to 8-bit RGB"); $RUNS runs each; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"

  local names=() name out
  declare -A TIME MEM SIZE QUALITY
  run_tool() {
    name=$1 out=$2
    shift 2
    local t m
    read -r t m _ < <(measure "$@")
    names+=("$name")
    TIME[$name]=$t MEM[$name]=$m SIZE[$name]=$(stat -c %s "$out") QUALITY[$name]=$(psnr "$out" "$frames")
  }
  run_tool "framora-cli" "$WORK/framora.gif" "$CLI" build -o "$WORK/framora.gif" "${files[@]}"
  run_tool "framora-cli --no-optimize" "$WORK/noopt.gif" "$CLI" build --no-optimize -o "$WORK/noopt.gif" "${files[@]}"
  run_tool "framora-cli --best" "$WORK/best.gif" "$CLI" build --best -o "$WORK/best.gif" "${files[@]}"
  run_tool "ImageMagick convert" "$WORK/im.gif" "$CONVERT" -dither FloydSteinberg -delay 50 -loop 0 "${files[@]}" "$WORK/im.gif"
  run_tool "ffmpeg palettegen+paletteuse" "$WORK/ff.gif" "$FFMPEG" -v error -y -framerate 2 -i "$frames/f%03d.png" \
    -lavfi "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=floyd_steinberg" -loop 0 "$WORK/ff.gif"
  run_tool "ffmpeg one palette+rectangles" "$WORK/ffr.gif" "$FFMPEG" -v error -y -framerate 2 -i "$frames/f%03d.png" \
    -lavfi "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle" -loop 0 "$WORK/ffr.gif"
  run_tool "Pillow FASTOCTREE+FS" "$WORK/pil.gif" "$PYTHON" "$WORK/pillow_build.py" octree "$WORK/pil.gif" "${files[@]}"
  [ $HAVE_LIQ = 1 ] && run_tool "Pillow libimagequant" "$WORK/liq.gif" "$PYTHON" "$WORK/pillow_build.py" liq "$WORK/liq.gif" "${files[@]}"
  [ $HAVE_GIFSKI = 1 ] && run_tool "gifski $("$GIFSKI" --version | cut -d' ' -f2)" "$WORK/gifski.gif" \
    "$GIFSKI" --quiet --fps 2 --width "$w" --height "$h" -o "$WORK/gifski.gif" "${files[@]}"

  printf '%-32s %9s %12s %10s %8s %8s\n' "build" "median s" "size bytes" "peak KB" "PSNR" "blur PSNR"
  for name in "${names[@]}"; do
    printf '%-32s %9s %12s %10s %8s %8s\n' "$name" "${TIME[$name]}" "${SIZE[$name]}" "${MEM[$name]}" ${QUALITY[$name]}
  done
  local best="framora-cli --best" bp beaten=""
  bp=${QUALITY[$best]%% *}
  for name in "${names[@]}"; do
    [[ $name == framora-cli* ]] && continue
    if [ "${SIZE[$name]}" -lt "${SIZE[$best]}" ] && awk -v a="${QUALITY[$name]%% *}" -v b="$bp" 'BEGIN {exit !(a > b)}'; then
      beaten+=" $name;"
    fi
  done
  echo "peers both smaller and of higher PSNR than --best:${beaten:- none}"
  echo "--best time: $(ratio "${TIME[$best]}" "${TIME[ffmpeg one palette+rectangles]}") of ffmpeg one palette+rectangles," \
    "$(ratio "${TIME[$best]}" "${TIME[Pillow FASTOCTREE+FS]}") of Pillow FASTOCTREE+FS;" \
    "classic: $(ratio "${TIME[ImageMagick convert]}" "${TIME[framora-cli]}") faster than ImageMagick," \
    "$(ratio "${TIME[ffmpeg palettegen+paletteuse]}" "${TIME[framora-cli]}") than ffmpeg"
  echo "8-bit frames held by a classic build: $((count * w * h / 1024)) KB; framora-cli peak ${MEM[framora-cli]} KB," \
    "--best peak ${MEM[$best]} KB"
  echo
}

for input in "${INPUTS[@]}"; do compare_set "$input"; done

if [ -f "$ANIM" ]; then
  nframes=$("$CLI" info --json "$ANIM" | grep -c '"delay"')
  read -r ts ms _ < <(measure bash -c 'rm -rf "$1" && "$2" split "$3" -o "$1"' _ "$WORK/split" "$CLI" "$ANIM")
  read -r tf mf _ < <(measure bash -c 'rm -rf "$1" && mkdir "$1" && "$2" -v error -i "$3" "$1/f%03d.bmp"' _ "$WORK/ffsplit" "$FFMPEG" "$ANIM")
  printf '%-32s %9s %12s\n' "split $nframes frames" "median s" "peak KB"
  printf '%-32s %9s %12s\n' "framora-cli split" "$ts" "$ms"
  printf '%-32s %9s %12s\n' "ffmpeg -i in.gif f%03d.bmp" "$tf" "$mf"
fi
