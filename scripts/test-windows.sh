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
cmake/wine-run.sh "$PWD/$build/wineprefix" --version >/dev/null

# One virtual display for the whole run; every test's output goes to the log.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -V -j "$jobs" --timeout 300
