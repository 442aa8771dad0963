#!/usr/bin/env bash
# Configures and builds incrementally. Usage: build.sh BUILD_DIR [cmake options...]
# The folder is configured when it is new or when options are given (new -D settings on an existing
# folder take effect); CMake's messages are kept quiet unless it fails, then they are shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
if [ ! -f "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    if ! cmake -S "$root" -B "$dir" "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "build.sh: configuring $dir failed" >&2
        exit 1
    fi
fi
cmake --build "$dir" --parallel "$(nproc)"
