#!/usr/bin/env bash
# The release bundle: builds the shipping 32-bit exe (build-i686/) and writes
# dist/Varnel-<version>-win32.zip with it and the third-party notices.
#   bundle.sh [--release-keys KEYS_FILE]
# With a keys file (tools/release_key.py makes its lines) the exe takes only
# releases signed by one of its keys; the last lines say which the bundled
# exe is. Without the option build-i686/ keeps the keys it was configured with.
set -euo pipefail
cd "$(dirname "$0")/.."
defines=()
if [ $# -gt 0 ]; then
  if [ "$1" != --release-keys ] || [ $# -ne 2 ] || [ ! -f "$2" ]; then
    echo "usage: $0 [--release-keys KEYS_FILE]" >&2
    exit 2
  fi
  defines=(-DVARNEL_RELEASE_KEYS="$(realpath "$2")")
fi
bash scripts/build.sh i686 ${defines[@]+"${defines[@]}"}
cmake --build build-i686 --target bundle
keys=$(sed -n 's/^VARNEL_RELEASE_KEYS:FILEPATH=//p' build-i686/CMakeCache.txt)
if [ -n "$keys" ]; then
  count=$(grep -cvE '^[[:space:]]*(#|$)' "$keys" || true)
  echo "signed releases only: the bundled exe trusts $count release key(s) from $keys"
else
  echo "unsigned releases: the bundled exe has no release keys (bundle.sh --release-keys KEYS_FILE)"
fi
