#!/usr/bin/env bash
# Per-core gather throughput on pictures like real footage, an old build
# against a new one, in alternating runs, as ratios.
#
#   bench/picture_levels.sh OLD_BUILD NEW_BUILD [FILTER]
#
# Both builds need bench/vesk_picture_gather_bench. Each of RUNS rounds
# (default 3) runs the old and then the new benchmark (the order swaps every
# round) over the benchmarks FILTER selects (a regular expression, default
# every SIMD level; e.g. 'night_avx2'), and prints per benchmark the median G
# samples per second of thread CPU time of each build and new/old. The
# machines these run on are shared: the ratios, taken in one run, are the
# figures to quote.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
old=$1/bench/vesk_picture_gather_bench
new=$2/bench/vesk_picture_gather_bench
filter=${3:-_avx}
runs=${RUNS:-3}
for tool in "$old" "$new"; do
  [ -x "$tool" ] || { echo "picture_levels.sh: $tool is missing (build it first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((run = 0; run < runs; run++)); do
  order=(old new)
  ((run % 2 == 0)) || order=(new old)
  for which in "${order[@]}"; do
    tool=$old
    [ "$which" = old ] || tool=$new
    "$tool" --benchmark_filter="$filter" --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null \
      >"$work/$which.$run.json"
  done
done
python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
rates = {}
for which in ("old", "new"):
    for run in range(runs):
        for b in json.load(open(f"{work}/{which}.{run}.json"))["benchmarks"]:
            if "Gsamples" in b:
                rates.setdefault(b["name"].removeprefix("pictureGather/"), {}).setdefault(which, []).append(b["Gsamples"])
print(f"{'benchmark':44} {'old G/s':>8} {'new G/s':>8} {'new/old':>8}   (median of {runs}, thread CPU time)")
for name, r in rates.items():
    o, n = statistics.median(r.get("old", [0])), statistics.median(r.get("new", [0]))
    print(f"{name:44} {o:8.3f} {n:8.3f} {n / o if o else 0:8.2f}")
PY
