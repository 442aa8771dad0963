#!/usr/bin/env bash
# Window benchmark: loads into the main window (offscreen unless DISPLAY is set) a stream of 20,000
# small attachments, printing the longest event-loop turn and the load's time over tarnwick-extract's
# on the same stream, and bodies that are one long word (1 MB as plain text, RTF and HTML, and 8 MB of
# RTF), printing the longest turn of each; then signals the program with SIGTERM while it loads and
# lays out an 8 MB word, and prints how long it took to end. Exits 1 when a turn took 100 ms or more,
# the window took more than 1.5x the command line, or the program took a second or more to end.
# Usage: bench/window/run.sh [RUNS]   (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
runs=${1:-3}

# Configured each time, so that targets added since the folder was made are known.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
else
    cmake "$build" >/dev/null
fi
cmake --build "$build" --target window_responsiveness make-bench-tnef make-long-body-tnef tarnwick tarnwick-extract \
    --parallel 2 >/dev/null

data=${BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
generate="$build/bench/extract/make-bench-tnef"
long="$build/bench/window/make-long-body-tnef"
file="$data/many-20000.tnef"
if [ ! -f "$file" ] || [ "$generate" -nt "$file" ]; then
    "$generate" "$file" 20000 200
fi
for body in text-1048576 rtf-1048576 html-1048576 rtf-8388608; do
    if [ ! -f "$data/word-$body.tnef" ] || [ "$long" -nt "$data/word-$body.tnef" ]; then
        "$long" "$data/word-$body.tnef" "${body#*-}" "${body%-*}"
    fi
done

status=0
echo "== many-20000"
"$build/bench/window/window_responsiveness" "$file" "$runs" "$build/cli/tarnwick-extract" 2>/dev/null || status=1
for stream in word-text-1048576 word-rtf-1048576 word-html-1048576 word-rtf-8388608; do
    echo "== $stream"
    "$build/bench/window/window_responsiveness" "$data/$stream.tnef" "$runs" 2>/dev/null || status=1
done

echo "== SIGTERM while an 8 MB word is loaded and laid out"
python3 - "$build/app/tarnwick" "$data/word-rtf-8388608.tnef" <<'PY' || status=1
import glob, os, signal, subprocess, sys, tempfile, time
program, stream = sys.argv[1:3]
worst = 0.0
for delay in (0.0, 0.5, 1.0, 2.0, 4.0):
    # The program's association refreshes the desktop's caches in the background; what they leave
    # behind is not the program's to wait for.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as root:
        env = dict(os.environ, HOME=root, TMPDIR=root)
        env.setdefault("QT_QPA_PLATFORM", "offscreen" if "DISPLAY" not in env else "xcb")
        process = subprocess.Popen([program, stream], env=env, stderr=subprocess.DEVNULL)
        while not glob.glob(os.path.join(root, "tarnwick*")):
            time.sleep(0.01)
        time.sleep(delay)
        signalled = time.monotonic()
        process.send_signal(signal.SIGTERM)
        process.wait()
        ended = time.monotonic() - signalled
        worst = max(worst, ended)
        print(f"signalled {delay:.1f} s after the load began: ended in {ended * 1000:.0f} ms")
print(f"slowest end {worst * 1000:.0f} ms (target < 1000 ms): {'met' if worst < 1.0 else 'MISSED'}")
sys.exit(0 if worst < 1.0 else 1)
PY
exit $status
