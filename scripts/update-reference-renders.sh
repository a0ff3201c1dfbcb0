#!/usr/bin/env bash
# Regenerates the pinned reference renders' digests (tests/data/reference_renders.txt)
# after a deliberate change to the filter, and keeps every picture whose digest
# changed in out/reference-changes/ so that the change can be looked at before
# it is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VESK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vesk_cli_tests solvane
changes="$PWD/out/reference-changes"
rm -rf "$changes"
mkdir -p "$changes"
VESK_UPDATE_REFERENCES="$changes" "$build/tests/cli/vesk_cli_tests" \
  --gtest_filter='ReferenceRenders.*' | grep '^changed:' || echo "no picture changed"
cp "$changes/digests.txt" tests/data/reference_renders.txt
rm "$changes/digests.txt"
echo "digests written to tests/data/reference_renders.txt; changed pictures in $changes"
