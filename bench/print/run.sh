#!/usr/bin/env bash
# Printing benchmark: the print job on a 300-page and a 1,000-page body printed to PDF, against
# QTextDocument::print of the same body with the same printer settings, in the same run. Targets: the
# 1,000-page job at most 3.6 x the 300-page one, and each job within 1.5 x QTextDocument::print. Prints
# the medians and ratios; exits 1 when a target is missed.
#
# Usage: bench/print/run.sh [ROUNDS]   (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
rounds=${1:-3}

# Configured every time, so that a build folder made before the benchmark existed learns of it.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build "$build" --target print-bench --parallel 2 >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The offscreen platform's notes about window hints say nothing about printing.
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="default.warning=false" \
    "$build/bench/print/print-bench" "$out" "$rounds"
