#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/stages.sh"
started=$SECONDS

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"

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

stage "unit, processor, host and renderer tests" \
    bash -c "cd '$root/build' && ctest --output-on-failure --no-tests=error --timeout 900"
stage "sanitizers and fuzzing" bash "$root/scripts/sanitizers.sh"
stage "Debian package" bash "$root/scripts/check-package.sh" "$root/build"
stage "Windows build under Wine" bash "$root/scripts/test-windows.sh" "$root/build"
stage "no test skipped without a reason" check_skips "$root"

echo "stages: $passed passed, $failed failed ($((SECONDS - started)) s)"
[ "$failed" -eq 0 ]
