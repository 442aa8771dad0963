#!/usr/bin/env bash
# Reads the hostile bodies of generate_hostile.py into a laid-out document with rtf_bench.
# Usage: hostile.sh BUILD_DIR [WORK_DIR]
# Targets: the eight-picture bomb (RTF and HTML) ready within 2 s and 300 MB; a 2000-row table of 63
# cells within 5x the time of a 500-row one; 24 nested HTML tables within 3x the time of an empty
# body; 60 KB of HTML of 8-deep nested tables within 0.5 s (as any input of 64 KB or less). Exits 1 when a
# target is missed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: hostile.sh BUILD_DIR [WORK_DIR]}
bench="$build/bench/rtf/rtf_bench"
work=${2:-$(mktemp -d)}
[ -x "$bench" ] || { echo "build rtf_bench first: cmake --build $build --target rtf_bench" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

declare -A ms kb
printf '%-14s %10s %12s\n' body total_ms max_rss_kb
printf '{\\rtf1 }' >"$work/empty.rtf"
for kind in empty pictures html-pictures table-500 table-1000 table-2000 nested-12 nested-24 nested-many-8; do
    file="$work/$kind.rtf"
    [ -f "$file" ] || python3 "$here/generate_hostile.py" "$kind" "$file"
    line=$("$bench" "$file" 2>/dev/null)
    ms[$kind]=$(sed -n 's/.*total_ms=\([0-9]*\).*/\1/p' <<<"$line")
    kb[$kind]=$(sed -n 's/.*max_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
    printf '%-14s %10s %12s\n' "$kind" "${ms[$kind]}" "${kb[$kind]}"
done

# shellcheck source=check.sh
source "$here/check.sh"
check "pictures ms" "${ms[pictures]}" 2000
check "pictures MB" "$((kb[pictures] / 1024))" 300
check "html-pictures ms" "${ms[html-pictures]}" 2000
check "html-pictures MB" "$((kb[html-pictures] / 1024))" 300
check "table 2000 / table 500" "$(awk -v a="${ms[table-2000]}" -v b="${ms[table-500]}" 'BEGIN { print a / b }')" 5
check "nested 24 / empty" "$(awk -v a="${ms[nested-24]}" -v b="${ms[empty]}" 'BEGIN { print a / (b > 0 ? b : 1) }')" 3
check "nested-many-8 ms" "${ms[nested-many-8]}" 500
exit $status
