#!/usr/bin/env bash
# Installs, upgrades and uninstalls the release's MSI under Wine, in a Wine
# prefix of its own, and checks each step as a studio's deployment would see
# it:
#   1. msiexec /i /qn INSTALLDIR=... writes a module byte-identical to the
#      release's, which loads and answers (vesk_module_check), and an
#      Add/Remove Programs entry with the product's name, version and maker;
#   2. the package of a higher version, installed over it with no folder
#      given, leaves exactly one module, the newer one, in the same folder,
#      and only the newer entry;
#   3. msiexec /x removes the module, our folder, the entry and the
#      remembered folder, and leaves a file beside our folder alone;
#   The OpenFX plug-in, a feature of its own, goes into Common Files\OFX\
#   Plugins as vesk_Solvane.ofx.bundle, is upgraded with the module and goes
#   on uninstall, leaving another maker's bundle beside it alone.
#   4. installed into the default folder, and then upgraded while a process
#      holds the module loaded (the host is open), the module is never
#      half-written: either the upgrade is refused, or the replacement waits
#      for a restart, which then puts the new module in place.
#
#   tests/release/msi_install_test.sh MSI NEXT_MSI MODULE_CHECK_EXE WORK_DIR
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 MSI NEXT_MSI MODULE_CHECK_EXE WORK_DIR" >&2
  exit 2
fi
msi=$(realpath "$1")
next=$(realpath "$2")
check_exe=$(realpath "$3")
work=$(realpath -m "$4")
old_aex=$(dirname "$msi")/vesk_Solvane.aex
new_aex=$(dirname "$next")/vesk_Solvane.aex
here=$(cd "$(dirname "$0")/../.." && pwd)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
trap stop_wine EXIT
echo "-- creating a Wine prefix in $WINEPREFIX"
"$here/cmake/wine-run.sh" "$WINEPREFIX" --version >/dev/null 2>&1
wineserver -p

