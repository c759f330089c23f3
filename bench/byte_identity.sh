#!/usr/bin/env bash
# Writes a manifest of checksums of everything framora-cli writes for a fixed set of jobs, so that
# two builds can be compared byte for byte (a restructuring must leave every file unchanged):
#   - each bench set built three ways (defaults; --no-optimize --no-loop; --transparent),
#     once on one thread and once on two,
#   - the photo and screen sets with the best GIF writer and its parts (--best on one and two
#     threads, --palette best, --palette octree, --shrink) and exported as WebP, APNG, MP4, WebM,
#   - every GIF of the corpus split (composed and --raw) and the composed frames built again.
#
#   bench/byte_identity.sh [INPUTS_DIR [CORPUS_DIR]] > manifest.txt
#     INPUTS_DIR  made by ../shared/bench/make_inputs.sh (default /work/bench-inputs)
#     CORPUS_DIR  GIF files (default ../shared/corpus/gif)
#   Environment: FRAMORA_CLI (default build/src/cli/framora-cli).
# Compare two manifests with diff; exit codes and warnings are part of the manifest.
set -uo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
INPUTS=${1:-/work/bench-inputs}
CORPUS=${2:-$HERE/../shared/corpus/gif}
CLI=${FRAMORA_CLI:-$HERE/build/src/cli/framora-cli}
[ -x "$CLI" ] || { echo "missing: $CLI" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Templates name their folder: the temporary folder is taken out of them first.
sum() { case $1 in *.csv) sed "s|$WORK|@|g" "$1" | md5sum | cut -d' ' -f1 ;; *) md5sum < "$1" | cut -d' ' -f1 ;; esac; }
# What the command said, with the temporary folder taken out of its paths.
logsum() { sed "s|$WORK|@|g" "$WORK/log" | md5sum | cut -c1-8; }

for set in photo screen big; do
  [ -d "$INPUTS/$set" ] || continue
  for threads in 1 2; do
    for variant in default plain trans; do
      case $variant in
        default) opts=() ;;
        plain) opts=(--no-optimize --no-loop --delay 40) ;;
        trans) opts=(--transparent 000000 --disposal 2) ;;
      esac
      out="$WORK/$set-$variant-$threads.gif"
      "$CLI" build --threads "$threads" "${opts[@]}" -o "$out" "$INPUTS/$set"/f*.png >/dev/null 2>&1
      echo "build $set $variant threads=$threads rc=$? $( [ -f "$out" ] && sum "$out")"
    done
  done
done

for set in photo screen; do
  [ -d "$INPUTS/$set" ] || continue
  for variant in best best1 palette octree shrink webp apng mp4 webm; do
    ext=gif
    case $variant in
      best) opts=(--best --threads 2) ;;
      best1) opts=(--best --threads 1) ;;
      palette) opts=(--palette best) ;;
      octree) opts=(--palette octree) ;;
      shrink) opts=(--shrink) ;;
      *) opts=(); ext=$variant ;;
    esac
    out="$WORK/$set-$variant.$ext"
    "$CLI" build "${opts[@]}" -o "$out" "$INPUTS/$set"/f*.png >/dev/null 2>&1
    echo "build $set $variant rc=$? $( [ -f "$out" ] && sum "$out")"
    rm -f "$out"
  done
done

for gif in "$CORPUS"/*.gif; do
  name=$(basename "$gif" .gif)
  for mode in composed raw; do
    dir="$WORK/split-$name-$mode"
    flags=(); [ $mode = raw ] && flags=(--raw)
    "$CLI" split "${flags[@]}" "$gif" -o "$dir" >"$WORK/log" 2>&1
    rc=$?
    files=$(cd "$dir" 2>/dev/null && ls 2>/dev/null | sort | while read -r f; do echo -n "$f:$(sum "$f") "; done)
    echo "split $name $mode rc=$rc $(logsum) $files"
  done
  dir="$WORK/split-$name-composed"
  if [ -f "$dir/template.csv" ]; then
    out="$WORK/rebuilt-$name.gif"
    "$CLI" build --template "$dir/template.csv" -o "$out" >"$WORK/log" 2>&1
    echo "rebuild $name rc=$? $(logsum) $( [ -f "$out" ] && sum "$out")"
  fi
  rm -rf "$WORK"/split-* "$WORK"/rebuilt-*
done
