#!/usr/bin/env bash
# Window benchmark: generates a stream of 20,000 small attachments and loads it into the main window
# (offscreen unless DISPLAY is set), printing the longest event-loop turn and the load's time over
# tarnwick-extract's on the same stream. Exits 1 when a turn took 100 ms or more or the window took
# more than 1.5x the command line.
# Usage: bench/window/run.sh [RUNS]   (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
runs=${1:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target window_responsiveness make-bench-tnef tarnwick-extract --parallel 2 >/dev/null

data=${BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
file="$data/many-20000.tnef"
generate="$build/bench/extract/make-bench-tnef"
if [ ! -f "$file" ] || [ "$generate" -nt "$file" ]; then
    "$generate" "$file" 20000 200
fi
"$build/bench/window/window_responsiveness" "$file" "$runs" "$build/cli/tarnwick-extract"
