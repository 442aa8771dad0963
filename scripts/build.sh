#!/usr/bin/env bash
# Configures and builds incrementally.
# Usage: build.sh [--quiet] [--target NAME]... BUILD_DIR [cmake options...]
# The folder is configured when it is new or when options are given (new -D settings on an existing
# folder take effect); CMake's messages are kept quiet unless it fails, then they are shown.
# --target builds only the named targets (and what they need) instead of everything; --quiet holds
# back the build's messages too, showing them only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quiet=0
targets=()
while [ $# -gt 0 ]; do
    case $1 in
    --quiet)
        quiet=1
        shift
        ;;
    --target)
        [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
        targets+=("$2")
        shift 2
        ;;
    *)
        break
        ;;
    esac
done
if [ $# -lt 1 ]; then
    echo "usage: build.sh [--quiet] [--target NAME]... BUILD_DIR [cmake options...]" >&2
    exit 2
fi
dir=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    if ! cmake -S "$root" -B "$dir" "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "build.sh: configuring $dir failed" >&2
        exit 1
    fi
fi
build=(--build "$dir" --parallel "$(nproc)")
[ ${#targets[@]} -eq 0 ] || build+=(--target "${targets[@]}")
if [ "$quiet" -eq 0 ]; then
    cmake "${build[@]}"
elif ! cmake "${build[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: building $dir failed" >&2
    exit 1
fi
