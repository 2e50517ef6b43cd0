#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/stages.sh"
started=$SECONDS

bash "$root/scripts/setup.sh" test
# Warnings in the project's own code are errors in every build of the test
# command, so that none comes back unseen. Tests and benchmarks on: the run
# command may have configured the same folder without them.
export TOLVANE_CMAKE_WERROR="-DTOLVANE_WERROR=ON"
bash "$root/scripts/build.sh" "$root/build" -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_BENCH=ON $TOLVANE_CMAKE_WERROR

# Every test binary names the tests it skipped here (see tests/common/TestMain.cpp).
export TOLVANE_SKIP_LOG="$root/build/skipped-tests.txt"
rm -f "$TOLVANE_SKIP_LOG"

passed=0
failed=0
stage() {
    local name="$1"
    shift
    echo "== $name"
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "== $name FAILED"; fi
}

# Each suite names the tests it ran here; the sanitizer stage checks it ran them all.
rm -f "$root/build/ran-tests.txt"
stage "unit, processor, host and renderer tests" \
    env TOLVANE_RAN_LOG="$root/build/ran-tests.txt" \
    bash -c "cd '$root/build' && ctest --output-on-failure --no-tests=error --timeout 900"
stage "sanitizers and fuzzing" bash "$root/scripts/sanitizers.sh"
stage "the first-steps guide in Ardour" bash "$root/scripts/check-ardour.sh" "$root/build"
stage "Debian package" bash "$root/scripts/check-package.sh" "$root/build"
stage "Windows build under Wine" bash "$root/scripts/test-windows.sh" "$root/build"
stage "no test skipped without a reason" check_skips "$root"

echo "stages: $passed passed, $failed failed ($((SECONDS - started)) s)"
[ "$failed" -eq 0 ]
