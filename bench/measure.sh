# Sourced by the bench scripts. measure CMD...: runs CMD $RUNS times (scratch files in $WORK) and
# prints "median_wall_seconds peak_kb median_cpu_seconds" (CPU: user + system, which other load on
# the machine changes less than the wall time).
measure() {
  local walls=() cpus=() peak=0 t m u s
  for ((r = 0; r < RUNS; r++)); do
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/stderr" || {
      echo "failed: $*" >&2; cat "$WORK/stderr" >&2; return 1; }
    read -r t m u s < "$WORK/time"
    walls+=("$t")
    cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN {printf "%.2f", u + s}')")
    ((m > peak)) && peak=$m
  done
  local wall cpu
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$wall $peak $cpu"
}
