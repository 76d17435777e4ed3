#!/usr/bin/env bash
# One synchronous repaint of a window of the skin's size, with plain Win32
# calls and none of ours, under Wine on the build's Xvfb display: the floor
# under the timer tick's label repaints (bench/launch.py prints those).
# Usage: ninja -C build paint_probe && bench/probes/paint_probe.sh [build] [repeats, default 100]
source "$(dirname "$0")/probe_start.sh"
bench/probes/on_display.sh "$build" paint_probe.exe "${2:-100}"
