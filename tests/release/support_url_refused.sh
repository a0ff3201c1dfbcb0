#!/usr/bin/env bash
# A release never carries a placeholder support address: the check tells
# placeholder host names from real ones, and scripts/package.sh refuses the
# default one, given or not, before it installs or builds anything.
#
#   tests/release/support_url_refused.sh WORK_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 WORK_DIR" >&2
  exit 2
fi
work=$(realpath -m "$1")
cd "$(dirname "$0")/../.."
unset VESK_ALLOW_PLACEHOLDER_SUPPORT_URL
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# URL, then 0 when a release may carry it, 1 when it is refused.
cases=(
  "https://tarnwick.example 1"
  "https://www.Tarnwick.EXAMPLE/support 1"
  "http://shop.invalid:8080 1"
  "https://release.test 1"
  "https://localhost 1"
  "https://www.example.com 1"
  "https://example.org. 1"
  "https://tarnwick.com 0"
  "https://www.examples.com/help 0"
  "https://example.com.tarnwick.com 0"
  "https://tarnwick.example.net 1"
)
for c in "${cases[@]}"; do
  read -r url want <<<"$c"
  set +e
  packaging/check_support_url.sh "$url" >/dev/null 2>&1
  got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "check_support_url.sh $url exited $got, not $want"
done
VESK_ALLOW_PLACEHOLDER_SUPPORT_URL=test packaging/check_support_url.sh https://tarnwick.example 2>/dev/null ||
  fail "the test-only setting does not let the placeholder through"
VESK_ALLOW_PLACEHOLDER_SUPPORT_URL=yes packaging/check_support_url.sh https://tarnwick.example 2>/dev/null &&
  fail "a setting other than 'test' lets the placeholder through"

# The whole script, with the default address and with it given in both of
# CMake's forms: refused at once, saying how to set it, with nothing made.
# Stand-ins for the programs that install and build note that they were
# called and stop there, so a refusal that comes too late shows, and builds
# nothing.
for given in "" "-DVESK_SUPPORT_URL=https://tarnwick.example" "-DVESK_SUPPORT_URL:STRING=https://a.example"; do
  rm -rf "$work"
  mkdir -p "$work/stop"
  for tool in apt-get sudo cmake ninja dpkg-query; do
    printf '#!/bin/sh\necho %s >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/stop/$tool"
    chmod +x "$work/stop/$tool"
  done
  set +e
  PATH="$work/stop:$PATH" timeout 60 scripts/package.sh --build "$work/build" --dist "$work/dist" $given \
    >"$work/out.txt" 2>&1
  status=$?
  set -e
  [ ! -e "$work/called" ] || fail "package.sh ${given:-(no setting)} ran $(sort -u "$work/called" | xargs) before refusing"
  if [ "$status" -ne 1 ]; then
    fail "package.sh ${given:-(no setting)} exited $status, not 1: $(tail -n 5 "$work/out.txt")"
  elif ! grep -q 'scripts/package.sh -DVESK_SUPPORT_URL=https://' "$work/out.txt"; then
    fail "package.sh ${given:-(no setting)} does not say how to set the address: $(cat "$work/out.txt")"
  fi
  [ ! -e "$work/build" ] && [ ! -e "$work/dist" ] || fail "package.sh ${given:-(no setting)} made files before refusing"
done
rm -rf "$work"

if [ "$failures" -ne 0 ]; then
  echo "support_url_refused: $failures failure(s)"
  exit 1
fi
echo "ok:   a placeholder support address is refused before anything is built"
