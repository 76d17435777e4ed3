#!/usr/bin/env bash
# Ending a shown window of the skin's size, hidden first or not, with plain Win32
# calls and none of ours, under Wine on the build's Xvfb display: what the
# launch timeline's "hand-off -> process ended" is made of.
# Usage: ninja -C build exit_probe && bench/probes/exit_probe.sh [build] [repeats, default 3]
source "$(dirname "$0")/probe_start.sh"
bench/probes/on_display.sh "$build" exit_probe.exe "${2:-3}"
