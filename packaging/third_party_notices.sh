#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES for the release to standard output, from the link
# maps of its Windows binaries (the module and the OpenFX plug-in, which are
# linked the same way): every library archive the linker took a member from, and every startup
# object it loaded, is traced to the Debian package that installed it, and
# that package's copyright file (the licences of what it ships) goes into the
# notices. The GNU GPL version 3 follows, which the GCC runtime's licence
# (with its Runtime Library Exception, quoted in the copyright file) refers
# to. The list of libraries is never written by hand, so a library linked in
# tomorrow cannot be missed.
#
#   packaging/third_party_notices.sh PRODUCT MAP...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: packaging/third_party_notices.sh PRODUCT MAP..." >&2; exit 2; }
product=$1
shift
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
for f in $inputs; do
  owner=$(dpkg-query -S "$f" 2>/dev/null | head -n1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "third_party_notices.sh: $f belongs to no installed package; its licence is unknown" >&2
    exit 1
  fi
  files_of[$owner]+=" $(basename "$f")"
done
packages=$(printf '%s\n' "${!files_of[@]}" | LC_ALL=C sort)

rule() { printf '%s\n' "================================================================================"; }

echo "THIRD-PARTY NOTICES for $product"
echo
echo "$product's Windows binaries (the module and the OpenFX plug-in) are linked"
echo "statically with parts of the following libraries, which are distributed"
echo "under their own licences, given in full below. The list was made from the"
echo "binaries' link maps; each library is named with the Debian package it was"
echo "built from. The Linux OpenFX plug-in links no library statically: it uses"
echo "the system's C and C++ runtimes."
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
echo "ZPL and public-domain terms stated in its copyright file."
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
