#!/usr/bin/env bash
# Writes to standard output the notices of the vendored code the release
# carries (third_party/): the OpenFX Support library and API headers, which
# are compiled into the OpenFX plug-in. expat is left out: only the test host
# is built with it.
set -euo pipefail
cd "$(dirname "$0")/.."
rule() { printf '%s\n' "================================================================================"; }
echo
rule
echo "The OpenFX plug-in (vesk_Solvane.ofx.bundle) also contains the OpenFX"
echo "Support library and is built on the OpenFX API headers:"
echo
sed -n '3,6p' third_party/openfx/README.md
echo
cat third_party/openfx/LICENSE.md
