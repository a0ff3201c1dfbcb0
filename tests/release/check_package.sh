#!/usr/bin/env bash
# Checks what scripts/package.sh made, file by file, as a user and a studio
# would receive it: the checksums hold; the module is small, stripped, exports
# exactly its two effects' entry points and the registration, carries both
# effects' property lists, names its debug file (whose checksum
# it carries) and says its version in its version resource; the zip and the
# installer carry that same module, and the zip the licences and the guide
# with every picture the guide shows, also as one HTML page that holds them;
# the OpenFX bundle (in the zip and the
# Linux tarball, the same bytes) carries both binaries, each exporting only
# OpenFX's two entry points, the Windows one needing only Windows' DLLs, and
# the installer carries the Win64 one; the guide in the zip says this
# release's version and support address, with no placeholder left.
#
#   tests/release/check_package.sh DIST_DIR EXPECTED_FILE_VERSION
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DIST_DIR EXPECTED_FILE_VERSION (e.g. 1.0.0.1)" >&2
  exit 2
fi
dist=$(realpath "$1")
expected=$2
version=${expected%.*}
aex=$dist/vesk_Solvane.aex
zip=$dist/vesk_Solvane-$version-win64.zip
msi=$dist/vesk_Solvane-$version-win64.msi
ofx_tarball=$dist/vesk_Solvane-$version-linux-x86-64-ofx.tar.gz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

# The release is the list packaging/release_files.sh keeps, and SHA256SUMS
# over exactly those files; the README and (below) the zip's guide name every
# one of them.
here=$(cd "$(dirname "$0")/../.." && pwd)
mapfile -t listed < <("$here/packaging/release_files.sh" vesk_Solvane "$version")
for f in "${listed[@]}" SHA256SUMS; do
  [ -f "$dist/$f" ] || { echo "FAIL: $dist/$f is missing"; exit 1; }
done
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS holds for the ${#listed[@]} files" ||
  fail "SHA256SUMS does not match the files"
summed=$(awk '{ sub(/^\*/, "", $2); print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')
[ "$summed" = "$(printf '%s ' "${listed[@]}")" ] && pass "SHA256SUMS lists exactly the release's files" ||
  fail "SHA256SUMS lists $summed"
names_every_file() {
  local unnamed
  unnamed=$(for f in "${listed[@]}"; do grep -qF "$f" "$1" || echo "$f"; done | tr '\n' ' ')
  [ -z "$unnamed" ] && pass "$2 names every release file" || fail "$2 does not name $unnamed"
}
names_every_file "$here/README.md" README.md

size=$(stat -c %s "$aex")
[ "$size" -le 1048576 ] && pass "the module is $size bytes (at most 1 MiB)" || fail "the module is $size bytes, over 1 MiB"

objdump=x86_64-w64-mingw32-objdump
exports=$($objdump -p "$aex" | sed -n 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_]*\)$/\1/p' | sort | tr '\n' ' ')
[ "$exports" = "EffectMain LensEffectMain PluginDataEntryFunction2 " ] && pass "exports: $exports" ||
  fail "the module exports '$exports'"
python3 "$here/tests/release/check_pipl.py" "$aex" "$exports" &&
  pass "the property lists 16000 and 16100 name both effects and their exported entry points" ||
  fail "the module's property lists are not the two effects'"
sections=$($objdump -h "$aex" | awk '$2 ~ /^\./ { print $2 }')
if grep -q '^\.debug' <<<"$sections"; then
  fail "the module still carries debug sections"
else
  pass "the module is stripped"
fi
$objdump -h "$aex.debug" | grep -q ' \.debug_info ' && pass "the debug file holds the debug information" ||
  fail "the debug file has no .debug_info"

# The debug link: the debug file's name, padded to four bytes, then the CRC-32
# of its contents; a debugger refuses a debug file whose CRC differs.
x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/link" "$aex" "$work/ignored" 2>/dev/null ||
  true
python3 - "$work/link" "$aex.debug" <<'EOF' && pass "the debug link names vesk_Solvane.aex.debug with its CRC" || fail "the debug link is missing or wrong"
import struct, sys, zlib
try:
    link = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(1)
