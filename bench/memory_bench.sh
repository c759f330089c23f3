#!/usr/bin/env bash
# Peak memory (maximum resident set size, /usr/bin/time -v) of framora-cli build for a clip of
# N and of M frames (the set's frames listed again and again), for each output format given:
# the peak should not grow with the clip.
#
#   bench/memory_bench.sh [FORMAT...]
#     FORMAT  mp4, webm, webp, apng, or best (--best GIF); default: mp4 webm webp apng best
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli), SET (default
#                /work/bench-inputs/big, 1080p frames f001.png, ...), COUNTS (default "300 900"),
#                THREADS (--threads, default 2).
# Target: for each format the peaks at 300 and 900 frames within 10 % of each other, at most 400 MB.
set -euo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
CLI=${FRAMORA_CLI:-$HERE/build/src/cli/framora-cli}
SET=${SET:-/work/bench-inputs/big}
COUNTS=(${COUNTS:-300 900})
THREADS=${THREADS:-2}
FORMATS=("$@")
[ ${#FORMATS[@]} -gt 0 ] || FORMATS=(mp4 webm webp apng best)
for tool in "$CLI" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done
source_frames=("$SET"/f*.png)
[ ${#source_frames[@]} -gt 0 ] || { echo "no frames f*.png in $SET" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The first N names of the set, over and over.
frames_of() {
  local n=$1 i
  for ((i = 0; i < n; i++)); do echo "${source_frames[i % ${#source_frames[@]}]}"; done
}

echo "$CLI; set $SET (${#source_frames[@]} frames); --threads $THREADS"
printf '%-6s %7s %10s %9s %12s\n' format frames "peak MB" "wall s" "size bytes"
for format in "${FORMATS[@]}"; do
  peaks=()
  for n in "${COUNTS[@]}"; do
    mapfile -t frames < <(frames_of "$n")
    if [ "$format" = best ]; then
      out="$WORK/out.gif"
      args=(--best)
    else
      out="$WORK/out.$format"
      args=()
    fi
    /usr/bin/time -v -o "$WORK/time" "$CLI" build --delay 40 --threads "$THREADS" "${args[@]}" -o "$out" \
      -- "${frames[@]}" >/dev/null 2>"$WORK/stderr" || { echo "failed: $format $n" >&2; cat "$WORK/stderr" >&2; exit 1; }
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time")
    peaks+=("$kb")
    printf '%-6s %7d %10.1f %9s %12d\n' "$format" "$n" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$wall" \
      "$(stat -c %s "$out")"
    rm -f "$out"
  done
  awk -v a="${peaks[0]}" -v b="${peaks[${#peaks[@]}-1]}" -v f="$format" 'BEGIN {
    hi = a > b ? a : b; lo = a < b ? a : b
    printf "%-6s largest/smallest clip peak %.3f (target <= 1.10), peak %.0f MB (target <= 400)\n", f, b / a, hi / 1024 }'
done
