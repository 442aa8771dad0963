#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the full build, the Debian package made from it
# and installed (as root only; skipped otherwise), then the engine and reader tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600)

# The package installs into this machine, so it runs here, once, rather than with every ctest.
package_status=0
tests/package/deb_install_check.sh build || package_status=$?
[ "$package_status" -eq 0 ] || [ "$package_status" -eq 77 ] || exit "$package_status"

scripts/build.sh build-asan -DTARNWICK_SANITIZE=ON -DTARNWICK_APP=OFF -DTARNWICK_BENCH=OFF
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" ctest --output-on-failure --timeout 900)
