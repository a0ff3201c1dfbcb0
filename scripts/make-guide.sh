#!/usr/bin/env bash
# Remakes the user guide's pictures (docs/guide/img) with `solvane guide`.
# Run it after a change to the effect, the demo scene, the guide's own scenes
# (cli/guide_scenes.cpp) or the strips: the CLI test GuidePictures fails while
# the committed pictures differ from what solvane makes. The pictures are made in a temporary folder first, so a
# failed run leaves the committed ones alone.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target solvane
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
build/cli/solvane guide "$made"
out=docs/guide/img
mkdir -p "$out"
rm -f "$out"/*.png
cp "$made"/*.png "$out"/
echo
echo "The guide's pictures are in $(pwd)/$out ($(du -sh "$out" | cut -f1))"
