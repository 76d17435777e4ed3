#!/usr/bin/env bash
# Runs every input of a corpus folder once through a fuzz target:
#   replay.sh TARGET CORPUS_DIR
# Fails on any sanitizer report or broken property (the target then exits
# non-zero and prints the report).
set -euo pipefail
target=$1
corpus=$2
mapfile -t inputs < <(find "$corpus" -type f | sort)
[ ${#inputs[@]} -gt 0 ] || { echo "no inputs in $corpus" >&2; exit 1; }
exec "$target" "${inputs[@]}"