name = link[: link.index(b"\0")]
(crc,) = struct.unpack("<I", link[-4:])
sys.exit(0 if name == b"vesk_Solvane.aex.debug" and crc == zlib.crc32(open(sys.argv[2], "rb").read()) else 1)
EOF

# The fixed part of the version resource (signature 0xFEEF04BD), and the
# string table's texts, as Windows reads them.
python3 - "$aex" "$expected" <<'EOF' && pass "the version resource says $expected, \"vesk_Solvane\" by Tarnwick" || fail "the version resource is missing or says another version"
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit(1)
_sig, _struc, fms, fls, pms, pls = struct.unpack_from("<6I", data, at)
def four(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
def has(key, value):
    k = (key + "\0").encode("utf-16-le")
    v = (value + "\0").encode("utf-16-le")
    i = data.find(k)
    if i < 0:
        return False
    # The value follows its key after padding to a 32-bit boundary.
    return data.find(v, i + len(k), i + len(k) + 4 + len(v)) >= 0
want = sys.argv[2]
ok = four(fms, fls) == want and four(pms, pls) == want
ok = ok and has("FileVersion", want) and has("ProductVersion", want)
ok = ok and has("ProductName", "vesk_Solvane") and has("CompanyName", "Tarnwick")
ok = ok and has("OriginalFilename", "vesk_Solvane.aex")
sys.exit(0 if ok else 1)
EOF

# The zip.
mkdir "$work/zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/zip"
top=$work/zip/vesk_Solvane-$version-win64
if [ "$(ls -A "$work/zip")" = "vesk_Solvane-$version-win64" ]; then
  pass "the zip unpacks into one folder, vesk_Solvane-$version-win64"
else
  fail "the zip's top level holds: $(ls -A "$work/zip" | tr '\n' ' ')"
fi
cmp -s "$top/vesk_Solvane.aex" "$aex" && pass "the zip holds the same module" || fail "the zip's module differs from $aex"
for f in LICENSE.txt CHANGES.md THIRD-PARTY-NOTICES.txt guide/README.md guide/README.html; do
  [ -s "$top/$f" ] || fail "the zip has no $f"
done
names_every_file "$top/guide/README.md" "the zip's guide"
notices=$top/THIRD-PARTY-NOTICES.txt
if grep -q 'libstdc++\.a' "$notices" && grep -q 'libpthread\.a' "$notices" && grep -q 'libgcc\.a' "$notices" &&
  grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$notices" && grep -q 'GNU GENERAL PUBLIC LICENSE' "$notices" &&
  grep -q 'winpthreads' "$notices"; then
  pass "the notices name libstdc++, libgcc and winpthreads with their licence texts"
else
  fail "THIRD-PARTY-NOTICES lacks a library or a licence text"
fi
# Every line of the release is ours but the compiler's runtimes and the FFT: the notices
# list those and nothing else, however many binaries are linked.
sources=$(sed -n 's/^  .* (source package \([^)]*\)):.*/\1/p' "$notices" | sort -u | tr '\n' ' ')
[ "$sources" = "gcc-mingw-w64 kissfft mingw-w64 " ] && pass "the notices name only the runtimes of GCC and mingw-w64, and KISS FFT" ||
  fail "THIRD-PARTY-NOTICES names the source packages $sources"

# The OpenFX bundle: the same in the zip and the tarball, both binaries,
# nothing exported but the two entry points, and both effects behind them.
bundle=vesk_Solvane.ofx.bundle
mkdir "$work/tar"
tar -xzf "$ofx_tarball" -C "$work/tar"
[ "$(ls -A "$work/tar")" = "$bundle" ] && pass "the tarball unpacks into $bundle" ||
  fail "the tarball's top level holds: $(ls -A "$work/tar" | tr '\n' ' ')"
diff -r "$top/$bundle" "$work/tar/$bundle" >/dev/null && pass "the zip and the tarball carry the same bundle" ||
  fail "the zip's bundle differs from the tarball's"
win_ofx=$top/$bundle/Contents/Win64/vesk_Solvane.ofx
linux_ofx=$top/$bundle/Contents/Linux-x86-64/vesk_Solvane.ofx
exports=$(x86_64-w64-mingw32-objdump -p "$win_ofx" 2>/dev/null |
  sed -n 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_]*\)$/\1/p' | sort | tr '\n' ' ')
