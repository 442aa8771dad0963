#!/usr/bin/env bash
# Many inputs at once: 1,000 TNEF inputs of about 100 KB (one attached file each) converted by one
# tarnwick-extract with --jobs 2, against `xargs -P2 -n1 tarnwick-extract` over the same inputs (one
# process per input). Each round alternates the two, each into a fresh empty folder. Prints the
# median wall times and their ratio; the target is a ratio of at most 0.7. Exits 1 when it is missed.
#
# Usage: bench/many/run.sh [ROUNDS]   (default 3)
# BENCH_BUILD=DIR uses an existing build folder (default build-bench, configured Release here).
# BENCH_DATA=DIR keeps the inputs and output folders in DIR (default BUILD/bench-many).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
rounds=${1:-3}
count=1000

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarnwick-extract make-bench-tnef --parallel 2 >/dev/null
extract="$build/cli/tarnwick-extract"
generate="$build/bench/extract/make-bench-tnef"
data=${BENCH_DATA:-$build/bench-many}
inputs="$data/inputs"

if [ "$(find "$inputs" -name '*.dat' 2>/dev/null | wc -l)" != "$count" ]; then
    rm -rf "$inputs"
    mkdir -p "$inputs"
    # Each input carries a file of its own name, so that one process per input into one folder (as
    # xargs runs them) finds no name taken.
    for i in $(seq -w 1 "$count"); do
        "$generate" "$inputs/$i.dat" 1 102400 --first "$((10#$i))"
    done
fi

seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'
}

jobs_times=()
xargs_times=()
for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$data/out-jobs" "$data/out-xargs"
    mkdir -p "$data/out-jobs" "$data/out-xargs"
    jobs_times+=("$(seconds "$extract" --jobs 2 -o "$data/out-jobs" "$inputs"/*.dat)")
    xargs_times+=("$(cd "$data/out-xargs" && seconds sh -c "printf '%s\n' '$inputs'/*.dat | xargs -P2 -n1 '$extract'")")
done

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
jobs_median=$(median "${jobs_times[@]}")
xargs_median=$(median "${xargs_times[@]}")
ratio=$(awk -v a="$jobs_median" -v b="$xargs_median" 'BEGIN { printf "%.3f", a / b }')
printf '%d inputs of %s bytes, %d rounds\n' "$count" "$(stat -c %s "$inputs/0001.dat")" "$rounds"
printf '  --jobs 2:              %.2f s\n' "$jobs_median"
printf '  xargs -P2 -n1:         %.2f s\n' "$xargs_median"
printf '  ratio:                 %.2f (target at most 0.70)\n' "$ratio"
if awk -v r="$ratio" 'BEGIN { exit !(r > 0.7) }'; then
    echo "target missed" >&2
    exit 1
fi
