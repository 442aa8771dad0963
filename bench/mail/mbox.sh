#!/usr/bin/env bash
# Mbox benchmark: a 100 MB mbox of 1,000 e-mails, each with a text part, a 50 KB PDF and a winmail.dat
# of five files, converted by tarnwick-extract, against the floor: the same winmail.dat converted
# 1,000 times into one run and one folder with no e-mail around it (convert-streams). Both run in
# turn in every round, each into a fresh folder. Prints the medians of wall time and peak memory and
# exits 1 when the mbox takes over 1.5 times the floor's time, or its peak memory reaches 1.2 times
# its largest e-mail plus 64 MB.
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

# Runs one conversion into a fresh folder; prints "milliseconds kilobytes".
measure() {
    local out start end
    out=$(mktemp -d "$data/out.XXXXXX")
    start=$(date +%s%N)
    if [ "$1" = mbox ]; then
        /usr/bin/time -f '%M' -o "$data/time.txt" "$extract" -o "$out" "$data/mail.mbox" >/dev/null
    else
        /usr/bin/time -f '%M' -o "$data/time.txt" "$floor" "$out" "$data/winmail.dat" "$count" >/dev/null
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $(tail -n 1 "$data/time.txt")"
    rm -rf "$out"
}

mboxTimes=()
mboxMemory=()
floorTimes=()
for _ in $(seq "$rounds"); do
    read -r ms kb < <(measure floor)
    floorTimes+=("$ms")
    read -r ms kb < <(measure mbox)
    mboxTimes+=("$ms")
    mboxMemory+=("$kb")
done
median() { printf "%s\n" "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
floorMs=$(median "${floorTimes[@]}")
mboxMs=$(median "${mboxTimes[@]}")
mboxKb=$(median "${mboxMemory[@]}")
limitKb=$(((largest * 12 / 10) / 1024 + 64 * 1024))
printf "mbox: %d bytes, %d e-mails, largest %d bytes\n" "$(stat -c %s "$data/mail.mbox")" "$count" "$largest"
printf "streams alone: %6d ms\n" "$floorMs"
printf "mbox:          %6d ms  (%.2fx, target 1.5x)  peak %d MB (limit %d MB)\n" "$mboxMs" \
    "$(awk -v a="$mboxMs" -v b="$floorMs" 'BEGIN { print a / b }')" $((mboxKb / 1024)) $((limitKb / 1024))
status=0
if awk -v a="$mboxMs" -v b="$floorMs" 'BEGIN { exit !(a > 1.5 * b) }'; then
    echo "MISSED: time"
    status=1
fi
if [ "$mboxKb" -ge "$limitKb" ]; then
    echo "MISSED: memory"
    status=1
fi
exit $status
