#!/usr/bin/env bash
# One shortcut written through the install's CreateShortcut, in a plain
# folder and in the desktop folder, under Wine: the difference is what Wine
# adds for links in shell folders (its menu builder), which Windows has not.
# Usage: ninja -C build shortcut_probe && bench/probes/shortcut_probe.sh [build] [count, default 5]
source "$(dirname "$0")/probe_start.sh"
fresh_work bench-probe-links
trap 'rm -rf "$work"' EXIT
"$build/wine-run" "$build/bin/shortcut_probe.exe" "Z:$(echo "$work" | tr / '\\')" "${2:-5}" | tr -d '\r'
