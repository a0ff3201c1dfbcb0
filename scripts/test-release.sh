#!/usr/bin/env bash
# The release, checked as it would ship: checks that a placeholder support
# address is refused, builds the package (scripts/package.sh) into dist/,
# checks what each file holds, builds it again from a clean clone in another
# folder and compares the bytes, builds the package of the next version
# through the version setting, and installs, upgrades and uninstalls under
# Wine. The Windows build (build-win, scripts/test-windows.sh) provides
# the program that loads the installed module.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n---- %s ----\n' "$*"; }
windows_build=${VESK_WINDOWS_BUILD_DIR:-build-win}

stage "no release with the placeholder support address"
tests/release/support_url_refused.sh build-pkg/support-url-test
# The packages below are the tests' own, never shipped: they keep the
# placeholder address, which only this setting lets through.
export VESK_ALLOW_PLACEHOLDER_SUPPORT_URL=test

stage "package"
scripts/package.sh
declare -A release=()
while IFS='=' read -r key value; do
  [ -n "$key" ] && release[$key]=$value
done <build-pkg/vesk_release.txt
version=${release[version]}
tests/release/check_package.sh dist "${release[fileVersion]}"

stage "the same bytes from a clean clone in another folder"
tests/release/reproducible.sh dist build-pkg/reproducible

stage "the next version's package"
IFS=. read -r major minor _patch <<<"$version"
if [ "$minor" -lt 15 ]; then next="$major.$((minor + 1)).0"; else next="$((major + 1)).0.0"; fi
scripts/package.sh --dist build-pkg/dist-next "-DVESK_VERSION=$next" >build-pkg/package-next.log 2>&1 ||
  { tail -n 40 build-pkg/package-next.log; exit 1; }

stage "install, upgrade and uninstall under Wine"
if [ ! -f "$windows_build/vesk_module_check.exe" ]; then
  configure=(cmake -S . -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ -f "$windows_build/CMakeCache.txt" ] || configure+=(--toolchain cmake/mingw-w64.cmake)
  "${configure[@]}" >/dev/null
  cmake --build "$windows_build" --target vesk_module_check
fi
tests/release/msi_install_test.sh "dist/vesk_Solvane-$version-win64.msi" \
  "build-pkg/dist-next/vesk_Solvane-$next-win64.msi" "$windows_build/vesk_module_check.exe" build-pkg/install-test
