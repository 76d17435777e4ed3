#!/usr/bin/env bash
# Configures and builds both architectures: build/ (x86_64, runs under Wine)
# and build-i686/ (the shipping 32-bit exe).
set -euo pipefail
cd "$(dirname "$0")/.."
for arch in x86_64 i686; do
  dir=build; [ "$arch" = i686 ] && dir=build-i686
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
  cmake --build "$dir"
done
