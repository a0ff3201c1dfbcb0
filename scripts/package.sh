#!/usr/bin/env bash
# Builds the release of this checkout into dist/:
#   vesk_Solvane.aex              the module: a Release build, stripped
#   vesk_Solvane.aex.debug        its debug information (the module names it)
#   vesk_Solvane-V-win64.zip      the module, the OpenFX bundle, the user
#                                 guide (one HTML page and the Markdown),
#                                 LICENSE, THIRD-PARTY-NOTICES and CHANGES
#   vesk_Solvane-V-win64.msi      the per-machine installer (the module; the
#                                 OpenFX plug-in as a feature of its own)
#   vesk_Solvane-V-linux-x86-64-ofx.tar.gz  the OpenFX bundle, for Linux hosts
#   SHA256SUMS                    over the five above
# (packaging/release_files.sh keeps the list).
# Like the README's commands it works on a fresh machine (it installs what it
# needs). Two runs on clean clones of one commit, in any two folders, give the
# same bytes: every time in them is the commit's (SOURCE_DATE_EPOCH), build
# paths are mapped out of the binaries, and the zip and the installer are
# written in a fixed order with derived codes.
#
#   scripts/package.sh [--dist DIR] [--build DIR] [-DSETTING=VALUE ...]
#
# Settings are the build's (VESK_VERSION, VESK_BUILD_NUMBER,
# VESK_SUPPORT_URL); those not given return to their defaults. The default
# support address is a placeholder, which is refused before anything is
# installed or built (packaging/check_support_url.sh): a release names the
# maker's own, -DVESK_SUPPORT_URL=https://... . Only the release tests build
# with the placeholder, and say so: VESK_ALLOW_PLACEHOLDER_SUPPORT_URL=test.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/package.sh [--dist DIR] [--build DIR] [-DSETTING=VALUE ...]" >&2
  exit 2
}
dist=dist
build=build-pkg
settings=()
while [ $# -gt 0 ]; do
  case $1 in
    --dist) [ $# -ge 2 ] || usage; dist=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    -D?*=*) settings+=("$1"); shift ;;
    *) usage ;;
  esac
done
for s in VESK_VERSION VESK_BUILD_NUMBER VESK_SUPPORT_URL; do
  case " ${settings[*]-} " in
    *" -D$s="* | *" -D$s:"*) ;;
    *) settings=("-U$s" "${settings[@]}") ;;
  esac
done

# The support address the build will take: the last one given, or the default.
support_url=$(sed -n 's/^set(VESK_SUPPORT_URL "\([^"]*\)".*/\1/p' CMakeLists.txt)
for s in "${settings[@]}"; do
  case $s in
    -DVESK_SUPPORT_URL=* | -DVESK_SUPPORT_URL:*=*) support_url=${s#*=} ;;
  esac
done
[ -n "$support_url" ] || { echo "package.sh: cannot read VESK_SUPPORT_URL's default from CMakeLists.txt" >&2; exit 1; }
packaging/check_support_url.sh "$support_url"

scripts/install-deps.sh

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
    echo "package.sh: this is not a git checkout; set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null || true)" ]; then
  echo "package.sh: warning: the checkout has changes that are not committed; this package is not the commit's" >&2
fi

# The module. The linker (and objcopy below) stamp the PE header with
# SOURCE_DATE_EPOCH; the module is relinked every time so that the stamp is
# this commit's even when no source changed.
configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g
           -DVESK_REPRODUCIBLE=ON -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF "${settings[@]}")
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(--toolchain cmake/mingw-w64.cmake)
fi
"${configure[@]}" >/dev/null
rm -f "$build/vesk_Solvane.aex" "$build/ports/ofx/vesk_Solvane.ofx.bundle/Contents/Win64/vesk_Solvane.ofx"
cmake --build "$build" --target vesk_Solvane vesk_solvane_ofx

declare -A release=()
while IFS='=' read -r key value; do
  [ -n "$key" ] && release[$key]=$value
done <"$build/vesk_release.txt"
name=${release[name]}
version=${release[version]}
fileVersion=${release[fileVersion]}
maker=${release[maker]}
base="$name-$version-win64"

