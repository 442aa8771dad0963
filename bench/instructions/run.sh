#!/usr/bin/env bash
# Instruction counts of tarnwick-extract against another revision of it, on the same generated inputs:
# TNEF streams (200 x 100 KiB, 2,000 x 1 KiB), an Outlook item (200 x 100 KiB), an e-mail carrying the
# first stream, and an mbox of 5,000 e-mails. Counted with callgrind, so the figures hold on a busy
# machine. Prints each count and the change; exits 1 when one grows by more than LIMIT percent.
#
# Usage: bench/instructions/run.sh [BASE_REVISION] [LIMIT]   (default: HEAD~1, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
base_rev=${1:-HEAD~1}
limit=${2:-5}
command -v valgrind >/dev/null || { echo "The benchmark needs valgrind." >&2; exit 1; }

work="$root/build-bench-instructions"
mkdir -p "$work"
build() { # SOURCE BUILD_DIR
    [ -f "$2/CMakeCache.txt" ] || cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
        -DTARNWICK_GUI=OFF >/dev/null
    cmake --build "$2" --target tarnwick-extract make-bench-tnef make-bench-msg --parallel "$(nproc)" >/dev/null
}
rm -rf "$work/base-src"
git -C "$root" worktree add -q --detach "$work/base-src" "$base_rev"
trap 'git -C "$root" worktree remove --force "$work/base-src"' EXIT
build "$work/base-src" "$work/base"
build "$root" "$work/current"

data="$work/data"
mkdir -p "$data"
generate="$work/current/bench"
[ -f "$data/a.tnef" ] || "$generate/extract/make-bench-tnef" "$data/a.tnef" 200 102400 >/dev/null
[ -f "$data/c.tnef" ] || "$generate/extract/make-bench-tnef" "$data/c.tnef" 2000 1024 >/dev/null
[ -f "$data/item.msg" ] || "$generate/msg/make-bench-msg" "$data/item.msg" 200 102400 >/dev/null
python3 - "$data" <<'PY'
import base64, os, sys
data = sys.argv[1]
mail, mbox = os.path.join(data, "mail.eml"), os.path.join(data, "mail.mbox")
if not os.path.exists(mail):
    tnef = base64.encodebytes(open(os.path.join(data, "a.tnef"), "rb").read()).decode()
    with open(mail, "w") as f:
        f.write("From: alex@example.org\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                "Content-Type: text/plain\n\nSee attached.\n--b\nContent-Type: application/ms-tnef; name=winmail.dat\n"
                "Content-Transfer-Encoding: base64\n\n" + tnef + "--b--\n")
if not os.path.exists(mbox):
    with open(mbox, "w") as f:
        f.write("".join(f"From x@y Mon Jan  1 00:00:00 2024\nFrom: a@b\nSubject: m{i}\n\nbody {i}\n\n" for i in range(5000)))
PY

count() { # PROGRAM INPUT
    local out
    out=$(mktemp -d)
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" -o "$out" "$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    rm -rf "$out"
}

status=0
printf "%-10s %15s %15s %8s\n" input base current change
for input in a.tnef c.tnef item.msg mail.eml mail.mbox; do
    before=$(count "$work/base/cli/tarnwick-extract" "$data/$input")
    after=$(count "$work/current/cli/tarnwick-extract" "$data/$input")
    change=$(python3 -c "print(f'{100 * ($after - $before) / $before:+.2f}%')")
    printf "%-10s %15s %15s %8s\n" "$input" "$before" "$after" "$change"
    python3 -c "import sys; sys.exit(0 if ($after - $before) * 100 <= $limit * $before else 1)" || status=1
done
exit $status
