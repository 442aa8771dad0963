#!/usr/bin/env bash
# Sets everything up, builds what it runs, and opens a file: the one given, or a sample the build
# makes. Starts the desktop application when a display is available, else lists and extracts the
# file with tarnwick-extract. Quiet unless something fails: the setup's, CMake's and the build's
# messages are shown only then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

# Runs a command with its messages held back; they are shown when it fails.
quietly() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || cat "$log" >&2
    rm -f "$log"
    return "$status"
}

# Whether an option of the build folder is on; a folder not configured yet has CMake's defaults (on).
option_on() {
    local value
    value=$(sed -n "s/^$1:BOOL=//p" "$build/CMakeCache.txt" 2>/dev/null || true)
    case ${value^^} in
    OFF | FALSE | NO | N | 0 | IGNORE | NOTFOUND | *-NOTFOUND) return 1 ;;
    *) return 0 ;;
    esac
}

if [ $# -gt 0 ] && [ ! -f "$1" ]; then
    echo "No such file: $1" >&2
    exit 1
fi

quietly "$root/scripts/setup.sh" || exit $?

targets=(--target tarnwick-extract)
app=""
if option_on TARNWICK_GUI && option_on TARNWICK_APP; then
    targets+=(--target tarnwick)
    app=$build/app/tarnwick
fi
if [ $# -gt 0 ]; then
    file=$1
elif option_on TARNWICK_TESTS; then
    # The sample is made by the fixture writer of the tests (tests/fixture/).
    targets+=(--target sample_tnef)
    file=$build/sample/sample.tnef
else
    echo "$build is configured without the tests, which make the sample: give a FILE" >&2
    exit 1
fi
"$root/scripts/build.sh" --quiet "${targets[@]}" "$build"

if [ -n "$app" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$app" "$file"
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-extract.XXXXXX")
if [ -n "$app" ]; then
    echo "No display available: extracting $file with tarnwick-extract into $out" >&2
else
    echo "Extracting $file into $out" >&2
fi
exec "$build/cli/tarnwick-extract" -o "$out" "$file"
