#!/usr/bin/env bash
# The desktop's shell under Wine on the build's Xvfb display, as the program
# (elevated by its manifest) sees it: the shell window and its process, our
# token's and the shell's elevation, and a copy started with the shell's
# token through CreateProcessWithTokenW, which prints its own.
# Usage: ninja -C build shell_token_probe && bench/probes/shell_token_probe.sh [build]
source "$(dirname "$0")/probe_start.sh"
bench/probes/on_display.sh "$build" shell_token_probe.exe
