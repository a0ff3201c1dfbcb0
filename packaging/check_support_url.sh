#!/usr/bin/env bash
# Refuses a support address that is a placeholder: a host name reserved for
# examples and tests (.example, .invalid, .test, .localhost, example.com,
# .net and .org). A release shows the address in the About dialog, behind its
# "More" button, in the property list the host reads and in Windows' list of
# installed programs, where a placeholder leads users nowhere.
#
#   packaging/check_support_url.sh URL
#
# Exits 0 for a usable address, 1 with a message saying how to set one.
# VESK_ALLOW_PLACEHOLDER_SUPPORT_URL=test lets a test's build through (with a
# note), and nothing else does.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: packaging/check_support_url.sh URL" >&2; exit 2; }
url=$1
host=${url#*://}
host=${host%%[/:?#]*}
host=${host,,}
host=${host%.}

case $host in
  example | *.example | *.invalid | *.test | localhost | *.localhost | \
    example.com | *.example.com | example.net | *.example.net | example.org | *.example.org) ;;
  *) exit 0 ;;
esac

if [ "${VESK_ALLOW_PLACEHOLDER_SUPPORT_URL:-}" = test ]; then
  echo "package.sh: a test build with the placeholder support address $url; no release may carry it" >&2
  exit 0
fi
cat >&2 <<EOF
package.sh: refusing to build a release with the support address $url:
'$host' is a placeholder name, and the release would show it in the About
dialog, behind its "More" button and in Windows' list of installed programs.
Give the maker's web-site address (scheme and host) as a build setting:

    scripts/package.sh -DVESK_SUPPORT_URL=https://www.your-site.com
EOF
exit 1
