# The start every probe script shares, sourced before anything else: stops at
# the first failure, runs from the repository's top, and sets `build` to the
# build folder its first argument names (build/ when none). fresh_work NAME
# [FOLDER...] sets `work` to an empty $build/NAME with the FOLDERs made in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")

fresh_work() {
  work=$build/$1
  shift
  rm -rf "$work"
  mkdir -p "$work"
  for folder in "$@"; do mkdir -p "$work/$folder"; done
}
