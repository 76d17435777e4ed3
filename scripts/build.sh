#!/usr/bin/env bash
# Configures and builds both architectures, or those named, and in them every
# target, or only those named after "--"; -DNAME=VALUE settings go to CMake
# (for example -DVARNEL_RELEASE_KEYS=keys.txt):
#   build.sh [x86_64] [i686] [-DNAME=VALUE...] [-- TARGET...]
# build/ (x86_64, runs under Wine; the test and demo build, which takes the
# server addresses from the environment) and build-i686/ (the shipping
# 32-bit exe, addresses built in only, warnings as errors).
# The demo builds only what it runs: build.sh x86_64 -- plov_kesto_Varnel ...
set -euo pipefail
cd "$(dirname "$0")/.."
arches=()
defines=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case "$1" in
    -D*) defines+=("$1") ;;
    *) arches+=("$1") ;;
  esac
  shift
done
[ $# -gt 0 ] && shift  # the "--"
targets=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x86_64 i686)
for arch in "${arches[@]}"; do
  case "$arch" in
    x86_64) dir=build overrides=ON strict=OFF ;;
    i686) dir=build-i686 overrides=OFF strict=ON ;;
    *) echo "usage: $0 [x86_64] [i686] [-DNAME=VALUE...] [-- TARGET...]" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DVARNEL_ADDRESS_OVERRIDES=$overrides -DVARNEL_WARNINGS_AS_ERRORS=$strict \
    ${defines[@]+"${defines[@]}"} >/dev/null
  cmake --build "$dir" ${targets[@]:+--target "${targets[@]}"}
done
