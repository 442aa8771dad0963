# Sourced by the reader's benchmark scripts: check DESCRIPTION VALUE LIMIT prints whether VALUE is
# within LIMIT and sets status=1 when it is not.
status=0
check() {
    if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
        printf 'ok    %s: %.2f (limit %s)\n' "$1" "$2" "$3"
    else
        printf 'MISS  %s: %.2f (limit %s)\n' "$1" "$2" "$3"
        status=1
    fi
}
