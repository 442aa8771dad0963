#!/bin/sh
# Runs the real program under a real X server (Xvfb) with a TNEF file, takes a screenshot, checks that
# the files were extracted into a private folder while the window was up, and that ending the program
# (SIGTERM, as at the end of a session) removed them.
# Usage: xvfb_check.sh PROGRAM XSHOT TNEF-FILE OUTPUT-FOLDER
set -eu
program=$1
xshot=$2
sample=$3
out=$4

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi
rm -rf "$out"
mkdir -p "$out/home" "$out/tmp"
export HOME="$out/home" TMPDIR="$out/tmp" QT_QPA_PLATFORM=xcb
unset XDG_DATA_HOME XDG_CONFIG_HOME WAYLAND_DISPLAY

xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    program=$1; xshot=$2; sample=$3; out=$4
    "$program" "$sample" &
    pid=$!
    status=0
    "$xshot" "$out/screenshot.png" 30 || status=1
    folders=$(find "$TMPDIR" -maxdepth 1 -name "tarnwick*" -type d | wc -l)
    files=$(find "$TMPDIR" -mindepth 2 -path "*/tarnwick*/*" -type f | wc -l)
    echo "while shown: $folders private folder(s), $files file(s)"
    [ "$folders" -eq 1 ] && [ "$files" -ge 1 ] || status=1
    kill -TERM "$pid"
    wait "$pid" || true
    left=$(find "$TMPDIR" -maxdepth 1 -name "tarnwick*" | wc -l)
    echo "after the end: $left private folder(s) left"
    [ "$left" -eq 0 ] || status=1
    exit $status
' sh "$program" "$xshot" "$sample" "$out"
echo "screenshot: $out/screenshot.png"
