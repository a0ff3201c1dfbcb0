#!/usr/bin/env bash
# Puts together the release's OpenFX bundle, vesk_Solvane.ofx.bundle, with
# both binaries, and its Linux tarball:
#   OUT/vesk_Solvane.ofx.bundle/Contents/Win64/vesk_Solvane.ofx         from
#       the Windows build WIN_BUILD (already built), stripped;
#   OUT/vesk_Solvane.ofx.bundle/Contents/Linux-x86-64/vesk_Solvane.ofx  from
#       a native Release build of its own in LINUX_BUILD, stripped;
#   TARBALL  the bundle as a .tar.gz, in a fixed order, owned by root, every
#       time the commit's (SOURCE_DATE_EPOCH, which the caller sets).
# The settings are the release build's (-DVESK_VERSION=... and so on).
#
#   packaging/ofx_bundle.sh WIN_BUILD LINUX_BUILD OUT TARBALL [-DSETTING=VALUE ...]
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: packaging/ofx_bundle.sh WIN_BUILD LINUX_BUILD OUT TARBALL [-DSETTING=VALUE ...]" >&2; exit 2; }
win=$1 linux=$2 out=$3 tarball=$4
shift 4
: "${SOURCE_DATE_EPOCH:?packaging/ofx_bundle.sh needs SOURCE_DATE_EPOCH}"
bundle=vesk_Solvane.ofx.bundle
binary=vesk_Solvane.ofx

# The Linux binary: only the plug-in's target, paths mapped out as in the
# Windows build, no debug information.
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_REPRODUCIBLE=ON -DVESK_BUILD_TESTS=OFF \
  -DVESK_BUILD_BENCH=OFF -DVESK_PORTS=OFF "$@" >/dev/null
cmake --build "$linux" --target vesk_solvane_ofx >/dev/null

rm -rf "$out/$bundle"
mkdir -p "$out/$bundle/Contents/Win64" "$out/$bundle/Contents/Linux-x86-64"
x86_64-w64-mingw32-strip --strip-all -o "$out/$bundle/Contents/Win64/$binary" \
  "$win/ports/ofx/$bundle/Contents/Win64/$binary"
strip --strip-all -o "$out/$bundle/Contents/Linux-x86-64/$binary" \
  "$linux/ports/ofx/$bundle/Contents/Linux-x86-64/$binary"
chmod 0755 "$out/$bundle/Contents/Win64/$binary" "$out/$bundle/Contents/Linux-x86-64/$binary"
find "$out/$bundle" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

rm -f "$tarball"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX \
  --format=gnu -C "$out" -cf - "$bundle" | gzip -9n >"$tarball"
touch -d "@$SOURCE_DATE_EPOCH" "$tarball"
