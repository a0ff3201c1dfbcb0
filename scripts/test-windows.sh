#!/usr/bin/env bash
# Cross-builds the Windows module (vesk_Solvane.aex) and the Windows test
# program with mingw-w64, then runs the Windows tests under Wine inside a
# virtual X display (dialogs and Direct3D 11 need one). The build-time tools
# are built natively inside the Windows build folder (build-win/host-tools).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VESK_WINDOWS_BUILD_DIR:-build-win}
jobs=$(nproc)

configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(--toolchain cmake/mingw-w64.cmake)
fi
"${configure[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

echo "-- $(wine --version 2>/dev/null); module: $build/vesk_Solvane.aex"
x86_64-w64-mingw32-objdump -p "$build/vesk_Solvane.aex" |
  sed -n -e 's/^\tDLL Name: /-- imports /p' -e 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_]*\)$/-- exports \1/p'

# Create the throw-away Wine prefix once, before the tests start in parallel.
prefix=$PWD/$build/wineprefix
cmake/wine-run.sh "$prefix" --version >/dev/null

# One Wine server for the whole run, started here and stopped when the script
# ends, and Wine's own background processes (services.exe and the services it
# starts, the desktop's explorer.exe) started once before the tests, with
# their output going nowhere. Wine starts these on demand from whichever
# program needs them first, and they inherit that program's standard error:
# from a test that is CTest's output pipe, which then stays open after the
# test has ended, so CTest waits for the "end" of a test that passed until
# the background processes exit. Without a persistent server they would exit
# a few seconds after the last program ended, and start again, inheriting
# the pipe of the next test, whenever the tests pause. Stopping the server
# also ends anything a test left running in the prefix.
export WINEPREFIX=$prefix
stop_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap stop_wineserver EXIT
wineserver -p

# One virtual display for the whole run (the desktop process needs it from
# the start); every test's output goes to the log. Each test has its own time
# limit (its CTest TIMEOUT), and the test program's watchdog ends a hung test
# before that, printing where it was.
#
# The desktop holder (tests/windows/desktop_holder.cpp) then keeps Wine's
# desktop, and its explorer.exe, up until the server stops. Without it Wine
# closes the desktop a second after each last program has gone, and a test
# starting in that gap starts a new explorer.exe and waits for it: for ten
# seconds or more, once for over a minute, on a busy machine. The tests start
# only once it says it is attached.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  cmake/wine-run.sh "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
  exec 3< <(cmake/wine-run.sh "$WINEPREFIX" "$1/vesk_desktop_holder.exe" </dev/null 2>/dev/null)
  ready=
  read -r -t 120 ready <&3 || true
  case $ready in
    ready*) ;;
    *) echo "test-windows.sh: the desktop holder did not start" >&2; exit 1 ;;
  esac
  exec 3<&-
  exec ctest --test-dir "$1" --output-on-failure -V -j "$2"' bash "$build" "$jobs"
