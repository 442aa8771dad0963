#!/usr/bin/env bash
# Hostile e-mails benchmark: how fast and in how much memory tarnwick-extract refuses messages built
# to exhaust a MIME parser (a million parts, deep nesting of multiparts and of attached messages, 8
# million header lines in the message and in a part), and how it does on an e-mail holding a large
# TNEF part, alone and after a text part of 25,000 "--" comment lines. Prints the median wall time and peak memory of
# each, and exits 1 when a refusal takes over a second or 100 MB, or when one is not refused.
#
# Usage: bench/mail/run.sh [ROUNDS]   (default 5)
# BENCH_DATA=DIR keeps the generated messages in DIR (default build-bench/bench-mail); BENCH_BUILD=DIR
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
cmake --build "$build" --target tarnwick-extract make-bench-tnef --parallel 2 >/dev/null
extract="$build/cli/tarnwick-extract"
data=${BENCH_DATA:-$build/bench-mail}
mkdir -p "$data"

if [ ! -f "$data/large.tnef" ]; then
    "$build/bench/extract/make-bench-tnef" "$data/large.tnef" 200 102400
fi
python3 - "$data" <<'PY'
import base64, os, sys
data = sys.argv[1]
def write(name, text):
    path = os.path.join(data, name)
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write(text)
head = "From: alex@example.org\nMIME-Version: 1.0\n"
write("million-parts.eml", head + "Content-Type: multipart/mixed; boundary=b\n\n" + "--b\n\nx\n" * 1000000 + "--b--\n")
write("deep-multiparts.eml", head + "".join(f"Content-Type: multipart/mixed; boundary=b{i}\n\n--b{i}\n" for i in range(100000))
      + "Content-Type: text/plain\n\nx\n" + "".join(f"--b{i}--\n" for i in reversed(range(100000))))
write("deep-messages.eml", head + "Content-Type: message/rfc822\n\nFrom: alex@example.org\n" * 100000
      + "Content-Type: text/plain\n\nx\n")
write("header-bomb.eml", head + "X: y\n" * 8000000 + "Content-Type: text/plain\n\nx\n")
write("part-header-bomb.eml", head + "Content-Type: multipart/mixed; boundary=b\n\n--b\n" + "X: y\n" * 8000000
      + "\nx\n--b--\n")
sql = "".join(f"-- row {i}\nINSERT INTO t VALUES ({i});\n" for i in range(25000))
with open(os.path.join(data, "large.tnef"), "rb") as f:
    tnef = base64.encodebytes(f.read()).decode()
write("large-part.eml", head + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nSee attached.\n"
      "--b\nContent-Type: application/ms-tnef; name=winmail.dat\nContent-Transfer-Encoding: base64\n\n" + tnef + "--b--\n")
write("sql-dump.eml", head + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/x-sql\n"
      "Content-Transfer-Encoding: quoted-printable\n\n" + sql + "--b\nContent-Type: application/ms-tnef; name=winmail.dat\n"
      "Content-Transfer-Encoding: base64\n\n" + tnef + "--b--\n")
PY

status=0
printf "%-22s %10s %12s %8s %s\n" message bytes "wall (s)" "MB" result
for name in million-parts deep-multiparts deep-messages header-bomb part-header-bomb large-part sql-dump; do
    file="$data/$name.eml"
    times=()
    memory=()
    code=0
    for _ in $(seq "$rounds"); do
        out=$(mktemp -d "$data/out.XXXXXX")
        code=0
        /usr/bin/time -f "%e %M" -o "$data/time" "$extract" -o "$out" "$file" >/dev/null 2>&1 || code=$?
        # time puts a "Command exited with non-zero status" line first when the exit status is not 0.
        read -r wall kb < <(tail -n 1 "$data/time")
        times+=("$wall")
        memory+=("$kb")
        rm -rf "$out"
    done
    wall=$(printf "%s\n" "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
    kb=$(printf "%s\n" "${memory[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
    result="converted"
    if [ "$name" != large-part ] && [ "$name" != sql-dump ]; then
        result="refused"
        if [ "$code" -ne 1 ] || awk -v w="$wall" -v k="$kb" 'BEGIN { exit !(w > 1.0 || k > 102400) }'; then
            result="MISSED (exit $code)"
            status=1
        fi
    elif [ "$code" -ne 0 ]; then
        result="NOT CONVERTED (exit $code)"
        status=1
    fi
    printf "%-22s %10d %12s %8d %s\n" "$name" "$(stat -c %s "$file")" "$wall" $((kb / 1024)) "$result"
done
exit $status
