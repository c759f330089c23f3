#!/usr/bin/env bash
# Builds one animated GIF from a folder of true-colour frames with framora-cli (classic, and
# --best on every core and on one thread) and its peers, and prints per tool: median wall time, output size, peak memory (max
# RSS), the mean PSNR of the decoded GIF frames against the source frames (ffmpeg's psnr
# filter), and the same after a Gaussian blur of sigma 1 on both sides ("blur PSNR", which
# forgives dither noise the eye averages out). Then it names every peer that is both smaller and
# of higher PSNR than --best, and splits an animated GIF with framora-cli and ffmpeg.
# Then the curves (CURVES=0 skips them): --best at --quality 100, 90, 70 and 50 against each
# peer's size/quality curve (gifski --quality 40-100; ffmpeg palettegen/paletteuse with FS,
# sierra2_4a and bayer; Pillow libimagequant; gifsicle -O3 --lossy 20-200 over ffmpeg's FS GIF
# and over gifski's quality-100 GIF): every point's time (one run), bytes, PSNR and blur PSNR,
# and for each of our points the best peer curve's size at our PSNR (linear between a curve's
# neighbouring points, or a point of at least our PSNR; "above" when our PSNR is higher than
# any peer reaches) and the best peer blur PSNR at our size or below, found the same way.
#
#   bench/compare_peers.sh [INPUT_DIR...]
#     INPUT_DIR  frames f001.png, f002.png, ... (default: the photo, screen and big sets of
#                /work/bench-inputs, made by ../shared/bench/make_inputs.sh)
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli), RUNS (default 3), FRAMES (only
#                the first N frames of each set), CURVES (default 1), GIFSICLE (default gifsicle),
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
FRAMES=${FRAMES:-0}
CURVES=${CURVES:-1}
GIFSICLE=${GIFSICLE:-$(command -v gifsicle || true)}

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
  local rounded=""
  local files=("$frames"/f*.png)
  [ -e "${files[0]}" ] || { echo "no frames f*.png in $input" >&2; return 1; }
  if [ "$FRAMES" -gt 0 ] && [ ${#files[@]} -gt "$FRAMES" ]; then
    frames="$WORK/first-$(basename "$input")"
    mkdir -p "$frames"
    for f in "${files[@]:0:$FRAMES}"; do ln -s "$f" "$frames/"; done
    files=("$frames"/f*.png)
  fi
  if [ "$(file -L "${files[@]}" | grep -cv '8-bit/color RGB,' || true)" -gt 0 ]; then
    frames="$WORK/frames-$(basename "$input")"
    mkdir -p "$frames"
    for f in "${files[@]}"; do "$CONVERT" "$f" -depth 8 -alpha off "PNG24:$frames/$(basename "$f")"; done
    rounded=", rounded to 8-bit RGB"
    files=("$frames"/f*.png)
  fi
  local count=${#files[@]} w h
  read -r w h < <("$PYTHON" -c 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)' "${files[0]}")
  echo "== $(basename "$input"): $count frames ${w}x${h}$rounded; $RUNS runs each; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"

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
  run_tool "framora-cli --best --threads 1" "$WORK/best1.gif" "$CLI" build --best --threads 1 -o "$WORK/best1.gif" "${files[@]}"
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
    "$(ratio "${TIME[$best]}" "${TIME[Pillow FASTOCTREE+FS]}") of Pillow FASTOCTREE+FS," \
    "$(ratio "${TIME[framora-cli --best --threads 1]}" "${TIME[$best]}") faster on $(nproc) threads than on one;" \
    "classic: $(ratio "${TIME[ImageMagick convert]}" "${TIME[framora-cli]}") faster than ImageMagick," \
    "$(ratio "${TIME[ffmpeg palettegen+paletteuse]}" "${TIME[framora-cli]}") than ffmpeg"
  echo "8-bit frames held by a classic build: $((count * w * h / 1024)) KB; framora-cli peak ${MEM[framora-cli]} KB," \
    "--best peak ${MEM[$best]} KB"
  echo
  [ "$CURVES" = 1 ] && curves "$frames" "$w" "$h"
  return 0
}

# One point of a curve: "family label seconds bytes psnr blur" appended to $WORK/points.
point() {
  local family=$1 label=$2 out=$3 t
  shift 3
  /usr/bin/time -f "%e" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/stderr" || { echo "failed: $*" >&2; cat "$WORK/stderr" >&2; return 0; }
  t=$(tail -1 "$WORK/time")
  echo "$family $label $t $(stat -c %s "$out") $(psnr "$out" "$CURVE_FRAMES")" >> "$WORK/points"
}

curves() {
  local frames=$1 w=$2 h=$3 q l d files
  CURVE_FRAMES=$frames
  files=("$frames"/f*.png)
  : > "$WORK/points"
  for q in 100 90 70 50; do
    point framora "--best --quality $q" "$WORK/c-best$q.gif" "$CLI" build --best --quality $q -o "$WORK/c-best$q.gif" "${files[@]}"
  done
  if [ $HAVE_GIFSKI = 1 ]; then
    for q in 40 50 60 70 80 90 100; do
      point gifski "--quality $q" "$WORK/c-gifski$q.gif" "$GIFSKI" --quiet --fps 2 --quality $q --width "$w" --height "$h" \
        -o "$WORK/c-gifski$q.gif" "${files[@]}"
    done
  fi
  for d in floyd_steinberg sierra2_4a bayer; do
    point ffmpeg "paletteuse=$d" "$WORK/c-ff-$d.gif" "$FFMPEG" -v error -y -framerate 2 -i "$frames/f%03d.png" \
      -lavfi "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=$d:diff_mode=rectangle" -loop 0 "$WORK/c-ff-$d.gif"
  done
  if [ $HAVE_LIQ = 1 ]; then
    point pillow-liq "libimagequant" "$WORK/c-liq.gif" "$PYTHON" "$WORK/pillow_build.py" liq "$WORK/c-liq.gif" "${files[@]}"
  fi
  if [ -n "$GIFSICLE" ]; then
    for l in 20 40 80 120 200; do
      point gifsicle-ffmpeg "--lossy=$l" "$WORK/c-gsff$l.gif" "$GIFSICLE" -O3 --lossy=$l "$WORK/c-ff-floyd_steinberg.gif" -o "$WORK/c-gsff$l.gif"
      if [ $HAVE_GIFSKI = 1 ]; then
        point gifsicle-gifski "--lossy=$l" "$WORK/c-gsgs$l.gif" "$GIFSICLE" -O3 --lossy=$l "$WORK/c-gifski100.gif" \
          -o "$WORK/c-gsgs$l.gif"
      fi
    done
  else
    echo "gifsicle not found: its curves are skipped"
  fi
  "$PYTHON" - "$WORK/points" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
points = []
for r in rows:
    family, rest = r[0], r[1:]
    *label, t, size, p, b = rest
    points.append((family, " ".join(label), float(t), int(size), float(p), float(b)))
print("%-16s %-24s %8s %12s %7s %9s" % ("curve", "point", "seconds", "bytes", "PSNR", "blur PSNR"))
for f, label, t, size, p, b in points:
    print("%-16s %-24s %8.2f %12d %7.2f %9.2f" % (f, label, t, size, p, b))
curves = {}
for f, label, t, size, p, b in points:
    if f != "framora":
        curves.setdefault(f, []).append((size, p, b))
def size_at(curve, p):
    # Smallest size the curve reaches PSNR p with: linear between neighbouring points, or a
    # point of at least that PSNR.
    c = sorted(curve, key=lambda v: v[1])
    found = [s for s, q, _ in c if q >= p]
    for a, z in zip(c, c[1:]):
        if a[1] <= p <= z[1] and z[1] > a[1]:
            found.append(a[0] + (p - a[1]) / (z[1] - a[1]) * (z[0] - a[0]))
    return min(found) if found else None
def blur_at(curve, size):
    # Highest blur PSNR the curve reaches at this size or below, the same way.
    c = sorted(curve, key=lambda v: v[0])
    found = [b for s, _, b in c if s <= size]
    for a, z in zip(c, c[1:]):
        if a[0] <= size <= z[0] and z[0] > a[0]:
            found.append(a[2] + (size - a[0]) / (z[0] - a[0]) * (z[2] - a[2]))
    return max(found) if found else None
print()
print("%-24s %12s %7s %10s %-34s %-30s" % ("ours", "bytes", "PSNR", "size/peer", "best peer curve at our PSNR", "best peer blur at our size"))
for f, label, t, size, p, b in points:
    if f != "framora":
        continue
    best = None
    top = max((max(q for _, q, _ in c) for c in curves.values()), default=0)
    for name, c in curves.items():
        s = size_at(c, p)
        if s is not None and (best is None or s < best[1]):
            best = (name, s)
    blur = None
    for name, c in curves.items():
        v = blur_at(c, size)
        if v is not None and (blur is None or v > blur[1]):
            blur = (name, v)
    if best:
        ratio, peer = "%.2f" % (size / best[1]), "%s %d" % (best[0], best[1])
    else:
        ratio, peer = "above", "PSNR above every peer (%.2f)" % top
    blurs = "%s %.2f (ours %.2f)" % (blur[0], blur[1], b) if blur else "none this small (ours %.2f)" % b
    print("%-24s %12d %7.2f %10s %-34s %-30s" % (label, size, p, ratio, peer, blurs))
PY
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
