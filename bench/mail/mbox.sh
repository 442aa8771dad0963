#!/usr/bin/env bash
# Mbox benchmark: a 100 MB mbox of 1,000 e-mails, each with a text part, a 50 KB PDF and a winmail.dat
# of five files, converted by tarnwick-extract, against the same 1,000 winmail.dat streams converted
# alone: tarnwick-extract run on each into one folder. The target is this comparison, one
# tarnwick-extract run per stream: the mbox within 1.5 times its time. A second floor is shown for
# information only: the 1,000 streams given to one tarnwick-extract run, and the stream converted
# 1,000 times within one process into one run (convert-streams), both without the e-mails' reading,
# decoding and PDFs; the mbox's ratio to each is printed too. Each runs in turn in every round into
# a fresh folder. Times are CPU time (user + system), steadier than wall time on a busy machine; wall
# time is shown beside it.
# Prints the medians and exits 1 when the mbox takes over 1.5 times the streams alone, or its peak
# memory reaches 1.2 times its largest e-mail plus 64 MB.
#
# Usage: bench/mail/mbox.sh [ROUNDS]   (default 5)
# BENCH_DATA=DIR keeps the generated input in DIR (default build-bench/bench-mbox); BENCH_BUILD=DIR
# uses another build folder than build-bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
rounds=${1:-5}

if [ ! -x /usr/bin/time ]; then
    echo "The benchmark needs /usr/bin/time (Debian package: time)." >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tarnwick-extract make-bench-tnef convert-streams --parallel 2 >/dev/null
extract="$build/cli/tarnwick-extract"
floor="$build/bench/mail/convert-streams"
data=${BENCH_DATA:-$build/bench-mbox}
mkdir -p "$data"

count=1000
if [ ! -f "$data/winmail.dat" ]; then
    "$build/bench/extract/make-bench-tnef" "$data/winmail.dat" 5 4800
fi
# Prints the size of the largest e-mail in bytes.
largest=$(python3 - "$data" "$count" <<'PY'
import base64, os, random, sys
data, count = sys.argv[1], int(sys.argv[2])
path = os.path.join(data, "mail.mbox")
with open(os.path.join(data, "winmail.dat"), "rb") as f:
    tnef = base64.encodebytes(f.read()).decode()
random.seed(19)
largest = 0
if not os.path.exists(path):
    with open(path, "w") as out:
        for i in range(count):
            pdf = b"%PDF-1.4\n" + random.randbytes(50 * 1024 - 9)
            message = (f"From: Alex Sender <alex@example.org>\nTo: sam@example.org\nSubject: Report {i}\n"
                       f"Date: Mon, 01 Jan 2024 09:00:00 +0000\nMessage-ID: <{i}@example.org>\nMIME-Version: 1.0\n"
                       "Content-Type: multipart/mixed; boundary=b\n\n"
                       "--b\nContent-Type: text/plain; charset=utf-8\n\nThe report and the notes are attached.\n"
                       f"--b\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=report{i}.pdf\n"
                       "Content-Transfer-Encoding: base64\n\n" + base64.encodebytes(pdf).decode()
                       + "--b\nContent-Type: application/ms-tnef; name=winmail.dat\n"
                       "Content-Disposition: attachment; filename=winmail.dat\nContent-Transfer-Encoding: base64\n\n"
                       + tnef + "--b--\n")
            out.write(f"From alex@example.org Mon Jan  1 09:00:00 2024\n{message}\n")
            largest = max(largest, len(message))
    with open(os.path.join(data, "largest"), "w") as f:
        f.write(str(largest))
with open(os.path.join(data, "largest")) as f:
    print(f.read())
PY
)

