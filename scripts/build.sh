#!/usr/bin/env bash
# Configures and builds both architectures, or those named:
#   build.sh [x86_64] [i686]
# build/ (x86_64, runs under Wine; the test and demo build, which takes the
# server addresses from the environment) and build-i686/ (the shipping
# 32-bit exe, addresses built in only).
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x86_64 i686)
for arch in "${arches[@]}"; do
  case "$arch" in
    x86_64) dir=build overrides=ON ;;
    i686) dir=build-i686 overrides=OFF ;;
    *) echo "usage: $0 [x86_64] [i686]" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DVARNEL_ADDRESS_OVERRIDES=$overrides >/dev/null
  cmake --build "$dir"
done
