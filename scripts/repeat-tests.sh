#!/usr/bin/env bash
# repeat-tests.sh [-n ROUNDS] [--busy] [--native-only | --windows-only]
#
# Runs the native suites and the Windows suite under Wine round after round,
# each Windows round on a freshly created Wine prefix as on a new CI machine,
# and reports every test that ever failed or hung, with the rounds it did so
# in. --busy keeps the machine loaded meanwhile with a parallel build of the
# module's sources (without ccache) in a throw-away folder. Every round's log
# is kept in $VESK_REPEAT_LOGS (default out/repeat). Exits non-zero when any
# test failed in any round.
#
# Builds first: the native tree in ${VESK_NATIVE_BUILD_DIR:-build}, the
# Windows tree through scripts/test-windows.sh in
# ${VESK_WINDOWS_BUILD_DIR:-build-win}.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=20
busy=0
native=1
windows=1
while [ $# -gt 0 ]; do
  case $1 in
    -n) rounds=$2; shift 2 ;;
    --busy) busy=1; shift ;;
    --native-only) windows=0; shift ;;
    --windows-only) native=0; shift ;;
    *) echo "usage: $0 [-n ROUNDS] [--busy] [--native-only | --windows-only]" >&2; exit 2 ;;
  esac
done

native_build=${VESK_NATIVE_BUILD_DIR:-build}
windows_build=${VESK_WINDOWS_BUILD_DIR:-build-win}
logs=${VESK_REPEAT_LOGS:-out/repeat}
mkdir -p "$logs"
summary=$logs/summary.txt
: >"$summary"
jobs=$(nproc)

if [ "$native" = 1 ]; then
  cmake -S . -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$native_build" -j "$jobs"
fi

busy_pid=
stop_busy() {
  if [ -n "$busy_pid" ]; then
    kill -- "-$busy_pid" 2>/dev/null || true
    wait "$busy_pid" 2>/dev/null || true
    busy_pid=
  fi
}
trap stop_busy EXIT
if [ "$busy" = 1 ]; then
  # Its own process group, so that stopping it stops the compilers too.
  set -m
  (
    busy_dir=$logs/busy-build
    cmake -S . -B "$busy_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_BENCH=OFF >/dev/null
    while :; do
      CCACHE_DISABLE=1 cmake --build "$busy_dir" -j "$jobs" --clean-first --target vesk_core >/dev/null 2>&1 || true
    done
  ) &
  busy_pid=$!
  set +m
fi

# Reads a CTest log: "<test> <Failed|Timeout|...>" for each test that did not
# pass, and how many tests ran.
failures_of() { sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1 \2/p' "$1"; }
count_of() { sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -1; }

total_tests=0
total_failures=0
record() {  # record ROUND SUITE LOG STATUS
  local round=$1 suite=$2 log=$3 status=$4 ran
  ran=$(count_of "$log")
  total_tests=$((total_tests + ${ran:-0}))
  if [ -z "$ran" ]; then
    echo "round $round $suite: no test summary (exit $status), see $log" | tee -a "$summary"
    total_failures=$((total_failures + 1))
    return
  fi
  local n=0 line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    echo "round $round $suite: $line" | tee -a "$summary"
    n=$((n + 1))
  done < <(failures_of "$log")
  total_failures=$((total_failures + n))
  if [ "$n" = 0 ] && [ "$status" != 0 ]; then
    echo "round $round $suite: exit $status with every test passed, see $log" | tee -a "$summary"
    total_failures=$((total_failures + 1))
  fi
  echo "round $round $suite: $ran tests, $n failed" >&2
}

for round in $(seq 1 "$rounds"); do
  echo "==== round $round of $rounds ($(date +%T), load $(cut -d" " -f1-3 /proc/loadavg))" >&2
  if [ "$native" = 1 ]; then
    log=$logs/round-$round-native.log
    status=0
    ctest --test-dir "$native_build" --output-on-failure -j "$jobs" --timeout 90 >"$log" 2>&1 || status=$?
    record "$round" native "$log" "$status"
  fi
  if [ "$windows" = 1 ]; then
    log=$logs/round-$round-windows.log
    # A new machine's prefix: created by the run itself.
    rm -rf "$windows_build/wineprefix" "$windows_build/wineprefix.lock"
    status=0
    VESK_WINDOWS_BUILD_DIR=$windows_build scripts/test-windows.sh >"$log" 2>&1 || status=$?
    record "$round" windows "$log" "$status"
  fi
done
stop_busy

echo "rounds: $rounds, tests run: $total_tests, failures: $total_failures" | tee -a "$summary"
[ "$total_failures" = 0 ]