drive_c=$WINEPREFIX/drive_c
# Every start with the address space laid out the same way (cmake/wine-run.sh
# says why).
w() { setarch "$(uname -m)" -R wine "$@"; }
win_path() { printf 'Z:%s' "${1//\//\\}"; }
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
version_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" { print $2 }'; }
uninstall_key() { printf 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s' "$1"; }
# One value of a registry key, or nothing when the key or value is missing.
reg_value() {
  w reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
has_key() { w reg query "$1" >/dev/null 2>&1; }
modules() { find "$drive_c" -iname 'vesk_Solvane*.aex' | sort; }
# Wine hands the program's exit status to Linux, which keeps its low 8 bits:
# ERROR_SUCCESS_REBOOT_REQUIRED (3010) arrives as 194.
msiexec_status() {
  local status=0
  w msiexec "$@" >"$work/msiexec.out" 2>&1 || status=$?
  echo "$status"
}
module_check() { w "$check_exe" "$@" 2>&1 | tr -d '\r'; }
# The Win64 OpenFX binary of the release a package belongs to (from the
# bundle's tarball beside it).
ofx_of() {
  tar -xzf "$(ls "$(dirname "$1")"/vesk_Solvane-*-linux-x86-64-ofx.tar.gz)" -O \
    vesk_Solvane.ofx.bundle/Contents/Win64/vesk_Solvane.ofx
}
ofx_plugins() { find "$drive_c" -iname 'vesk_Solvane.ofx' -type f | sort; }
ofx_dir="$drive_c/Program Files/Common Files/OFX/Plugins"
ofx_plugin="$ofx_dir/vesk_Solvane.ofx.bundle/Contents/Win64/vesk_Solvane.ofx"
ofx_of "$msi" >"$work/old.ofx"
ofx_of "$next" >"$work/new.ofx"
mkdir -p "$ofx_dir/other.ofx.bundle/Contents/Win64"
echo "another maker's OpenFX plug-in" >"$ofx_dir/other.ofx.bundle/Contents/Win64/other.ofx"

old_code=$(product_code "$msi")
new_code=$(product_code "$next")
old_version=$(version_of "$msi")
new_version=$(version_of "$next")
echo "-- $old_version ($old_code), then $new_version ($new_code)"
[ "$old_code" != "$new_code" ] || fail "both packages have the product code $old_code"

# 1. Install into a folder given on the command line (with a space in it).
custom_dir="$drive_c/Test Plugins/Tarnwick"
mkdir -p "$drive_c/Test Plugins"
echo "another maker's plug-in" >"$drive_c/Test Plugins/other.aex"
status=$(msiexec_status /i "$(win_path "$msi")" /qn 'INSTALLDIR=C:\Test Plugins\Tarnwick\')
[ "$status" = 0 ] && pass "msiexec /i INSTALLDIR=... succeeded" || fail "msiexec /i exited with $status"
if cmp -s "$custom_dir/vesk_Solvane.aex" "$old_aex"; then
  pass "the installed module is the release's, byte for byte"
else
  fail "no module identical to $old_aex in $custom_dir: $(modules)"
fi
out=$(module_check 'C:\Test Plugins\Tarnwick\vesk_Solvane.aex') && status=0 || status=$?
echo "$out" | sed 's/^/      /'
if [ "$status" = 0 ] && grep -q "^global set-up: version $old_version stage 3" <<<"$out" &&
  grep -q "^version resource: $old_version \"vesk_Solvane\" by \"Tarnwick\"" <<<"$out"; then
  pass "the installed module loads, finds its exports, answers global set-up with $old_version, and its version resource agrees"
else
  fail "the installed module did not answer as $old_version (status $status)"
fi
key=$(uninstall_key "$old_code")
name=$(reg_value "$key" DisplayName)
display_version=$(reg_value "$key" DisplayVersion)
publisher=$(reg_value "$key" Publisher)
if [ "$name" = vesk_Solvane ] && [ "$display_version" = "$old_version" ] && [ "$publisher" = Tarnwick ]; then
  pass "Add/Remove Programs lists \"$name\" $display_version by $publisher"
else
  fail "Add/Remove Programs entry: name '$name', version '$display_version', publisher '$publisher'"
fi

cmp -s "$ofx_plugin" "$work/old.ofx" && pass "the OpenFX plug-in is in Common Files\\OFX\\Plugins, the release's bytes" ||
  fail "no OpenFX plug-in identical to the release's: $(ofx_plugins)"

# 2. Upgrade: no folder given; the remembered one must be used.
status=$(msiexec_status /i "$(win_path "$next")" /qn)
[ "$status" = 0 ] && pass "the upgrade to $new_version succeeded" || fail "the upgrade exited with $status"
found=$(modules)
if [ "$found" = "$custom_dir/vesk_Solvane.aex" ] && cmp -s "$found" "$new_aex"; then
  pass "exactly one module is installed, the newer one, in the folder given at first install"
else
  fail "after the upgrade the modules are: ${found:-none}"
fi
out=$(module_check 'C:\Test Plugins\Tarnwick\vesk_Solvane.aex') && status=0 || status=$?
[ "$status" = 0 ] && grep -q "^global set-up: version $new_version stage 3" <<<"$out" &&
  pass "the upgraded module answers with $new_version" || fail "the upgraded module says: $out"
if ! has_key "$(uninstall_key "$old_code")" && [ "$(reg_value "$(uninstall_key "$new_code")" DisplayVersion)" = "$new_version" ]; then
  pass "Add/Remove Programs lists only $new_version"
else
  fail "Add/Remove Programs entries after the upgrade are wrong"
fi

[ "$(ofx_plugins)" = "$ofx_plugin" ] && cmp -s "$ofx_plugin" "$work/new.ofx" &&
  pass "exactly one OpenFX plug-in is installed, the newer one" || fail "after the upgrade the OpenFX plug-ins are: $(ofx_plugins)"

# 3. Uninstall.
status=$(msiexec_status /x "$(win_path "$next")" /qn)
[ "$status" = 0 ] && pass "msiexec /x succeeded" || fail "msiexec /x exited with $status"
[ -z "$(modules)" ] && pass "no module is left" || fail "modules left after uninstalling: $(modules)"
[ ! -e "$custom_dir" ] && pass "our folder is removed" || fail "$custom_dir is still there: $(ls -A "$custom_dir")"
[ -f "$drive_c/Test Plugins/other.aex" ] && pass "the other file beside our folder is kept" ||
  fail "uninstalling removed a file it did not install"
[ -z "$(ofx_plugins)" ] && [ ! -e "$ofx_dir/vesk_Solvane.ofx.bundle" ] && pass "the OpenFX bundle is removed" ||
  fail "the OpenFX bundle is still there: $(find "$ofx_dir/vesk_Solvane.ofx.bundle" 2>/dev/null | tr '\n' ' ')"
[ -f "$ofx_dir/other.ofx.bundle/Contents/Win64/other.ofx" ] && pass "another maker's OpenFX bundle is kept" ||
  fail "uninstalling removed another maker's OpenFX bundle"
if has_key "$(uninstall_key "$new_code")" || has_key 'HKLM\Software\Tarnwick\vesk_Solvane'; then
  fail "the uninstall left registry keys behind"
else
  pass "the Add/Remove Programs entry and the remembered folder are gone"
fi

# 4. Default folder, then an upgrade while the module is loaded.
default_dir="$drive_c/Program Files/Adobe/Common/Plug-ins/7.0/MediaCore/Tarnwick"
default_win='C:\Program Files\Adobe\Common\Plug-ins\7.0\MediaCore\Tarnwick\vesk_Solvane.aex'
status=$(msiexec_status /i "$(win_path "$msi")" /qn)
if [ "$status" = 0 ] && cmp -s "$default_dir/vesk_Solvane.aex" "$old_aex"; then
  pass "without INSTALLDIR the module goes into the host's shared plug-ins folder, in Tarnwick"
else
  fail "the default install (status $status) left: $(modules)"
fi
flag=$work/release-the-module
rm -f "$flag"
w "$check_exe" "$default_win" --hold-until "$(win_path "$flag")" >"$work/hold.out" 2>&1 &
holder=$!
for _ in $(seq 600); do
  grep -q "holding" "$work/hold.out" 2>/dev/null && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.1
done
if grep -q "holding" "$work/hold.out"; then
  status=$(msiexec_status /i "$(win_path "$next")" /qn)
  on_disk=$default_dir/vesk_Solvane.aex
  pending=$(reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)
  case $status in
    194)
      if cmp -s "$on_disk" "$old_aex" && [[ $pending == *"MediaCore\\Tarnwick\\vesk_Solvane.aex"* ]]; then
        pass "while loaded: the installer asked for a restart (3010), the loaded module is intact and its replacement is scheduled"
      else
        fail "while loaded: a restart was asked for, but the module on disk is not the old one or nothing is scheduled ($pending)"
      fi
      touch "$flag"
      wait "$holder" || true
      # The restart runs the scheduled renames. (No "wineserver -w": the
      # server is persistent and would never be waited out.)
      setarch "$(uname -m)" -R wineboot -r >/dev/null 2>&1 || true
      if [ "$(modules)" = "$on_disk" ] && cmp -s "$on_disk" "$new_aex"; then
        pass "after the restart the newer module is in place, alone"
      else
        fail "after the restart the modules are: $(modules)"
      fi
      ;;
    0)
      cmp -s "$on_disk" "$new_aex" && pass "while loaded: the module was replaced whole" ||
        fail "while loaded: success reported, but the module on disk is not the new one"
      ;;
    *)
      cmp -s "$on_disk" "$old_aex" && pass "while loaded: the installer refused (status $status) and left the module whole" ||
        fail "while loaded: the installer failed with $status and the module on disk is neither version"
      ;;
  esac
  touch "$flag"
  wait "$holder" 2>/dev/null || true
else
  fail "the module could not be held loaded: $(cat "$work/hold.out")"
  kill "$holder" 2>/dev/null || true
fi

if [ "$failures" -ne 0 ]; then
  echo "msi_install_test: $failures check(s) failed"
  exit 1
fi
echo "msi_install_test: every check passed"
