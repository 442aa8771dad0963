#!/usr/bin/env bash
# Extraction benchmark: tarnwick-extract against the floor program (libytnef's parse and a write of
# each attachment, nothing else) on three generated streams, the two alternating in every round, each
# into a fresh empty folder. Then the streams that the engine's own reader takes: (d) the stream of
# (a) with a wrong checksum near its start, against the floor on (a); (e) 20,000 attachments of
# 1 KB, against copying the extracted files with cp -r, and against 10,000; (f) one attachment of
# 200 MB, against its size in memory; (g) a 5 MB RTF body with one attachment, both written.
# Prints the medians of wall time and peak memory, the ratios, and whether each target is met; exits
# 1 when one is missed.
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

# name, attachments, bytes each, generator options
ownCases=("d 2000 102400 --bad-checksum" "e 20000 1024" "e10 10000 1024" "f 1 209715200" "g 1 1024 --rtf-body 5000000")

for entry in "${cases[@]}" "${ownCases[@]}"; do
    read -r name count size options <<<"$entry"
    file="$data/$name.tnef"
    if [ ! -f "$file" ] || [ "$generate" -nt "$file" ]; then
        # shellcheck disable=SC2086
        "$generate" "$file" "$count" "$size" $options
    fi
done

# Runs one extraction into a fresh folder; prints "milliseconds kilobytes cpu-milliseconds". Wall time
# comes from the clock around the run (finer than /usr/bin/time's hundredths), peak memory and CPU
# time (user + system, steadier than wall time on a busy machine) from /usr/bin/time.
measure() {
    local tool=$1 file=$2 count=$3 out start end elapsed kb user system files
    out=$(mktemp -d "$data/out.XXXXXX")
    start=$(date +%s%N)
    if [ "$tool" = copy ]; then
        # The floor of any extractor: the extracted files of the same stream, copied.
        "$extract" -o "$data/copy-source" "$file" >/dev/null 2>&1
        /usr/bin/time -f '%e %M %U %S' -o "$data/time.txt" cp -r "$data/copy-source" "$out/files"
        rm -rf "$data/copy-source"
    elif [ "$tool" = tarnwick ]; then
        # Exit 4 is a stream converted with a warning: (d)'s wrong checksum is said.
        /usr/bin/time -f '%e %M %U %S' -o "$data/time.txt" "$extract" -o "$out" "$file" >/dev/null \
            2>"$data/stderr.txt" || [ $? -eq 4 ]
    else
        /usr/bin/time -f '%e %M %U %S' -o "$data/time.txt" "$floor" "$out" "$file" >/dev/null 2>"$data/stderr.txt"
    fi
    end=$(date +%s%N)
    if [ "$tool" = copy ]; then
        start=$end
        end=$(( start + $(awk '{ printf "%d", $1 * 1000000000 }' "$data/time.txt") ))
    fi
    # time(1) puts a line about a non-zero exit status before its figures.
    read -r elapsed kb user system < <(tail -n 1 "$data/time.txt")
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
    medianTime[$name.floor]=$ft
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

# The engine's own reader: each case against its own yardstick.
declare -A ownTimes ownMemories
for round in $(seq 1 "$rounds"); do
    for run in "d tarnwick 2000" "e tarnwick 20000" "e copy 20000" "e10 tarnwick 10000" "f tarnwick 1" "g tarnwick 2"; do
        read -r name tool count <<<"$run"
        read -r ms kb cpu < <(measure "$tool" "$data/$name.tnef" "$count")
        echo "($name) $tool: $ms ms, $kb KB, cpu $cpu ms" >&2
        ownTimes[$name.$tool]+="$ms "
        ownMemories[$name.$tool]+="$kb "
    done
    echo "own-reader round $round of $rounds done" >&2
done
ownMedian() {
    tr ' ' '\n' <<<"$1" | grep . | median
}
check() { # description, value, limit
    local verdict
    verdict=$(awk -v v="$2" -v l="$3" 'BEGIN { if (v <= l) print "ok"; else print "MISSED" }')
    printf '%-58s %10s (limit %s) %s\n' "$1" "$2" "$3" "$verdict"
    [ "$verdict" = ok ] || status=1
}
dTime=$(ownMedian "${ownTimes[d.tarnwick]}")
dMemory=$(ownMedian "${ownMemories[d.tarnwick]}")
dSize=$(stat -c %s "$data/d.tnef")
check "(d) wrong checksum: time / floor on (a)" \
    "$(awk -v t="$dTime" -v f="${medianTime[a.floor]}" 'BEGIN { printf "%.3f", t / f }')" 1.1
check "(d) peak memory, MB" "$(awk -v m="$dMemory" 'BEGIN { printf "%.1f", m / 1024 }')" \
    "$(awk -v s="$dSize" 'BEGIN { printf "%.1f", (1.1 * s + 20 * 1048576) / 1048576 }')"
eTime=$(ownMedian "${ownTimes[e.tarnwick]}")
check "(e) 20,000 attachments: time / cp -r of the files" \
    "$(awk -v t="$eTime" -v c="$(ownMedian "${ownTimes[e.copy]}")" 'BEGIN { printf "%.3f", t / c }')" 2
check "(e) 20,000 against 10,000 attachments: time ratio" \
    "$(awk -v t="$eTime" -v h="$(ownMedian "${ownTimes[e10.tarnwick]}")" 'BEGIN { printf "%.3f", t / h }')" 2.5
check "(f) 200 MB attachment: peak memory / its size" \
    "$(awk -v m="$(ownMedian "${ownMemories[f.tarnwick]}")" 'BEGIN { printf "%.3f", m * 1024 / 209715200 }')" 2.2
echo "(g) 5 MB RTF body and one attachment: both written in every round (checked per run)"
exit $status
