#!/usr/bin/env bash
# Whole-frame and per-sample speed of every gather level this processor runs,
# as ratios to the scalar reference measured in the same run.
#
#   bench/frame_levels.sh [BUILD_DIR]      (default: build; needs solvane,
#                                           vesk_night_scene, vesk_gather_bench)
#
# Writes a 1920x1080 8-bit PNG night scene, renders it with solvane once per
# gather level in alternating order, RUNS times (default 5), and prints each
# level's median wall time and the scalar reference's median divided by it;
# the output of every level is checked to be the scalar reference's, byte for
# byte. Then runs the gather benchmark (96 samples, no threshold) for every
# level, interleaved, and prints samples per second and the multiple of the
# scalar reference. Settings: RADIUS (15), THREADS (1), RUNS (5).
# The machines these run on are shared: compare ratios, not times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${RUNS:-5}
radius=${RADIUS:-15}
threads=${THREADS:-1}
for tool in cli/solvane bench/vesk_night_scene bench/vesk_gather_bench; do
  [ -x "$build/$tool" ] || { echo "frame_levels.sh: $build/$tool is missing (build it first)" >&2; exit 1; }
done

levels=(scalar avx2)
grep -qw avx2 /proc/cpuinfo || levels=(scalar)
grep -qw avx512f /proc/cpuinfo && levels+=(avx512)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/vesk_night_scene" "$work/night.png"

now() { date +%s.%N; }
echo "whole frame: 1920x1080 8-bit PNG, --radius $radius, default quality, --threads $threads," \
     "$runs alternating runs per level"
for ((run = 0; run < runs; run++)); do
  # Each run starts one level further on, so no level always goes first.
  for ((k = 0; k < ${#levels[@]}; k++)); do
    level=${levels[$(((run + k) % ${#levels[@]}))]}
    start=$(now)
    VESK_GATHER_LEVEL=$level "$build/cli/solvane" render "$work/night.png" "$work/$level.png" \
      --radius "$radius" --threads "$threads" --quiet
    end=$(now)
    awk -v l="$level" -v a="$start" -v b="$end" 'BEGIN { print l, b - a }' >>"$work/times"
  done
done
for level in "${levels[@]}"; do
  cmp -s "$work/scalar.png" "$work/$level.png" ||
    { echo "frame_levels.sh: the $level level's output differs from the scalar reference's" >&2; exit 1; }
done
median() { grep "^$1 " "$work/times" | cut -d' ' -f2 | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
scalar=$(median scalar)
printf '  %-8s %14s %14s\n' level "median wall s" "scalar/level"
for level in "${levels[@]}"; do
  m=$(median "$level")
  awk -v l="$level" -v m="$m" -v s="$scalar" 'BEGIN { printf "  %-8s %14.3f %14.2f\n", l, m, s / m }'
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
