#!/usr/bin/env bash
# The demo: builds everything and runs the launcher against a bundled local
# package server under Wine.
#
# Until the launch flow lands, this runs the runtime adapters' self-test
# instead (libcurl and zziplib from a Windows exe under Wine against the local
# package server), which is the part of the launch that exists so far.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
echo "== demo: the launcher itself is not built yet; running the adapters' self-test"
ctest --output-on-failure -R 'wine_session|wine_adapter_tests'
