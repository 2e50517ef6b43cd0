#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"

passed=0
failed=0
stage() {
    local name="$1"
    shift
    echo "== $name"
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "== $name FAILED"; fi
}

stage "unit, processor, host and renderer tests" bash -c "cd '$root/build' && ctest --output-on-failure --timeout 900"
stage "sanitizers and fuzzing" bash "$root/scripts/sanitizers.sh"

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
