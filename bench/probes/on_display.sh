#!/usr/bin/env bash
# Runs one program of the build under Wine on the build's own Xvfb display,
# with the build's wineserver, both stopped again at the end; CRs dropped.
# Usage: bench/probes/on_display.sh BUILD PROGRAM.exe [ARGS...]
set -euo pipefail
build=$1
program=$2
shift 2
"$build/wine-session" start >/dev/null
trap '"$build/wine-session" stop >/dev/null' EXIT
"$build/wine-run" "$build/bin/$program" "$@" | tr -d '\r'
