#!/usr/bin/env bash
# The release bundle: builds the shipping 32-bit exe (build-i686/), signs it
# with the operator's code-signing certificate and writes
# dist/Varnel-<version>-win32-<signed|unsigned>.zip with it and the
# third-party notices.
#   bundle.sh (--release-keys KEYS_FILE | --unsigned)
#             (--codesign-cert CERT [--codesign-key KEY] --codesign-chain CA_PEM
#              [--codesign-password-file FILE | --codesign-password-env NAME]
#              [--timestamp-url URL [--timestamp-chain PEM]] | --no-codesign)
#             [--company NAME] [--url URL]
#             [--primary URL] [--fallback URL] [--login URL]
# --release-keys: the exe takes only releases signed by a key of the file
# (tools/release/release_key.py makes its lines); --unsigned: it trusts the
# manifest's MD5 as served, for an operator who publishes no statements.
# --codesign-cert: a PEM certificate with its PEM key, or a PKCS#12 file;
# its password (if any) from a file or an environment variable, never from
# the command line. The signature is checked against CA_PEM (the issuing
# CA's certificates up to the root) and no bundle is written unless it
# verifies. --no-codesign: an unsigned exe (Windows warns before it runs).
# --company: the operator's name (the exe's company, the installed
# program's publisher); --url: the operator's web address (the signature's
# and the installed program's). The addresses are built in (the shipping
# exe reads none at run time); those not given are the built-in defaults of
# cmake/Config.cmake. The last lines say what the bundled exe trusts, how it
# is signed and where it goes.
set -euo pipefail
# Files named on the command line are taken from the caller's folder.
repo=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 (--release-keys KEYS_FILE | --unsigned) (--codesign-cert CERT [--codesign-key KEY] --codesign-chain CA_PEM [--codesign-password-file FILE | --codesign-password-env NAME] [--timestamp-url URL [--timestamp-chain PEM]] | --no-codesign) [--company NAME] [--url URL] [--primary URL] [--fallback URL] [--login URL]" >&2
  echo "$0: $1" >&2
  exit 2
}
default_of() { sed -n "s/^set($1 \"\\([^\"]*\\)\".*/\\1/p" "$repo/cmake/Config.cmake"; }
keys="" trust="" primary=$(default_of VARNEL_PRIMARY_ROOT) fallback=$(default_of VARNEL_FALLBACK_ROOT)
login=$(default_of VARNEL_LOGIN_URL)
company=$(default_of VARNEL_COMPANY_NAME) url=""
signing=() codesign=""
file_option() { [ -f "$2" ] || usage "$1 $2: no such file"; signing+=("$1" "$(realpath "$2")"); }
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || [ "$1" = --unsigned ] || [ "$1" = --no-codesign ] || usage "$1 needs a value"
  case "$1" in
    --codesign-cert) file_option "$1" "$2"; codesign=signed; shift ;;
    --codesign-key | --codesign-chain | --codesign-password-file | --timestamp-chain)
      file_option "$1" "$2"; shift ;;
    --codesign-password-env | --timestamp-url) signing+=("$1" "$2"); shift ;;
    --codesign-password | --pass*) usage "no password on the command line (others can read it there): --codesign-password-file FILE or --codesign-password-env NAME" ;;
    --no-codesign) codesign=unsigned ;;
    --company) company=$2; shift ;;
    --url) url=$2; shift ;;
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
[ -n "$codesign" ] || usage "say how the exe is signed: --codesign-cert CERT ... (your code-signing certificate) or --no-codesign"
[ -n "$company" ] && ! [[ "$company" =~ [\"\\\;[:cntrl:]] ]] || usage "$company: the company is a name without quotes, backslashes, semicolons or control characters"
[ -z "$url" ] || [[ "$url" =~ ^https?://[^/[:space:]]+(/[^[:space:]]*)?$ ]] || usage "$url: the operator's address is an http:// or https:// address"
[ -z "$keys" ] || [ -n "$(grep -vE '^[[:space:]]*(#|$)' "$keys")" ] || usage "$keys holds no key"
for root in "$primary" "$fallback"; do
  [[ "$root" =~ ^https?://[^/]+/(.*/)?$ ]] || usage "$root: a server root is an http:// or https:// address ending with /"
done
[[ "$login" =~ ^https?://[^/]+/ ]] || usage "$login: the login page is an http:// or https:// address"
cd "$repo"
bash scripts/build.sh i686 -DVARNEL_RELEASE_KEYS="$keys" -DVARNEL_PRIMARY_ROOT="$primary" \
  -DVARNEL_FALLBACK_ROOT="$fallback" -DVARNEL_LOGIN_URL="$login" \
  -DVARNEL_COMPANY_NAME="$company" -DVARNEL_OPERATOR_URL="$url"
[ "$codesign" = signed ] || signing=(--no-codesign)
made=$(python3 tools/release/make_bundle.py @build-i686/bundle-args.txt ${url:+--url "$url"} "${signing[@]}")
echo "primary package server:  $primary"
echo "fallback package server: $fallback"
echo "login page:              $login"
if [ "$trust" = signed ]; then
  ids=$(grep -vE '^[[:space:]]*(#|$)' "$keys" | awk '{print $1}' | paste -sd' ')
  echo "signed releases only: the bundled exe trusts the release key(s) $ids from $keys"
else
  echo "unsigned releases: the bundled exe trusts the manifest's MD5 as served (no release keys)"
fi
echo "company: $company${url:+, $url}"
echo "$made" | tail -n 1
echo "$made" | head -n 1
