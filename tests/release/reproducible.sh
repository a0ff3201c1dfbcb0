#!/usr/bin/env bash
# Builds the release a second time from a clean clone in another folder and
# compares it with DIST_DIR byte for byte. Uncommitted changes to tracked
# files go into the clone too (as an unnamed commit of the working tree), and
# both builds take the time of HEAD's commit, so the check also holds while
# work is in progress.
#
#   tests/release/reproducible.sh DIST_DIR WORK_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DIST_DIR WORK_DIR" >&2
  exit 2
fi
dist=$(realpath "$1")
work=$(realpath -m "$2")
cd "$(dirname "$0")/../.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
tree=$(git stash create 2>/dev/null || true)
rm -rf "$work"
mkdir -p "$work"
clone=$work/another-folder/vesk_Solvane
git clone --quiet --no-local "$PWD" "$clone"
git -C "$clone" fetch --quiet "$PWD" "${tree:-HEAD}"
git -C "$clone" checkout --quiet --detach FETCH_HEAD
echo "-- building the release again in $clone"
"$clone/scripts/package.sh" >"$work/package.log" 2>&1 || {
  tail -n 40 "$work/package.log"
  echo "FAIL: the second build failed"
  exit 1
}

failures=0
for f in $(cd "$dist" && ls); do
  if cmp -s "$dist/$f" "$clone/dist/$f"; then
    echo "ok:   $f is the same, byte for byte"
  else
    echo "FAIL: $f differs between the two builds ($(cmp "$dist/$f" "$clone/dist/$f" 2>&1 | head -n1))"
    failures=$((failures + 1))
  fi
done
extra=$(cd "$clone/dist" && ls | grep -vxF -f <(cd "$dist" && ls) || true)
[ -z "$extra" ] || { echo "FAIL: only the second build made: $extra"; failures=$((failures + 1)); }
if [ "$failures" -ne 0 ]; then
  echo "reproducible: $failures file(s) differ"
  exit 1
fi
echo "reproducible: both builds gave the same $(cd "$dist" && ls | wc -l) files"
