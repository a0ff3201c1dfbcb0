#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one, in turn, for SECONDS seconds
# on top of its corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS 0 only replays the seeds and the regression inputs (what CI does
# first). TARGET is effect, png_reader, exr_reader, options, dxbc_container
# or dxbc_assembler (default: all six).
# The corpus grows in build-fuzz/corpus/<target>/; a failing input is written
# to build-fuzz/artifacts/ and the script stops with its status. A target run
# by hand writes there too, wherever it runs (fuzz/artifact_folder.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(effect png_reader exr_reader options dxbc_container dxbc_assembler)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DVESK_SANITIZE=address,undefined -DVESK_BUILD_FUZZ=ON -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${VESK_JOBS:-$(nproc)}" \
  $(printf ' --target vesk_%s_fuzzer' "${targets[@]}")

python3 fuzz/make_corpus.py build-fuzz/seeds
mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  fuzzer=build-fuzz/fuzz/vesk_${t}_fuzzer
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  mkdir -p "build-fuzz/corpus/$t"
  printf '\n==== fuzz %s: seeds and regressions\n' "$t"
  # The fuzzer's own status decides; grep only trims its output.
  set +e
  "$fuzzer" -runs=0 -timeout=30 -rss_limit_mb=2560 "${dict[@]}" \
    -artifact_prefix=build-fuzz/artifacts/ "build-fuzz/seeds/$t" 2>&1 | grep -E '^#|ERROR|SUMMARY|fuzzer:'
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || exit "$status"
  if [ "$seconds" -gt 0 ]; then
    printf '==== fuzz %s: %s s\n' "$t" "$seconds"
    set +e
    "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix=build-fuzz/artifacts/ "build-fuzz/corpus/$t" "build-fuzz/seeds/$t" 2>&1 |
      grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|fuzzer:|stat::(number_of_executed_units|average_exec_per_sec)|Test unit written'
    status=${PIPESTATUS[0]}
    set -e
    [ "$status" -eq 0 ] || exit "$status"
  fi
done
