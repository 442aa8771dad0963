#!/usr/bin/env bash
# Extraction benchmark: tarnwick-extract against the floor program (libytnef's parse and a write of
# each attachment, nothing else) on three generated streams, the two alternating in every round, each
# into a fresh empty folder. Prints the medians of wall time and peak memory, the ratios, and whether
# each target is met; exits 1 when one is missed.
#
# Usage: bench/extract/run.sh [ROUNDS]   (default 5)
# BENCH_DATA=DIR keeps the generated streams and the output folders in DIR (default build-bench/bench-data).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
rounds=${1:-5}

if [ ! -x /usr/bin/time ]; then
    echo "The benchmark needs /usr/bin/time (Debian package: time)." >&2
    exit 1
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarnwick-extract make-bench-tnef extract-floor --parallel 2 >/dev/null

extract="$build/cli/tarnwick-extract"
floor="$build/bench/extract/extract-floor"
generate="$build/bench/extract/make-bench-tnef"
data=${BENCH_DATA:-$build/bench-data}
mkdir -p "$data"

# name, attachments, bytes each
cases=("a 2000 102400" "b 1000 102400" "c 5000 1024")

for entry in "${cases[@]}"; do
    read -r name count size <<<"$entry"
    file="$data/$name.tnef"
    if [ ! -f "$file" ] || [ "$generate" -nt "$file" ]; then
        "$generate" "$file" "$count" "$size"
    fi
done

# Runs one extraction into a fresh folder; prints "milliseconds kilobytes cpu-milliseconds". Wall time
# comes from the clock around the run (finer than /usr/bin/time's hundredths), peak memory and CPU
# time (user + system, steadier than wall time on a busy machine) from /usr/bin/time.
measure() {
    local tool=$1 file=$2 count=$3 out start end elapsed kb user system files
    out=$(mktemp -d "$data/out.XXXXXX")
    start=$(date +%s%N)
    if [ "$tool" = tarnwick ]; then
        /usr/bin/time -f '%e %M %U %S' -o "$data/time.txt" "$extract" -o "$out" "$file" >/dev/null 2>"$data/stderr.txt"
    else
        /usr/bin/time -f '%e %M %U %S' -o "$data/time.txt" "$floor" "$out" "$file" >/dev/null 2>"$data/stderr.txt"
    fi
    end=$(date +%s%N)
    read -r elapsed kb user system <"$data/time.txt"
    files=$(find "$out" -type f | wc -l)
    rm -rf "$out"
    sync
    if [ "$files" -ne "$count" ]; then
        echo "$tool wrote $files files instead of $count from $file" >&2
        cat "$data/stderr.txt" >&2
        exit 1
    fi
    echo "$(( (end - start) / 1000000 )) $kb $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A times memories cpus
for round in $(seq 1 "$rounds"); do
    for entry in "${cases[@]}"; do
        read -r name count size <<<"$entry"
        # Alternate which of the two goes first.
        if [ $((round % 2)) -eq 1 ]; then order="tarnwick floor"; else order="floor tarnwick"; fi
        for tool in $order; do
            read -r ms kb cpu < <(measure "$tool" "$data/$name.tnef" "$count")
            echo "($name) $tool: $ms ms, $kb KB, cpu $cpu ms" >&2
            times[$name.$tool]+="$ms "
            memories[$name.$tool]+="$kb "
            cpus[$name.$tool]+="$cpu "
        done
    done
    echo "round $round of $rounds done" >&2
done

status=0
printf '%-4s %6s %7s | %11s %8s %6s | %11s %8s %8s | %9s\n' case files bytes "tarnwick ms" "floor ms" ratio \
    "tarnwick MB" "floor MB" "limit MB" "cpu ratio"
declare -A medianTime
for entry in "${cases[@]}"; do
    read -r name count size <<<"$entry"
    tt=$(tr ' ' '\n' <<<"${times[$name.tarnwick]}" | grep . | median)
    ft=$(tr ' ' '\n' <<<"${times[$name.floor]}" | grep . | median)
    tm=$(tr ' ' '\n' <<<"${memories[$name.tarnwick]}" | grep . | median)
    fm=$(tr ' ' '\n' <<<"${memories[$name.floor]}" | grep . | median)
    tc=$(tr ' ' '\n' <<<"${cpus[$name.tarnwick]}" | grep . | median)
    fc=$(tr ' ' '\n' <<<"${cpus[$name.floor]}" | grep . | median)
    cpuRatio=$(awk -v t="$tc" -v f="$fc" 'BEGIN { printf "%.3f", (f > 0) ? t / f : 0 }')
    medianTime[$name]=$tt
    read -r timeRatio tmb fmb limit verdict < <(awk -v tt="$tt" -v ft="$ft" -v tm="$tm" -v fm="$fm" 'BEGIN {
        ratio = (ft > 0) ? tt / ft : 0; limit = 1.1 * fm + 20480;
        ok = "MISSED"; if (ratio <= 1.15 && tm <= limit) ok = "ok";
        printf "%.3f %.1f %.1f %.1f %s\n", ratio, tm / 1024, fm / 1024, limit / 1024, ok }')
    printf '%-4s %6s %7s | %11s %8s %6s | %11s %8s %8s | %9s  %s\n' "($name)" "$count" "$size" "$tt" "$ft" \
        "$timeRatio" "$tmb" "$fmb" "$limit" "$cpuRatio" "$verdict"
    [ "$verdict" = ok ] || status=1
done
scale=$(awk -v a="${medianTime[a]}" -v b="${medianTime[b]}" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')
scaleVerdict=$(awk -v s="$scale" 'BEGIN { if (s <= 2.5) print "ok"; else print "MISSED" }')
echo "tarnwick (a)/(b) time: $scale (target <= 2.5) $scaleVerdict"
[ "$scaleVerdict" = ok ] || status=1
echo "targets: time <= 1.15 x floor, memory <= 1.1 x floor + 20 MB; medians of $rounds rounds (cpu: information only)"
exit $status
