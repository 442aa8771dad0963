#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the full build, then the engine and reader tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600)

scripts/build.sh build-asan -DTARNWICK_SANITIZE=ON -DTARNWICK_APP=OFF -DTARNWICK_BENCH=OFF
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" ctest --output-on-failure --timeout 900)
