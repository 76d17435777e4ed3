#!/usr/bin/env bash
# What Wine does with opens relative to a held folder's handle: a plain
# folder and file, symbolic links to a folder and a file, a dangling one and a
# missing name, made with Linux calls in a scratch folder and probed through
# relative_open_probe.exe; then the held folder "swapped" (renamed away by
# Linux, a link to "outside" put in its place) before a file is created
# through its handle; then names deleted through relative handles.
# Usage: ninja -C build relative_open_probe && bench/probes/relative_open_probe.sh [build]
source "$(dirname "$0")/probe_start.sh"
fresh_work relative-open-probe held/plain-folder held/swapped outside/folder outside/empty-folder
trap 'rm -rf "$work"' EXIT
echo plain > "$work/held/plain-file"
echo target > "$work/outside/file"
touch "$work/outside/folder/kept"
ln -s "$work/outside/folder" "$work/held/folder-symlink"
ln -s "$work/outside/empty-folder" "$work/held/empty-folder-symlink"
ln -s "$work/outside/file" "$work/held/file-symlink"
ln -s "$work/outside/missing" "$work/held/dangling"
win=$(echo "Z:$work/held" | tr / '\\')
coproc probe { "$build/wine-run" "$build/bin/relative_open_probe.exe" "$win" plain-folder \
  plain-file folder-symlink file-symlink dangling missing --swap swapped \
  --delete file-symlink empty-folder-symlink folder-symlink plain-file 2>&1; }
while IFS= read -r line <&"${probe[0]}"; do
  echo "${line%$'\r'}"
  if [[ $line == *"press Enter"* ]]; then
    mv "$work/held/swapped" "$work/held/swapped-away"
    ln -s "$work/outside/folder" "$work/held/swapped"
    echo >&"${probe[1]}"
  fi
done
echo "left behind (Linux view):"
( cd "$work" && find . | sort | sed 's/^/  /' )
