#!/usr/bin/env bash
# The plug-ins for other hosts in the real programs: the GEGL operation in
# gegl, the frei0r filter in ffmpeg and melt, each checked against
# `solvane render` (ports/tests/hosts_test.sh). Builds what it needs in the
# native build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DVESK_PORTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target solvane vesk_solvane_gegl vesk_solvane_frei0r vesk_frei0r_probe
ports/tests/hosts_test.sh "$build"
