#!/usr/bin/env bash
# What Wine shows of links opened without following them: a plain file, a
# hard link, a symbolic link to a file and one to a folder, each made with
# Linux calls in a scratch folder and probed through link_probe.exe.
# Usage: ninja -C build link_probe && bench/probes/link_probe.sh [build]
source "$(dirname "$0")/probe_start.sh"
fresh_work link-probe outside/folder outside/empty-folder
trap 'rm -rf "$work"' EXIT
echo plain > "$work/plain"
echo target > "$work/outside/hard-linked"
echo target > "$work/outside/file"
touch "$work/outside/folder/kept"
ln "$work/outside/hard-linked" "$work/hard-link"
ln -s "$work/outside/file" "$work/file-symlink"
ln -s "$work/outside/folder" "$work/folder-symlink"
ln -s "$work/outside/empty-folder" "$work/empty-folder-symlink"
win=$(echo "Z:$work" | tr / '\\')
"$build/wine-run" "$build/bin/link_probe.exe" "$win\\plain" "$win\\hard-link" \
  "$win\\file-symlink" "$win\\folder-symlink" --remove "$win\\file-symlink" \
  "$win\\folder-symlink" "$win\\empty-folder-symlink" | tr -d '\r'
echo "left behind (Linux view):"
( cd "$work" && find . | sort | sed 's/^/  /' )
