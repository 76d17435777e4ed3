#!/usr/bin/env bash
# The fuzz targets' regression check: configures and builds the native fuzz
# build (fuzz/, clang with libFuzzer and the sanitizers) into build-fuzz/ and
# runs every seed corpus once through its target. Fails on any sanitizer
# report or broken property. Needs the packages of scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz
cd build-fuzz
ctest --output-on-failure
