#!/usr/bin/env bash
# The whole test run: install what is needed, set up emulated 32-bit Wine,
# replay the fuzz corpora natively, build both architectures, run every test
# exe under Wine (one private prefix and one Xvfb display, both stopped at the
# end; the shipping exe in its own emulated prefix) and print CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Emulated 32-bit Wine for the shipping exe's test (into build/emulation;
# registers i386 ELF with binfmt_misc: see docs/testing.md).
bash scripts/setup-emulation.sh build
# The fuzz targets' seed corpora, once each (native, seconds).
bash scripts/fuzz-replay.sh
bash scripts/build.sh
cd build
# Serial: the tests share one display, and a message-box watcher must only
# ever see the boxes of its own test.
ctest --output-on-failure --timeout 900