[ "$exports" = "OfxGetNumberOfPlugins OfxGetPlugin " ] && pass "the Win64 binary exports only OfxGetPlugin and OfxGetNumberOfPlugins" ||
  fail "the Win64 binary exports: $exports"
imports=$(x86_64-w64-mingw32-objdump -p "$win_ofx" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
strays=$(grep -viE '^(kernel32|msvcrt|user32|gdi32|ole32|oleaut32|advapi32|d3d11|dxgi|d3dcompiler_47|windowscodecs|shell32|ws2_32|bcrypt|api-ms-win-.*)\.dll$' <<<"$imports" || true)
[ -z "$strays" ] && pass "the Win64 binary needs only Windows' own DLLs" || fail "the Win64 binary imports $strays"
linux_exports=$(nm -D --defined-only "$linux_ofx" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$linux_exports" = "OfxGetNumberOfPlugins OfxGetPlugin " ] &&
  pass "the Linux binary exports only OfxGetPlugin and OfxGetNumberOfPlugins" || fail "the Linux binary exports: $linux_exports"
# Both effects, by the identifiers saved projects hold, asked of the Linux
# binary as a host asks: loaded, counted and listed, nothing else run.
plugins=$(python3 - "$linux_ofx" <<'PY'
import ctypes, sys
class OfxPlugin(ctypes.Structure):
    _fields_ = [("pluginApi", ctypes.c_char_p), ("apiVersion", ctypes.c_int), ("pluginIdentifier", ctypes.c_char_p),
                ("pluginVersionMajor", ctypes.c_uint), ("pluginVersionMinor", ctypes.c_uint),
                ("setHost", ctypes.c_void_p), ("mainEntry", ctypes.c_void_p)]
lib = ctypes.CDLL(sys.argv[1])
lib.OfxGetPlugin.restype = ctypes.POINTER(OfxPlugin)
print(" ".join(lib.OfxGetPlugin(i).contents.pluginIdentifier.decode() for i in range(lib.OfxGetNumberOfPlugins())))
PY
) || plugins="(the binary did not load: $plugins)"
[ "$plugins" = "tarnwick.vesk_Solvane tarnwick.vesk_Solvane.lens" ] &&
  pass "the bundle holds two plug-ins: $plugins" || fail "the bundle's plug-ins are: $plugins"
# The guide's "What each system needs" names the newest glibc and libstdc++
# symbol versions the Linux binary asks for; a new call that needs a newer
# one must change the guide too.
newest() { objdump -T "$linux_ofx" | grep -o "$1[0-9.]*" | sort -uV | tail -n1; }
glibc=$(newest GLIBC_2)
glibcxx=$(newest GLIBCXX_3)
[ -n "$glibc" ] && [ -n "$glibcxx" ] && grep -qF "glibc ${glibc#GLIBC_} or later" "$top/guide/README.md" &&
  grep -qF "\`$glibcxx\`" "$top/guide/README.md" &&
  pass "the Linux binary needs $glibc and $glibcxx, as the guide says" ||
  fail "the Linux binary needs ${glibc:-no glibc} and ${glibcxx:-no libstdc++}; the guide says otherwise"

grep -q "^## $version" "$top/CHANGES.md" && pass "CHANGES describes $version" || fail "CHANGES has no section for $version"
missing=0
pictures=0
while read -r picture; do
  pictures=$((pictures + 1))
  [ -f "$top/guide/$picture" ] || { fail "the guide shows $picture, which the zip lacks"; missing=1; }
done < <(grep -o '!\[[^]]*\]([^)]*)' "$top/guide/README.md" | sed 's/.*](\(.*\))/\1/')
if [ "$pictures" -ge 10 ] && [ "$missing" = 0 ]; then
  pass "the guide and the $pictures pictures it shows are in the zip"
else
  [ "$pictures" -ge 10 ] || fail "the guide shows only $pictures pictures"
fi

# The guide as one HTML page: every picture the Markdown shows is inside it,
# byte for byte the PNG beside the Markdown, it loads nothing from anywhere
# else, and each of its links to a section finds that section.
python3 - "$top/guide" <<'EOF' && pass "guide/README.html is one page with every picture inside and working section links" ||
import base64, os, re, sys
folder = sys.argv[1]
try:
    page = open(os.path.join(folder, "README.html"), encoding="utf-8").read()
except OSError:
    print("  no guide/README.html")
    sys.exit(1)
markdown = open(os.path.join(folder, "README.md"), encoding="utf-8").read()
shown = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", markdown)
embedded = re.findall(r'<img\b[^>]*\bsrc="data:image/png;base64,([^"]+)"', page)
ok = len(shown) >= 10 and len(embedded) == len(shown)
if not ok:
    print("  the Markdown shows %d pictures, the page holds %d" % (len(shown), len(embedded)))
for picture, data in zip(shown, embedded):
    if base64.b64decode(data) != open(os.path.join(folder, picture), "rb").read():
        print("  the page's picture differs from", picture)
        ok = False
outside = re.findall(r'\b(?:src|href)="(?!data:|#)([^"]*)"', page)
outside += re.findall(r"<link\b|<script\b|@import|url\(", page)
if outside:
    print("  the page reaches outside itself:", outside[:5])
    ok = False
ids = set(re.findall(r'\bid="([^"]+)"', page))
broken = [a for a in re.findall(r'href="#([^"]+)"', page) if a not in ids]
if broken:
    print("  links to no section:", broken)
    ok = False
sys.exit(0 if ok else 1)
EOF
  fail "guide/README.html is missing, holds other pictures, loads another file or has a broken link"

# The installer: its properties, and the module it carries.
property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v k="$1" '$1 == k { print $2 }'; }
if [ "$(property ProductVersion)" = "$expected" ] && [ "$(property ProductName)" = vesk_Solvane ] &&
  [ "$(property Manufacturer)" = Tarnwick ]; then
  pass "the installer is vesk_Solvane $expected by Tarnwick"
else
  fail "the installer says $(property ProductName) $(property ProductVersion) by $(property Manufacturer)"
fi
msiinfo suminfo "$msi" | grep -q '^Template: x64;1033' && pass "the installer is for x64" ||
  fail "the installer's platform is not x64"
mkdir "$work/msi"
(cd "$work/msi" && msiextract "$msi" >/dev/null)
carried=$(find "$work/msi" -name vesk_Solvane.aex)
[ -n "$carried" ] && cmp -s "$carried" "$aex" && pass "the installer carries the same module" ||
  fail "the installer's module differs from $aex"
carried=$(find "$work/msi" -name vesk_Solvane.ofx)
[ -n "$carried" ] && cmp -s "$carried" "$win_ofx" && pass "the installer carries the same Win64 OpenFX binary" ||
  fail "the installer's OpenFX binary differs from the zip's"

# The zip's guide, Markdown and page, says what this release is and where its
# maker is, from the same build settings as the module and the installer (the
# installer's support link is the module's address): no placeholder is left.
support_url=$(property ARPURLINFOABOUT)
for page in README.md README.html; do
  python3 - "$top/guide/$page" "$version" "$expected" "$support_url" <<'EOF' &&
import html, re, sys
path, version, file_version, url = sys.argv[1:]
raw = open(path, encoding="utf-8").read()
text = html.unescape(re.sub(r"<[^>]+>", "", raw)) if path.endswith(".html") else raw.replace("*", "")
left = re.findall(r"<!--/?[a-z-]+-->", raw) + re.findall(r"<version>", text)
missing = [w for w in ("Version " + version, file_version, url) if w not in text]
if left or missing or not url.startswith("https://"):
    print("  placeholders left:", left[:3], " not shown:", missing)
    sys.exit(1)
EOF
    pass "the zip's guide/$page says version $version ($expected) and $support_url, with no placeholder left" ||
    fail "the zip's guide/$page keeps a placeholder or lacks the version or support address"
done

if [ "$failures" -ne 0 ]; then
  echo "check_package: $failures check(s) failed"
  exit 1
fi
echo "check_package: every check passed"
