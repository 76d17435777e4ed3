#!/usr/bin/env bash
# prepare-test-prefix.sh PREFIX: readies a test prefix whose wineserver is
# not running (it edits the registry file).
# - Wine links a new prefix's shell folders (Desktop, Documents, ...) to the
#   Unix home, which the prefixes of every build folder share: shortcuts a
#   test puts on the desktop would meet another build's, and the program
#   rightly refuses to write a shortcut through a linked folder. They become
#   plain folders of this prefix.
# - Z: (the Unix root) lies on the same disk as C: (drive_c), so which of the
#   two has more free space, and gets the install, would change with every
#   file written meanwhile. Z: is made a network drive, as a player's
#   machine has one fixed drive, and the install always goes to C:.
set -euo pipefail
prefix=$1
for link in "$prefix"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
done
if [ -f "$prefix/system.reg" ] && ! grep -q '^\[Software\\\\Wine\\\\Drives\]' "$prefix/system.reg"; then
  printf '\n[Software\\\\Wine\\\\Drives] 0\n"z:"="network"\n' >> "$prefix/system.reg"
fi
