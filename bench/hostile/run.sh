#!/usr/bin/env bash
# Hostile-input benchmark: crafted streams and Outlook items, small on disk and costly to a careless
# reader, each run
# once through tarnwick-extract --list-only into a fresh folder. Prints the input's size, the peak
# memory and the time of each, and whether the peak is within 3x the input plus 100 MB and the time
# within a second per 10 MB of input plus 5 s; exits 1 when one is missed. Then mboxes of 100,000,
# 400,000 and 1,000,000 four-line e-mails, listed plainly and with --json ("j"), held to the same.
#
# Usage: bench/hostile/run.sh   (BENCH_DATA=DIR keeps the streams in DIR, default build-bench/hostile)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}

if [ ! -x /usr/bin/time ]; then
    echo "The benchmark needs /usr/bin/time (Debian package: time)." >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_GUI=OFF >/dev/null
fi
cmake --build "$build" --target tarnwick-extract make-hostile-tnef make-hostile-msg --parallel 2 >/dev/null

extract="$build/cli/tarnwick-extract"
generators="$build/bench/hostile"
data=${BENCH_DATA:-$build/hostile}
mkdir -p "$data"

printf '%-10s %9s %10s %10s %8s %7s  %s\n' input "in MB" "peak MB" "limit MB" "time s" status result
failed=0
# Each input as KIND.FORMAT: the generator make-hostile-FORMAT writes it.
for input in nest31.tnef props2.tnef libprops.tnef emptyatt.tnef mv4.tnef task270.tnef names32k.tnef \
    mvnames.msg longname.msg mvi2.msg fixedprops.msg msgnest31.msg; do
    kind=${input%.*}
    file="$data/$input"
    generate="$generators/make-hostile-${input##*.}"
    if [ ! -f "$file" ] || [ "$generate" -nt "$file" ]; then
        "$generate" "$kind" "$file"
    fi
    out=$(mktemp -d "$data/out.XXXXXX")
    status=0
    /usr/bin/time -f '%e %M' -o "$data/time.txt" "$extract" --list-only -o "$out" "$file" \
        >/dev/null 2>"$data/stderr.txt" || status=$?
    rm -rf "$out"
    # A non-zero exit (4: cut by the read budget) puts a line of its own before the figures.
    read -r seconds kb < <(tail -n 1 "$data/time.txt")
    bytes=$(stat -c %s "$file")
    verdict=$(awk -v b="$bytes" -v kb="$kb" -v s="$seconds" 'BEGIN {
        mb = b / 1048576; peak = kb / 1024; limit = 3 * mb + 100; slimit = mb / 10 + 5;
        ok = (peak <= limit && s <= slimit) ? "ok" : "MISSED";
        printf "%9.1f %10.1f %10.1f %8.2f", mb, peak, limit, s; print " " ok }')
    read -r mb peak limit secs result <<<"$verdict"
    printf '%-10s %9s %10s %10s %8s %7s  %s\n' "$kind" "$mb" "$peak" "$limit" "$secs" "$status" "$result"
    if [ "$result" != ok ]; then
        failed=1
    fi
done

# Mboxes of many small e-mails (four lines each): what is kept for each listed e-mail is measured,
# for the plain listing and for --json, against the same limits.
for count in 100000 400000 1000000; do
    file="$data/small$count.mbox"
    if [ ! -f "$file" ]; then
        python3 - "$file" "$count" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    for i in range(int(sys.argv[2])):
        out.write(f"From a@x Mon Jan  1 09:00:00 2024\nFrom: a@x\nSubject: {i}\n\nhi\n")
PY
    fi
    for report in plain json; do
        out=$(mktemp -d "$data/out.XXXXXX")
        status=0
        options=(--list-only)
        [ "$report" = plain ] || options+=(--json)
        /usr/bin/time -f '%e %M' -o "$data/time.txt" "$extract" "${options[@]}" -o "$out" "$file" \
            >/dev/null 2>"$data/stderr.txt" || status=$?
        rm -rf "$out"
        read -r seconds kb < <(tail -n 1 "$data/time.txt")
        bytes=$(stat -c %s "$file")
        verdict=$(awk -v b="$bytes" -v kb="$kb" -v s="$seconds" 'BEGIN {
            mb = b / 1048576; peak = kb / 1024; limit = 3 * mb + 100; slimit = mb / 10 + 5;
            ok = (peak <= limit && s <= slimit) ? "ok" : "MISSED";
            printf "%9.1f %10.1f %10.1f %8.2f", mb, peak, limit, s; print " " ok }')
        read -r mb peak limit secs result <<<"$verdict"
        printf '%-10s %9s %10s %10s %8s %7s  %s\n' "${count}$([ "$report" = json ] && echo j)" "$mb" "$peak" \
            "$limit" "$secs" "$status" "$result"
        if [ "$result" != ok ]; then
            failed=1
        fi
    done
done
exit $failed
