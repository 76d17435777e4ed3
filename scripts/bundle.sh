#!/usr/bin/env bash
# The release bundle: builds the shipping 32-bit exe (build-i686/) and writes
# dist/Varnel-<version>-win32-<signed|unsigned>.zip with it and the
# third-party notices.
#   bundle.sh (--release-keys KEYS_FILE | --unsigned)
#             [--primary URL] [--fallback URL] [--login URL]
# --release-keys: the exe takes only releases signed by a key of the file
# (tools/release_key.py makes its lines); --unsigned: it trusts the
# manifest's MD5 as served, for an operator who publishes no statements.
# The addresses are built in (the shipping exe reads none at run time);
# those not given are the built-in defaults of cmake/Config.cmake. The last
# lines say what the bundled exe trusts and where it goes.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: $0 (--release-keys KEYS_FILE | --unsigned) [--primary URL] [--fallback URL] [--login URL]" >&2
  echo "$0: $1" >&2
  exit 2
}
default_of() { sed -n "s/^set($1 \"\\([^\"]*\\)\".*/\\1/p" cmake/Config.cmake; }
keys="" trust="" primary=$(default_of VARNEL_PRIMARY_ROOT) fallback=$(default_of VARNEL_FALLBACK_ROOT)
login=$(default_of VARNEL_LOGIN_URL)
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || [ "$1" = --unsigned ] || usage "$1 needs a value"
  case "$1" in
    --release-keys) [ -f "$2" ] || usage "$2: no such keys file"; keys=$(realpath "$2") trust=signed; shift ;;
    --unsigned) trust=unsigned ;;
    --primary) primary=$2; shift ;;
    --fallback) fallback=$2; shift ;;
    --login) login=$2; shift ;;
    *) usage "unknown option $1" ;;
  esac
  shift
done
[ -n "$trust" ] || usage "say what the exe trusts: --release-keys KEYS_FILE (signed releases only) or --unsigned"
[ -z "$keys" ] || [ -n "$(grep -vE '^[[:space:]]*(#|$)' "$keys")" ] || usage "$keys holds no key"
for root in "$primary" "$fallback"; do
  [[ "$root" =~ ^https?://[^/]+/(.*/)?$ ]] || usage "$root: a server root is an http:// or https:// address ending with /"
done
[[ "$login" =~ ^https?://[^/]+/ ]] || usage "$login: the login page is an http:// or https:// address"
bash scripts/build.sh i686 -DVARNEL_RELEASE_KEYS="$keys" -DVARNEL_PRIMARY_ROOT="$primary" \
  -DVARNEL_FALLBACK_ROOT="$fallback" -DVARNEL_LOGIN_URL="$login"
cmake --build build-i686 --target bundle
echo "primary package server:  $primary"
echo "fallback package server: $fallback"
echo "login page:              $login"
if [ "$trust" = signed ]; then
  ids=$(grep -vE '^[[:space:]]*(#|$)' "$keys" | awk '{print $1}' | paste -sd' ')
  echo "signed releases only: the bundled exe trusts the release key(s) $ids from $keys"
else
  echo "unsigned releases: the bundled exe trusts the manifest's MD5 as served (no release keys)"
fi
ls dist/Varnel-*-win32-"$trust".zip