mkdir -p "$dist"
rm -f "$dist/$name.aex" "$dist/$name.aex.debug" "$dist/$name"-*-win64.zip "$dist/$name"-*-win64.msi "$dist/SHA256SUMS"
rm -f "$dist/$name"-*-linux-x86-64-ofx.tar.gz
objcopy=x86_64-w64-mingw32-objcopy
$objcopy --only-keep-debug "$build/$name.aex" "$dist/$name.aex.debug"
$objcopy --strip-all --add-gnu-debuglink="$dist/$name.aex.debug" "$build/$name.aex" "$dist/$name.aex"

# The OpenFX bundle, with a Linux binary from a native build of its own.
ofxTarball="$name-$version-linux-x86-64-ofx.tar.gz"
packaging/ofx_bundle.sh "$build" "$build/linux" "$build/ofx" "$dist/$ofxTarball" "${settings[@]}"

# The zip: one folder holding the module and what a user needs beside it.
stage="$build/release/$base"
rm -rf "$build/release"
mkdir -p "$stage/guide"
cp "$dist/$name.aex" "$stage/"
cp -a "$build/ofx/$name.ofx.bundle" "$stage/"
cp LICENSE "$stage/LICENSE.txt"
cp CHANGES.md "$stage/CHANGES.md"
packaging/third_party_notices.sh "$name" "$build" "$build/$name.map" "$build/ports/ofx/$name.ofx.map" \
  >"$stage/THIRD-PARTY-NOTICES.txt"
cp -r docs/guide/. "$stage/guide/"
# The guide names the release's version and support address from this
# build's settings, as the module does, so that a user whose host crashed
# still finds the address; then as one HTML page with its pictures inside,
# which a Windows user opens with a double-click (the pictures stay beside
# the Markdown).
packaging/guide_release.py "$build/vesk_release.txt" docs/guide/README.md "$stage/guide/README.md"
packaging/guide_html.py "$stage/guide/README.md" "$stage/guide/README.html"
packaging/write_zip.py "$dist/$base.zip" "$SOURCE_DATE_EPOCH" "$stage"

# The installer. wixl takes neither the package code nor the times from its
# source: it draws a fresh code and reads the clock. Both programs run with
# the clock stopped at the commit's time, and the summary information is
# rewritten with the package code derived from the version. The module's
# file time goes into the cabinet.
read -r productCode packageCode < <(python3 -c '
import sys, uuid
ns = uuid.UUID("6f1d2c7e-93b4-4c55-8a0e-1b7f3d9a2c64")  # the installer codes of this product
v = sys.argv[1]
print(str(uuid.uuid5(ns, "product " + v)).upper(), str(uuid.uuid5(ns, "package " + v)).upper())' "$fileVersion")
touch -d "@$SOURCE_DATE_EPOCH" "$dist/$name.aex"
clock=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
msi="$dist/$base.msi"
faketime -f "$clock" wixl -a x64 \
  -D "Version=$fileVersion" -D "ProductCode=$productCode" -D "PackageCode=$packageCode" \
  -D "Name=$name" -D "Maker=$maker" -D "SupportUrl=${release[supportUrl]}" -D "Module=$dist/$name.aex" \
  -D "OfxPlugin=$build/ofx/$name.ofx.bundle/Contents/Win64/$name.ofx" \
  -o "$msi" packaging/vesk_Solvane.wxs
faketime -f "$clock" msibuild "$msi" -s "$name lens-bokeh effect plug-in $fileVersion" "$maker" "x64;1033" \
  "{$packageCode}"

mapfile -t releaseFiles < <(packaging/release_files.sh "$name" "$version")
(cd "$dist" && sha256sum "${releaseFiles[@]}" >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist/$name.aex" "$dist/$name.aex.debug" "$dist/$base.zip" "$msi" "$dist/SHA256SUMS"
echo
echo "The release of $name $fileVersion is in $(cd "$dist" && pwd):"
(cd "$dist" && ls -l "${releaseFiles[@]}" SHA256SUMS)
