#!/usr/bin/env bash
# The demo: builds only what it runs (the x86_64 program, the demo game's
# Launcher.exe and the message-box watcher; no tests, no 32-bit tree; the test
# command builds everything), makes a demo package, serves it with nginx on
# 127.0.0.1 (a primary and a fallback server), runs plov_kesto_Varnel.exe
# under Wine (on your display if DISPLAY is set, else on Xvfb) until the demo
# game's Launcher.exe has started, and prints what happened.
#   bash scripts/demo.sh            the whole launch
#   bash scripts/demo.sh uninstall  then: the removal of the game
#   bash scripts/demo.sh sign       the whole launch of a signed release
#                                   (a demo key; the program trusts only it)
#   bash scripts/demo.sh stage SERVED [KEYS_FILE]
#                                   staging: the whole launch of your own
#                                   release, SERVED being the folder that
#                                   tools/release/publish_release.py wrote, trusting
#                                   only KEYS_FILE (without it: unsigned)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! command -v nginx >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nginx-light
fi
bash scripts/build.sh x86_64 -- plov_kesto_Varnel demo_launcher mbwatch
case "${1:-}" in
  uninstall) python3 tools/demo.py --build build --uninstall ;;
  sign) python3 tools/demo.py --build build --sign ;;
  stage)
    [ $# -ge 2 ] || { echo "usage: $0 stage SERVED [KEYS_FILE]" >&2; exit 2; }
    python3 tools/demo.py --build build --served "$2" ${3:+--keys "$3"} ;;
  *) python3 tools/demo.py --build build ;;
esac
