#!/usr/bin/env bash
# One shortcut written through the install's CreateShortcut, in a plain
# folder and in the desktop folder, under Wine: the difference is what Wine
# adds for links in shell folders (its menu builder), which Windows has not.
# Usage: ninja -C build shortcut_probe && bench/probes/shortcut_probe.sh [build] [count, default 5]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
work=$build/bench-probe-links
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
"$build/wine-run" "$build/bin/shortcut_probe.exe" "Z:$(echo "$work" | tr / '\\')" "${2:-5}" | tr -d '\r'
