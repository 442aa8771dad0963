#!/usr/bin/env bash
# Reads generated 512 KB, 5 MB and 50 MB RTF bodies into a laid-out document with rtf_bench, and
# converts the same files with `unrtf --text` (Debian package unrtf) for comparison.
# Usage: run.sh BUILD_DIR [WORK_DIR]; RUNS (default 3) runs of each program on each body, the fastest
# kept: other work on the machine only ever slows a run.
# Targets: the 5 MB body ready within 2x unrtf's time and the 50 MB body within 1.5x; time and memory
# of 5 MB at most 12x those of 512 KB, and time of 50 MB at most 12x that of 5 MB (time linear in the
# size). Exits 1 when a target is missed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [WORK_DIR]}
bench="$build/bench/rtf/rtf_bench"
work=$(cd "${2:-$(mktemp -d)}" && pwd)
command -v unrtf >/dev/null || { echo "unrtf is not installed (apt-get install unrtf)" >&2; exit 2; }
[ -x "$bench" ] || { echo "build rtf_bench first: cmake --build $build --target rtf_bench" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

declare -A ours_ms ours_kb theirs_ms theirs_kb
sizes=(512000 5000000 50000000)
names=(512K 5M 50M)
printf '%-5s %12s %12s %12s %12s\n' body ours_ms ours_rss_kb unrtf_ms unrtf_rss_kb
for i in "${!sizes[@]}"; do
    name=${names[$i]}
    file="$work/body-$name.rtf"
    [ -f "$file" ] || python3 "$here/generate_rtf.py" "${sizes[$i]}" "$file"
    ours_ms[$name]=
    theirs_ms[$name]=
    for _ in $(seq "${RUNS:-3}"); do
        line=$("$bench" "$file" 2>/dev/null)
        ms=$(sed -n 's/.*total_ms=\([0-9]*\).*/\1/p' <<<"$line")
        if [ -z "${ours_ms[$name]}" ] || [ "$ms" -lt "${ours_ms[$name]}" ]; then
            ours_ms[$name]=$ms
            ours_kb[$name]=$(sed -n 's/.*max_rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
        fi
        # unrtf writes the pictures it meets into the current folder.
        (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/unrtf-time.txt" unrtf --text "$file" >/dev/null 2>&1)
        stats=$(tail -1 "$work/unrtf-time.txt")
        ms=$(awk '{ printf "%d", $1 * 1000 }' <<<"$stats")
        if [ -z "${theirs_ms[$name]}" ] || [ "$ms" -lt "${theirs_ms[$name]}" ]; then
            theirs_ms[$name]=$ms
            theirs_kb[$name]=$(awk '{ print $2 }' <<<"$stats")
        fi
    done
    printf '%-5s %12s %12s %12s %12s\n' "$name" "${ours_ms[$name]}" "${ours_kb[$name]}" "${theirs_ms[$name]}" "${theirs_kb[$name]}"
done

# shellcheck source=check.sh
source "$here/check.sh"
check "5M time / unrtf 5M time" "$(awk -v a="${ours_ms[5M]}" -v b="${theirs_ms[5M]}" 'BEGIN { print a / b }')" 2
check "5M time / 512K time" "$(awk -v a="${ours_ms[5M]}" -v b="${ours_ms[512K]}" 'BEGIN { print a / b }')" 12
check "5M memory / 512K memory" "$(awk -v a="${ours_kb[5M]}" -v b="${ours_kb[512K]}" 'BEGIN { print a / b }')" 12
check "50M time / unrtf 50M time" "$(awk -v a="${ours_ms[50M]}" -v b="${theirs_ms[50M]}" 'BEGIN { print a / b }')" 1.5
check "50M time / 5M time" "$(awk -v a="${ours_ms[50M]}" -v b="${ours_ms[5M]}" 'BEGIN { print a / b }')" 12
exit $status
