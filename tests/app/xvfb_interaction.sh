#!/bin/sh
# Drives the real program under a real X server (Xvfb) with xdotool, as a user would:
#  1. Enter on a selected row opens the file with the desktop's opener and the program stays;
#  2. the window sized to the whole screen (a screenshot for a look);
#  3. SIGTERM while the About box is open: the program ends within 2 s and its private folder is gone;
#  4. a slow load shows its progress window (a screenshot), Escape cancels it, no file is left, and
#     the program stays.
# Usage: xvfb_interaction.sh PROGRAM XSHOT TNEF-FILE OUTPUT-FOLDER [SLOW-STREAM-GENERATOR]
set -eu
program=$1
xshot=$2
sample=$3
out=$4
generator=${5:-}

for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
rm -rf "$out"
mkdir -p "$out/home" "$out/tmp" "$out/bin"
# The desktop's opener, replaced by one that records what it was asked to open.
cat >"$out/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$*" >>"$OPENED_LOG"
SCRIPT
chmod +x "$out/bin/xdg-open"
if [ -n "$generator" ]; then
    # Large enough that the load outlasts the progress window's delay and its screenshot on a fast
    # machine; a cancelled load writes only a part of it.
    "$generator" "$out/slow.tnef" 150000 200 >/dev/null
fi
export HOME="$out/home" TMPDIR="$out/tmp" QT_QPA_PLATFORM=xcb OPENED_LOG="$out/opened.txt"
export PATH="$out/bin:$PATH"
unset XDG_DATA_HOME XDG_CONFIG_HOME WAYLAND_DISPLAY XDG_CURRENT_DESKTOP

xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    program=$1; xshot=$2; sample=$3; out=$4
    status=0
    fail() { echo "FAILED: $*"; status=1; }
    folders() { find "$TMPDIR" -maxdepth 1 -name "tarnwick*" | wc -l; }
    main_window() { xdotool search --sync --onlyvisible --name "Tarnwick - Read" | head -n 1; }
    progress_window() {
        xdotool search --onlyvisible --name "" getwindowname %@ 2>/dev/null | grep -qx "Tarnwick"
    }

    # 1. Enter on a row.
    "$program" "$sample" &
    pid=$!
    window=$(main_window)
    sleep 1
    # No window manager runs here: the window is given the keyboard directly.
    xdotool windowfocus --sync "$window"
    # The file-name box has the focus; two Tabs lead to the list, End and Home go to its first row,
    # the row of the top message (the files of the sample are under two messages), Down to its first file.
    xdotool key --delay 100 Tab Tab End Home Down Return
    sleep 1
    if [ -s "$OPENED_LOG" ] && grep -q "^file://$TMPDIR/tarnwick" "$OPENED_LOG"; then
        echo "Enter on a row opened: $(cat "$OPENED_LOG")"
    else
        fail "Enter on a row opened nothing"
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended on Enter"

    # 2. The window over the whole screen.
    xdotool windowsize --sync "$window" 100% 100% 2>/dev/null || xdotool windowsize "$window" 1024 768
    sleep 1
    "$xshot" "$out/maximised.png" 5 >/dev/null || fail "no screenshot of the large window"

    # 3. SIGTERM with the About box open.
    xdotool key F1
    if xdotool search --sync --onlyvisible --name "^About Tarnwick" >/dev/null; then
        echo "About box open"
    fi
    kill -TERM "$pid"
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 20 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "still running 2 s after SIGTERM with the About box open"
        kill -KILL "$pid"
    else
        echo "ended $((waited * 100)) ms after SIGTERM with the About box open"
    fi
    wait "$pid" 2>/dev/null || true
    [ "$(folders)" -eq 0 ] || fail "private folder left after SIGTERM"

    # 4. Cancel during a slow load.
    if [ -f "$out/slow.tnef" ]; then
        "$program" "$out/slow.tnef" &
        pid=$!
        main_window >/dev/null
        # The progress window is titled with the program name alone; it has the keyboard. (A name
        # search misses it here, so the names of all visible windows are compared.)
        waited=0
        until progress_window || [ "$waited" -ge 300 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if progress_window; then
            "$xshot" "$out/progress.png" 5 300 >/dev/null || fail "no screenshot of the progress window"
        else
            fail "no progress window"
        fi
        xdotool key Escape
        waited=0
        while [ "$(folders)" -ne 0 ] && [ "$waited" -lt 50 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if [ "$(folders)" -eq 0 ]; then
            echo "load cancelled, nothing left, after $((waited * 100)) ms"
        else
            fail "files left 5 s after Escape in the progress window"
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended on Cancel"
        kill -TERM "$pid"
        wait "$pid" 2>/dev/null || true
    fi
    exit $status
' sh "$program" "$xshot" "$sample" "$out"
echo "screenshots: $out/maximised.png $out/progress.png"
