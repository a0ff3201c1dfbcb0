#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program of the cross build under Wine, with a throw-away
# WINEPREFIX, logging only Wine's errors. The prefix is created once; concurrent first
# runs (ctest -j) wait on a lock instead of initialising it twice.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
# Wine's own errors stay on (a line or so per test), its notes on unfinished
# parts off: a program that Wine fails to start then says why in the log.
export WINEDEBUG=fixme-all
# Direct3D runs on wined3d here, whose command-stream thread Wine 8.0 was
# seen to leave a Map waiting forever (the caller spinning in
# wined3d_cs_mt_finish on the map queue while the command thread sat idle).
# Have wined3d run its commands on the calling thread instead.
export WINE_D3D_CONFIG=${WINE_D3D_CONFIG:-csmt=0x0}
# No Mono or Gecko installer prompts in a test prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# Wine maps the shared user data page at the fixed address Windows gives it,
# before anything else, and gives up with status 1 when that address is
# already taken; with the address space randomised it now and then is (once
# in about 1,500 starts here: "failed to map the shared user data: c0000018",
# in 10 ms, before the program runs). Without randomisation every start lays
# the process out the same way, the way that works.
fixed_layout=(setarch "$(uname -m)" -R)

if [ ! -e "$prefix/.vesk-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix/.vesk-ready" ]; then
      rm -rf "$prefix"
      "${fixed_layout[@]}" wineboot --init >/dev/null 2>&1
      wineserver --wait
      touch "$prefix/.vesk-ready"
    fi
  ) 9>"$prefix.lock"
fi

# Programs that open windows or use Direct3D need an X display; without one,
# give this run a private virtual display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "${fixed_layout[@]}" wine "$@"
fi
# Not exec'd: a program that fails before it writes anything (seen once in
# thousands of runs, ending in 20 ms with no output) then still leaves its
# status and time in the log.
start=$(date +%s%N)
status=0
"${fixed_layout[@]}" wine "$@" || status=$?
if [ "$status" != 0 ]; then
  echo "wine-run.sh: $* exited with status $status after $((($(date +%s%N) - start) / 1000000)) ms" >&2
fi
exit "$status"
