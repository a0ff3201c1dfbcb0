#!/usr/bin/env bash
# The release's files besides SHA256SUMS, one name a line, downloads first:
# the one list that scripts/package.sh checksums and shows, and that the
# release test holds dist/, SHA256SUMS, the README and the guide to.
#
#   packaging/release_files.sh NAME VERSION
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: packaging/release_files.sh NAME VERSION" >&2; exit 2; }
name=$1
version=$2
# What users download: the installer, the zip, the OpenFX bundle for Linux.
echo "$name-$version-win64.msi"
echo "$name-$version-win64.zip"
echo "$name-$version-linux-x86-64-ofx.tar.gz"
# Beside them: the module on its own (what the zip and the installer carry)
# and its debug information, for reading crash reports.
echo "$name.aex"
echo "$name.aex.debug"
