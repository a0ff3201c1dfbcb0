#!/usr/bin/env bash
# Runs the multi-thread stress test (frames, aborts, UI commands and global
# set-downs from several host threads at once) under ThreadSanitizer for as
# long as asked; prints frames completed, aborted and set-downs survived.
#
#   scripts/stress.sh [SECONDS] [RENDER_THREADS]     (default 60 s, 4 threads)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
threads=${2:-4}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=thread \
  -DVESK_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-tsan -j "${VESK_JOBS:-$(nproc)}" --target vesk_concurrency_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 VESK_STRESS_SECONDS="$seconds" VESK_STRESS_THREADS="$threads" \
  build-tsan/tests/concurrency/vesk_concurrency_tests --gtest_filter='Stress.*'
