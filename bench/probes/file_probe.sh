#!/usr/bin/env bash
# The download's file work, one operation at a time, through Wine
# (file_probe.exe) and with the same Linux calls natively (file_probe.c), in
# the same folder on the same disk: what the Windows layer adds.
# Usage: ninja -C build file_probe && bench/probes/file_probe.sh [build] [chunks, default 64]
source "$(dirname "$0")/probe_start.sh"
chunks=${2:-64}
fresh_work bench-probe
trap 'rm -rf "$work"' EXIT
cc -O2 -pthread -o "$work/file_probe" bench/probes/file_probe.c
echo "under Wine ($chunks chunks of 2 MiB):"
"$build/wine-run" "$build/bin/file_probe.exe" "Z:$(echo "$work" | tr / '\\')" "$chunks" | tr -d '\r' | sed 's/^/  /'
echo "Linux calls, natively:"
"$work/file_probe" "$work" "$chunks" | sed 's/^/  /'
