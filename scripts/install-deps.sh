#!/usr/bin/env bash
# Installs the Debian 12 packages a job needs, when missing.
#
#   scripts/install-deps.sh [GROUP...]
#
#   build     the native build: the library, `solvane`, the test suites and
#             the benchmarks (what scripts/demo.sh needs)
#   windows   the Windows module cross-built and its tests under Wine, and
#             vkd3d, on which the native tests run the gather shader too
#   release   the installer and the package's tools (scripts/package.sh,
#             with windows), gdb for reading crash reports
#   sanitize  clang, for the fuzz targets, the sanitizer builds and the build of
#             every target with clang
#   ports     the GEGL operation and the frei0r filter, and the programs that
#             test them (gegl, ffmpeg, melt)
#   farm      a single-node Slurm cluster for the render-farm test
#   all       every group: what scripts/test.sh needs (the default)
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
           libpng-dev libdeflate-dev libopenexr-dev nlohmann-json3-dev libkissfft-dev"
  [windows]="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             wine wine64 xvfb xauth libgl1-mesa-dri imagemagick
             vkd3d-compiler libvkd3d-dev libvulkan-dev mesa-vulkan-drivers python3"
  [release]="wixl msitools faketime python3 python3-markdown gdb"
  [sanitize]="clang-14 libclang-rt-14-dev python3"
  [ports]="libgegl-dev gegl frei0r-plugins-dev ffmpeg melt python3"
  [farm]="munge slurm-wlm slurmctld slurmd slurm-client python3"
)
order=(build windows release sanitize ports farm)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(all)
packages=()
for g in "${wanted[@]}"; do
  if [ "$g" = all ]; then
    for o in "${order[@]}"; do packages+=(${groups[$o]}); done
  elif [ -n "${groups[$g]+set}" ]; then
    packages+=(${groups[$g]})
  else
    echo "install-deps.sh: no group '$g'; the groups are ${order[*]} and all" >&2
    exit 2
  fi
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
