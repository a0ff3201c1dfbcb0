#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES for the release to standard output, from the link
# maps of its Windows binaries (the module and the OpenFX plug-in, which are
# linked the same way): every library archive the linker took a member from, and every startup
# object it loaded, is traced to the Debian package that installed it, and
# that package's copyright file (the licences of what it ships) goes into the
# notices. The GNU GPL version 3 follows, which the GCC runtime's licence
# (with its Runtime Library Exception, quoted in the copyright file) refers
# to. Libraries that are headers only (KISS FFT's C++ template) are compiled
# into our objects instead of linked: the headers each object the maps load
# was compiled from are read from the build's own dependency records (Ninja's
# deps log), and every such header a package other than the runtimes' own
# installed is traced the same way. The list of libraries is never written by
# hand, so a library linked or included tomorrow cannot be missed.
#
#   packaging/third_party_notices.sh PRODUCT BUILD MAP...
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: packaging/third_party_notices.sh PRODUCT BUILD MAP..." >&2; exit 2; }
product=$1
build=$2
shift 2
maps=("$@")
for map in "${maps[@]}"; do
  [ -f "$map" ] || { echo "third_party_notices.sh: no link map at $map" >&2; exit 1; }
done

# Archive members pulled in ("Archive member included to satisfy reference by
# file (symbol)": lines starting with the archive's path), and objects loaded
# by path that are not the module's own.
inputs=$(for map in "${maps[@]}"; do
  sed -n '/^Archive member included/,/^\(Discarded input sections\|Memory Configuration\)/p' "$map" |
    grep -o '^/[^(]*\.a' || true
  grep -o '^LOAD /.*\.o$' "$map" | cut -c6- | grep -v '/CMakeFiles/' || true
done | xargs -r -n1 realpath | LC_ALL=C sort -u)
[ -n "$inputs" ] || { echo "third_party_notices.sh: the link map names no library" >&2; exit 1; }

declare -A files_of=()
declare -A linked_sources=()
owner_of() {
  local owner
  owner=$(dpkg-query -S "$1" 2>/dev/null | head -n1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "third_party_notices.sh: $1 belongs to no installed package; its licence is unknown" >&2
    exit 1
  fi
  printf '%s\n' "$owner"
}
for f in $inputs; do
  owner=$(owner_of "$f")
  files_of[$owner]+=" $(basename "$f")"
  linked_sources[$(dpkg-query -W -f='${source:Package}' "$owner")]=1
done

# Our objects the maps load, as the deps log names them (relative to BUILD).
objects=$(for map in "${maps[@]}"; do grep -E -o '^LOAD ([^/ ][^ ]*/)?CMakeFiles/[^ ]*\.obj$' "$map" | cut -c6- || true; done |
  LC_ALL=C sort -u)
[ -n "$objects" ] || { echo "third_party_notices.sh: the link maps load none of our objects" >&2; exit 1; }
headers=$(ninja -C "$build" -t deps 2>/dev/null | awk -v list="$objects" '
  BEGIN { n = split(list, o, "\n"); for (i = 1; i <= n; i++) wanted[o[i]] = 1 }
  /^[^ ]/ { target = $1; sub(/:$/, "", target); keep = (target in wanted); next }
  keep && $1 ~ /^\/usr\// { print $1 }' | xargs -r -n1 realpath | LC_ALL=C sort -u)
[ -n "$headers" ] || { echo "third_party_notices.sh: the deps log of $build names no system header" >&2; exit 1; }
for f in $headers; do
  owner=$(owner_of "$f")
  # The runtimes' own headers come with the runtimes listed above.
  [ -n "${linked_sources[$(dpkg-query -W -f='${source:Package}' "$owner")]:-}" ] && continue
  files_of[$owner]+=" $(basename "$f")"
done
packages=$(printf '%s\n' "${!files_of[@]}" | LC_ALL=C sort)

rule() { printf '%s\n' "================================================================================"; }

echo "THIRD-PARTY NOTICES for $product"
echo
echo "$product's Windows binaries (the module and the OpenFX plug-in) are linked"
echo "statically with parts of the following libraries, which are distributed"
echo "under their own licences, given in full below. The list was made from the"
echo "binaries' link maps and, for libraries that are headers only and are"
echo "compiled into the binaries, from the build's record of the headers each of"
echo "their objects was compiled from; each library is named with the Debian"
echo "package it came from. The Linux OpenFX plug-in links no library statically:"
echo "it uses the system's C and C++ runtimes, and holds the same compiled-in"
echo "headers as the Windows binaries."
echo
for p in $packages; do
  version=$(dpkg-query -W -f='${Version}' "$p")
  source=$(dpkg-query -W -f='${source:Package}' "$p")
  echo "  $p $version (source package $source):${files_of[$p]}"
done
echo
echo "In short: libstdc++, libgcc and the startup objects of GCC are under the GNU"
echo "GPL version 3 with the GCC Runtime Library Exception, which lets them be"
echo "linked into a program under any licence; the mingw-w64 runtime and its"
echo "import libraries, winpthreads (libpthread) among them, are under the MIT,"
echo "ZPL and public-domain terms stated in its copyright file; KISS FFT, whose"
echo "C++ template computes the Lens effect's transforms, is under the BSD"
echo "three-clause licence."
# Packages built from one source often share one copyright file: each file once.
declare -A packages_of=()
for p in $packages; do
  copyright=$(readlink -f "/usr/share/doc/$p/copyright")
  [ -f "$copyright" ] || { echo "third_party_notices.sh: $p has no copyright file" >&2; exit 1; }
  packages_of[$copyright]+=" $p"
done
for copyright in $(printf '%s\n' "${!packages_of[@]}" | LC_ALL=C sort); do
  echo
  rule
  echo "Copyright and licences of${packages_of[$copyright]}"
  echo "(Debian's $copyright)"
  rule
  echo
  cat "$copyright"
done
echo
rule
echo "GNU GENERAL PUBLIC LICENSE, version 3 (referred to above)"
rule
echo
cat /usr/share/common-licenses/GPL-3
