#!/usr/bin/env bash
# The main job in one command: install what the native build needs and is
# missing (not the Windows, release, ports or farm tools), build the
# command-line renderer, render the demo contact sheet and say where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target solvane
mkdir -p out
build/cli/solvane demo out/demo.png
echo
echo "The contact sheet is at $(pwd)/out/demo.png"
