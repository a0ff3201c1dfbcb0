#!/usr/bin/env bash
# Whole-frame and per-sample speed of every gather level this processor runs,
# as ratios to the scalar reference measured in the same run.
#
#   bench/frame_levels.sh [BUILD_DIR]      (default: build; needs solvane,
#                                           vesk_night_scene, vesk_gather_bench)
#
# Writes an 8-bit PNG night scene (SIZE, default 1920x1080), renders it with
# solvane once per gather level in alternating order, RUNS times (default 5),
# and prints each level's median wall time and the scalar reference's median
# divided by it, and each level's median peak resident memory (the whole
# process's) and its ratio to the scalar reference's; the output of every
# level is checked to be the scalar reference's, byte for byte. Then runs the
# gather benchmark (96 samples, no threshold) for every level, interleaved,
# and prints samples per second and the multiple of the scalar reference.
# Settings: RADIUS (15), THREADS (1), RUNS (5), SIZE (WIDTHxHEIGHT), DEPTH
# (8, 16 or 32 bits per channel of the render, default 8), BAND_ROWS (rows per
# render request; default solvane's).
# The machines these run on are shared: compare ratios, not times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${RUNS:-5}
radius=${RADIUS:-15}
threads=${THREADS:-1}
size=${SIZE:-1920x1080}
depth=${DEPTH:-8}
band=()
[ -z "${BAND_ROWS:-}" ] || band=(--band-rows "$BAND_ROWS")
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "frame_levels.sh: SIZE=$size is not WIDTHxHEIGHT" >&2; exit 2; }
for tool in cli/solvane bench/vesk_night_scene bench/vesk_gather_bench; do
  [ -x "$build/$tool" ] || { echo "frame_levels.sh: $build/$tool is missing (build it first)" >&2; exit 1; }
done

levels=(scalar avx2)
grep -qw avx2 /proc/cpuinfo || levels=(scalar)
grep -qw avx512f /proc/cpuinfo && levels+=(avx512)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/vesk_night_scene" "$work/night.png" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"

now() { date +%s.%N; }
# Runs a command and prints the peak resident memory of its process in KiB.
peak_rss() {
  python3 -c 'import resource, subprocess, sys
status = subprocess.run(sys.argv[1:]).returncode
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status)' "$@"
}
echo "whole frame: $size 8-bit PNG rendered at $depth bits, --radius $radius, default quality," \
     "--threads $threads${band:+, ${band[*]}}, $runs alternating runs per level"
for ((run = 0; run < runs; run++)); do
  # Each run starts one level further on, so no level always goes first.
  for ((k = 0; k < ${#levels[@]}; k++)); do
    level=${levels[$(((run + k) % ${#levels[@]}))]}
    start=$(now)
    rss=$(VESK_GATHER_LEVEL=$level peak_rss "$build/cli/solvane" render "$work/night.png" "$work/$level.png" \
      --radius "$radius" --threads "$threads" --depth "$depth" "${band[@]}" --quiet)
    end=$(now)
    awk -v l="$level" -v a="$start" -v b="$end" 'BEGIN { print l, b - a }' >>"$work/times"
    echo "$level $rss" >>"$work/rss"
  done
done
for level in "${levels[@]}"; do
  cmp -s "$work/scalar.png" "$work/$level.png" ||
    { echo "frame_levels.sh: the $level level's output differs from the scalar reference's" >&2; exit 1; }
done
median() { grep "^$1 " "$2" | cut -d' ' -f2 | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
scalar=$(median scalar "$work/times")
scalar_rss=$(median scalar "$work/rss")
printf '  %-8s %14s %14s %16s %14s\n' level "median wall s" "scalar/level" "peak RSS MiB" "level/scalar"
for level in "${levels[@]}"; do
  m=$(median "$level" "$work/times")
  r=$(median "$level" "$work/rss")
  awk -v l="$level" -v m="$m" -v s="$scalar" -v r="$r" -v sr="$scalar_rss" \
    'BEGIN { printf "  %-8s %14.3f %14.2f %16.1f %14.3f\n", l, m, s / m, r / 1024, r / sr }'
done
echo "  (outputs identical to the scalar reference's)"

echo
echo "gather benchmark: one thread, 96 samples, no threshold, 5 interleaved repetitions (median)"
"$build/bench/vesk_gather_bench" --benchmark_filter='BM_Gather/.*/samples:96/threshold:0$' \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$work/gather"
# "BM_Gather/avx2/samples:96/threshold:0_median ... samples/s=372.7M/s"
awk '
  function value(text,   n, unit) {
    n = text; sub(/[kMG]?\/s$/, "", n); unit = substr(text, length(n) + 1, 1)
    return n * (unit == "k" ? 1e3 : unit == "M" ? 1e6 : unit == "G" ? 1e9 : 1)
  }
  /_median/ {
    split($1, name, "/"); level = name[2]
    for (i = 2; i <= NF; i++) if ($i ~ /^samples\/s=/) { sub(/^samples\/s=/, "", $i); rate[level] = value($i) }
  }
  END {
    printf "  %-8s %14s %14s\n", "level", "M samples/s", "x scalar"
    n = split("scalar avx2 avx512", order, " ")
    for (i = 1; i <= n; i++) {
      l = order[i]
      if (l in rate) printf "  %-8s %14.1f %14.2f\n", l, rate[l] / 1e6, rate[l] / rate["scalar"]
    }
  }' "$work/gather"
