#!/usr/bin/env bash
# .msg extraction benchmark: tarnwick-extract on an Outlook item of about 100 MB with 1,000 attached
# files (make-bench-msg) against the same files from an equivalent TNEF stream (make-bench-tnef), the
# two alternating in every round, each into a fresh empty folder. Prints the medians of wall time and
# peak memory, and whether the targets are met (time <= 1.5 x the TNEF stream's, memory <= 1.2 x the
# item's size + 64 MB); exits 1 when one is missed.
#
# Usage: bench/msg/run.sh [ROUNDS]   (default 5)
# BENCH_DATA=DIR keeps the generated inputs and the output folders in DIR (default build-bench/bench-data).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
rounds=${1:-5}
count=1000
size=102400

if [ ! -x /usr/bin/time ]; then
    echo "The benchmark needs /usr/bin/time (Debian package: time)." >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarnwick-extract make-bench-tnef make-bench-msg --parallel 2 >/dev/null

extract="$build/cli/tarnwick-extract"
data=${BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
item="$data/msg-$count.msg"
stream="$data/msg-$count.tnef"
[ -f "$item" ] && [ "$item" -nt "$build/bench/msg/make-bench-msg" ] || "$build/bench/msg/make-bench-msg" "$item" "$count" "$size"
[ -f "$stream" ] && [ "$stream" -nt "$build/bench/extract/make-bench-tnef" ] \
    || "$build/bench/extract/make-bench-tnef" "$stream" "$count" "$size"

# One extraction into a fresh folder: "milliseconds kilobytes"; every file must be written.
measure() {
    local file=$1 out start end elapsed kb files
    out=$(mktemp -d "$data/out.XXXXXX")
    start=$(date +%s%N)
    /usr/bin/time -f '%e %M' -o "$data/time.txt" "$extract" -o "$out" "$file" >/dev/null 2>"$data/stderr.txt"
    end=$(date +%s%N)
    read -r elapsed kb <"$data/time.txt"
    files=$(find "$out" -type f | wc -l)
    rm -rf "$out"
    sync
    if [ "$files" -ne "$count" ]; then
        echo "tarnwick-extract wrote $files files instead of $count from $file" >&2
        cat "$data/stderr.txt" >&2
        exit 1
    fi
    echo "$(( (end - start) / 1000000 )) $kb"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

msgTimes="" msgMemories="" tnefTimes="" tnefMemories=""
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then order="msg tnef"; else order="tnef msg"; fi
    for kind in $order; do
        if [ "$kind" = msg ]; then file=$item; else file=$stream; fi
        read -r ms kb < <(measure "$file")
        echo "($kind) $ms ms, $kb KB" >&2
        if [ "$kind" = msg ]; then
            msgTimes+="$ms " msgMemories+="$kb "
        else
            tnefTimes+="$ms " tnefMemories+="$kb "
        fi
    done
    echo "round $round of $rounds done" >&2
done

mt=$(tr ' ' '\n' <<<"$msgTimes" | grep . | median)
tt=$(tr ' ' '\n' <<<"$tnefTimes" | grep . | median)
mm=$(tr ' ' '\n' <<<"$msgMemories" | grep . | median)
tm=$(tr ' ' '\n' <<<"$tnefMemories" | grep . | median)
itemSize=$(stat -c %s "$item")
awk -v mt="$mt" -v tt="$tt" -v mm="$mm" -v tm="$tm" -v s="$itemSize" -v rounds="$rounds" 'BEGIN {
    ratio = (tt > 0) ? mt / tt : 0; limit = (1.2 * s + 64 * 1048576) / 1024;
    printf "item %.1f MB, %d files; medians of %d rounds\n", s / 1048576, '"$count"', rounds;
    printf ".msg:  %6d ms  %8.1f MB\nTNEF:  %6d ms  %8.1f MB\n", mt, mm / 1024, tt, tm / 1024;
    t = (ratio <= 1.5) ? "ok" : "MISSED"; m = (mm <= limit) ? "ok" : "MISSED";
    printf "time .msg / TNEF: %.3f (limit 1.5) %s\n", ratio, t;
    printf "memory: %.1f MB (limit 1.2 x item + 64 MB = %.1f MB) %s\n", mm / 1024, limit / 1024, m;
    exit (t == "ok" && m == "ok") ? 0 : 1 }'