# Runs one conversion into a fresh folder; prints "cpu-milliseconds wall-milliseconds kilobytes".
measure() {
    local out start end
    out=$(mktemp -d "$data/out.XXXXXX")
    start=$(date +%s%N)
    case "$1" in
    mbox) /usr/bin/time -f '%U %S %M' -o "$data/time.txt" "$extract" -o "$out" "$data/mail.mbox" >/dev/null ;;
    alone)
        /usr/bin/time -f '%U %S %M' -o "$data/time.txt" bash -c \
            'for _ in $(seq "$0"); do "$1" -o "$2" "$3" >/dev/null || exit 1; done' \
            "$count" "$extract" "$out" "$data/winmail.dat"
        ;;
    together)
        local streams=()
        for _ in $(seq "$count"); do streams+=("$data/winmail.dat"); done
        /usr/bin/time -f '%U %S %M' -o "$data/time.txt" "$extract" -o "$out" "${streams[@]}" >/dev/null
        ;;
    inprocess) /usr/bin/time -f '%U %S %M' -o "$data/time.txt" "$floor" "$out" "$data/winmail.dat" "$count" >/dev/null ;;
    esac
    end=$(date +%s%N)
    read -r user system kb < <(tail -n 1 "$data/time.txt")
    echo "$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }') $(((end - start) / 1000000)) $kb"
    rm -rf "$out"
}

declare -A cpu wall memory
for _ in $(seq "$rounds"); do
    for kind in alone together inprocess mbox; do
        read -r ms wallMs kb < <(measure "$kind")
        cpu[$kind]+="$ms "
        wall[$kind]+="$wallMs "
        memory[$kind]+="$kb "
    done
done
median() { printf "%s\n" $1 | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
aloneMs=$(median "${cpu[alone]}")
togetherMs=$(median "${cpu[together]}")
inprocessMs=$(median "${cpu[inprocess]}")
mboxMs=$(median "${cpu[mbox]}")
mboxKb=$(median "${memory[mbox]}")
limitKb=$(((largest * 12 / 10) / 1024 + 64 * 1024))
printf "mbox: %d bytes, %d e-mails, largest %d bytes; %d rounds, medians\n" "$(stat -c %s "$data/mail.mbox")" \
    "$count" "$largest" "$rounds"
printf "%-38s %8s %8s %8s\n" "" "cpu ms" "wall ms" "peak MB"
printf "%-38s %8d %8d %8s\n" "streams alone (one run each)" "$aloneMs" "$(median "${wall[alone]}")" "-"
printf "%-38s %8d %8d %8d\n" "streams in one run (information)" "$togetherMs" \
    "$(median "${wall[together]}")" $(($(median "${memory[together]}") / 1024))
printf "%-38s %8d %8d %8d\n" "streams in one process (information)" "$inprocessMs" \
    "$(median "${wall[inprocess]}")" $(($(median "${memory[inprocess]}") / 1024))
printf "%-38s %8d %8d %8d\n" "mbox" "$mboxMs" "$(median "${wall[mbox]}")" $((mboxKb / 1024))
printf "mbox / streams alone: %.2fx (target 1.5x); peak %d MB (limit %d MB)\n" \
    "$(awk -v a="$mboxMs" -v b="$aloneMs" 'BEGIN { print a / b }')" $((mboxKb / 1024)) $((limitKb / 1024))
printf "mbox / streams in one run: %.2fx (information)\n" \
    "$(awk -v a="$mboxMs" -v b="$togetherMs" 'BEGIN { print (b > 0 ? a / b : 0) }')"
printf "mbox / streams in one process: %.2fx (information)\n" \
    "$(awk -v a="$mboxMs" -v b="$inprocessMs" 'BEGIN { print (b > 0 ? a / b : 0) }')"
status=0
if awk -v a="$mboxMs" -v b="$aloneMs" 'BEGIN { exit !(a > 1.5 * b) }'; then
    echo "MISSED: time"
    status=1
fi
if [ "$mboxKb" -ge "$limitKb" ]; then
    echo "MISSED: memory"
    status=1
fi
exit $status
