# Helpers shared by the test command's scripts (sourced, not run).

# Runs a GoogleTest binary on a filter whose every pattern must name at least
# one test: a renamed test must not leave a stage quietly running less.
#   run_gtest BINARY FILTER [more arguments...]
run_gtest() {
    local binary="$1" filter="$2"
    shift 2
    local pattern listed
    IFS=':' read -ra patterns <<<"$filter"
    for pattern in "${patterns[@]}"; do
        listed=$("$binary" --gtest_list_tests --gtest_filter="$pattern" 2>/dev/null | grep -c '^  ' || true)
        if [ "$listed" -eq 0 ]; then
            echo "$(basename "$binary"): no test matches \"$pattern\""
            return 1
        fi
    done
    "$binary" --gtest_filter="$filter" "$@"
}

# Checks the skipped tests listed in $TOLVANE_SKIP_LOG against the allowed
# ones (a line "Suite.Name  reason" each in tests/allowed-skips.txt); prints
# every skip and fails on one that is not allowed.
check_skips() {
    local root="$1" log="${TOLVANE_SKIP_LOG:-}"
    [ -n "$log" ] && [ -s "$log" ] || { echo "skipped tests: none"; return 0; }
    local allowed="$root/tests/allowed-skips.txt" bad=0 name
    echo "skipped tests:"
    while read -r name; do
        if grep -qE "^${name//./\\.}[[:space:]]+[^[:space:]]" "$allowed" 2>/dev/null; then
            echo "  $name (allowed: $(grep -E "^${name//./\\.}[[:space:]]" "$allowed" | head -n1 | sed -E 's/^[^[:space:]]+[[:space:]]+//'))"
        else
            echo "  $name: NOT ALLOWED (a test that skips has checked nothing; allow it in tests/allowed-skips.txt with its reason, or mend it)"
            bad=1
        fi
    done < <(sort -u "$log")
    return "$bad"
}
