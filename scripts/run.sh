#!/usr/bin/env bash
# Sets everything up, builds, and opens a TNEF file: the one given, or a sample the build makes.
# Starts the desktop application when a display is available, else lists and extracts the file
# with tarnwick-extract.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

file=${1:-$root/build/sample/sample.tnef}
if [ ! -f "$file" ]; then
    echo "No such file: $file" >&2
    exit 1
fi

app="$root/build/app/tarnwick"
if [ -x "$app" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$app" "$file"
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-extract.XXXXXX")
if [ -x "$app" ]; then
    echo "No display available: extracting with tarnwick-extract instead." >&2
fi
echo "Extracting $file into $out" >&2
exec "$root/build/cli/tarnwick-extract" -o "$out" "$file"
