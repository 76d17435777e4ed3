#!/usr/bin/env bash
# The release bundle: builds the shipping 32-bit exe (build-i686/) and writes
# dist/Varnel-<version>-win32.zip with it and the third-party notices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh i686
cmake --build build-i686 --target bundle
