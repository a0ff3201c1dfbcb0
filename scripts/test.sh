#!/usr/bin/env bash
# Builds everything and runs every test: the native suites, the GEGL
# operation and the frei0r filter in gegl, ffmpeg and melt, the OpenFX
# plug-in in a test host of our own, every target built at -O3 (Unix
# Makefiles, Release) and with clang too, the same suites under
# AddressSanitizer + UndefinedBehaviorSanitizer, the concurrency suites (the
# stress test briefly) under ThreadSanitizer, the fuzz targets briefly, the
# Windows module's suites under Wine, the release: its package built twice
# and compared, and installed, upgraded and uninstalled under Wine, and last
# the render farm, a Slurm cluster of its own (so it runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
stage() { printf '\n==== %s ====\n' "$*"; }

# Time limits per test. The slowest native test takes a few seconds; each
# test program's watchdog (VESK_TEST_WATCHDOG_SECONDS) ends a hung test first
# and prints where it was, CTest's timeout is the last resort above it. The
# sanitizers slow everything down several times over.
timeout=90
export VESK_TEST_WATCHDOG_SECONDS=60
sanitized_timeout=400
sanitized_watchdog=300

stage "native build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout "$timeout"

stage "the GEGL operation and the frei0r filter in gegl, ffmpeg and melt"
scripts/test-ports.sh build

stage "OpenFX: the plug-in bundle in a strict test host of our own"
# Its pixels against solvane render, regions, tiles, half scale, failures,
# and the host behaviours real hosts showed. The Win64 binary runs in the same
# host under Wine in the Windows stage; the sanitizer stages run it too (the
# ThreadSanitizer stage its tests labelled concurrency).
ctest --test-dir build --output-on-failure -L ofx --no-tests=error --timeout "$timeout"

stage "Release build, Unix Makefiles (every target; unit and shader tests)"
# The other common way to build, and the first a new user or a packager
# tries: CMake's default generator and -O3. Every target is built, since
# GCC raises some warnings at -O3 only and this generator trips over a file
# made in one folder and used from another; of the tests only those whose
# result differs there (the SIMD kernels' bit-for-bit equality at -O3) run,
# to keep CI short.
cmake -S . -B build-release -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$jobs"
build-release/tests/vesk_unit_tests --gtest_brief=1
build-release/tests/dxbc/vesk_dxbc_tests --gtest_brief=1

stage "clang build with AddressSanitizer + UndefinedBehaviorSanitizer (every target, compile only)"
# The other compiler, in the fuzz targets' configuration: its warnings differ
# from GCC's, and it links its sanitizer runtimes into programs only, which
# the plug-ins must allow for; the plug-ins for other hosts are asked for,
# since a sanitized build leaves them out otherwise. The tests run in the GCC
# builds, so here everything is only built.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVESK_SANITIZE=address,undefined -DVESK_PORTS=ON >/dev/null
cmake --build build-clang -j "$jobs"

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=address,undefined \
  -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  VESK_TEST_WATCHDOG_SECONDS=$sanitized_watchdog \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout "$sanitized_timeout"

stage "ThreadSanitizer (concurrency suites)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=thread \
  -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  VESK_TEST_WATCHDOG_SECONDS=$sanitized_watchdog \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L concurrency --timeout "$sanitized_timeout"

stage "fuzz targets: seeds, regression inputs, then 10 s each"
VESK_JOBS="$jobs" scripts/fuzz.sh 10

if [ -x scripts/test-windows.sh ]; then
  stage "Windows module under Wine"
  scripts/test-windows.sh
fi

stage "release package, reproducibility, install under Wine"
scripts/test-release.sh

stage "render farm: a Slurm job array on a single-node cluster of the test's own"
tests/farm/slurm_test.sh build/cli/solvane
