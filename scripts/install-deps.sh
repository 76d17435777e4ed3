#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12 (as root).
# wine32 and the i386 architecture are not installed: these machines cannot
# execute 32-bit code, and the shipping exe's test runs it under emulation
# with a private 32-bit Wine (scripts/setup-emulation.sh, after this). libcurl and zziplib are built
# from their pinned sources by the build itself; zlib for them is the static
# library of libz-mingw-w64-dev. python3-cryptography makes the test CAs and
# certificates of the HTTPS tests and signs the test releases; osslsigncode
# signs the shipping exe (Authenticode) for the bundle. The native fuzz
# build (fuzz/) needs clang with its libFuzzer and sanitizer runtimes, zlib for
# zziplib, and OpenSSL's MD5 to compare ours with.
set -euo pipefail
packages=(
  cmake ninja-build python3 git
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 libz-mingw-w64-dev googletest
  xvfb x11-utils imagemagick fonts-wqy-microhei locales
  curl openssl python3-cryptography osslsigncode
  clang-14 libclang-rt-14-dev zlib1g-dev libssl-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
