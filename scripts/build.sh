#!/usr/bin/env bash
# Configures and builds both architectures, or those named:
#   build.sh [x86_64] [i686]
# build/ (x86_64, runs under Wine) and build-i686/ (the shipping 32-bit exe).
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x86_64 i686)
for arch in "${arches[@]}"; do
  case "$arch" in
    x86_64) dir=build ;;
    i686) dir=build-i686 ;;
    *) echo "usage: $0 [x86_64] [i686]" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
  cmake --build "$dir"
done
