#!/usr/bin/env bash
# The program's own options and its start without a display: --help and --version print and end
# with 0 before any window; without a display it says so on standard error and ends with 1.
# Usage: command_line_check.sh TARNWICK VERSION
set -u
app=$1
version=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" --help 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "--help exits $rc"
grep -q '^Usage: tarnwick' <<<"$out" || fail "--help prints: $out"
grep -q 'Ctrl+Shift+S' <<<"$out" || fail "--help names no keys: $out"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" --version 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "--version exits $rc"
[ "$out" = "tarnwick $version" ] || fail "--version prints: $out"

for platform in "" xcb; do
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$platform "$app" some.dat 2>&1 >/dev/null)
    rc=$?
    [ "$rc" -eq 1 ] || fail "without a display (QT_QPA_PLATFORM=$platform) exits $rc"
    grep -q 'no display' <<<"$err" || fail "without a display says: $err"
done
[ "$status" -eq 0 ] && echo "command line: ok"
exit "$status"
