#!/usr/bin/env bash
# The sanitizer and fuzzing stages of the test command:
#   build-asan: gcc with AddressSanitizer + UndefinedBehaviorSanitizer, leak
#               detection on; runs every test the release build runs (unit,
#               processor, host, window, renderer and its scripts; the host
#               layer and the renderer load the instrumented bundle).
#   build-fuzz: clang 14 with libFuzzer and AddressSanitizer; runs each fuzz
#               target for a fixed number of inputs. (Undefined behaviour is
#               checked in build-asan; here it would stop on findings inside
#               the framework's own decoders.)
#   build-tsan: gcc with ThreadSanitizer; runs the tests that exercise threads.
# Every stage runs even when an earlier one failed; the script fails at the
# end, naming the stages that did.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/stages.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# A fixed seed and a fixed number of runs keep the test command deterministic:
# the same inputs are tried on every machine. Longer fuzzing is a matter of
# running the targets by hand with other seeds.
fuzz_seed="${TOLVANE_FUZZ_SEED:-1}"
fuzz_scale="${TOLVANE_FUZZ_SCALE:-1}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"

failures=()
step() {
    local name="$1"
    shift
    echo "== $name"
    if ! "$@"; then
        failures+=("$name")
        echo "== $name FAILED"
    fi
}

build() {
    local dir="$1"
    shift
    local targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null || return 1
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
    else
        cmake --build "$dir" -j "$(nproc)"
    fi
}

asan_tests() {
    rm -f "$root/build-asan/ran-tests.txt"
    (cd "$root/build-asan" && TOLVANE_RAN_LOG="$root/build-asan/ran-tests.txt" \
        ctest --output-on-failure --no-tests=error --timeout 1800)
}

# Every test the release stage ran must have run here too: a test compiled out
# of the instrumented build (as the LV2 paths once were) fails the stage.
asan_covers_release() {
    local release="$root/build" asan="$root/build-asan" missing
    if [ ! -s "$release/ran-tests.txt" ]; then
        echo "no list of the release stage's tests ($release/ran-tests.txt): run the release stage first"
        return 1
    fi
    missing=$(comm -23 <(sort -u "$release/ran-tests.txt") <(sort -u "$asan/ran-tests.txt" 2>/dev/null))
    missing+=$(comm -23 <(cd "$release" && ctest -N | sed -nE 's/^ *Test +#[0-9]+: //p' | sort -u) \
                        <(cd "$asan" && ctest -N | sed -nE 's/^ *Test +#[0-9]+: //p' | sort -u))
    if [ -n "$missing" ]; then
        echo "tests the release stage ran and this stage did not:"
        echo "$missing" | sed 's/^/  /'
        return 1
    fi
    echo "every one of the release stage's $(sort -u "$release/ran-tests.txt" | wc -l) tests ran here too"
}

# libFuzzer stops at -max_total_time whatever the run count: a slow machine
# would then try fewer inputs than asked and still pass, so the count is checked.
fuzz_target() {
    local target="$1" runs="$2"
    local corpus_in="$root/tests/fuzz/corpus/$(echo "$target" | tr 'A-Z' 'a-z')"
    local corpus_work="$root/build-fuzz/corpus/$target"
    local artifacts="$root/build-fuzz/artifacts/$target/"
    local log="$root/build-fuzz/fuzz-$target.log"
    rm -rf "$corpus_work" && mkdir -p "$corpus_work" "$artifacts"
    echo "-- $target"
    if ! "$root/build-fuzz/tests/fuzz/tolvane_fuzz_$target" -seed="$fuzz_seed" -runs="$runs" -max_total_time=1500 \
        -rss_limit_mb=3072 -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus_work" "$corpus_in" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $target failed; the input is in $artifacts"
        return 1
    fi
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE)" "$log" || true
    local done_runs
    done_runs=$(sed -nE 's/^Done ([0-9]+) runs.*/\1/p' "$log" | tail -n1)
    if [ "${done_runs:-0}" -lt "$runs" ]; then
        echo "fuzz target $target ran ${done_runs:-0} of $runs inputs before its time ran out"
        return 1
    fi
}

fuzz_all() {
    local ok=0 spec
    for spec in State:30000 SampleFile:30000 SampleSet:10000; do
        fuzz_target "${spec%%:*}" $(( ${spec##*:} * fuzz_scale )) || ok=1
    done
    return $ok
}

tsan_tests() {
    local ok=0
    run_gtest "$root/build-tsan/tests/tolvane_processor_tests" \
        'Concurrency*:CaptureIntegration.Recording*:Calibration.HandOver*:State.Saving*:Slots.*:Torture.*Parallel*:StateFixtures.*:MessageThreadCall.*' || ok=1
    run_gtest "$root/build-tsan/tests/tolvane_unit_tests" 'Capture*:LatestValueMailbox*:SharedFingerprint*' || ok=1
    # The instrumented bundle in a host, with its real timer and loader threads.
    run_gtest "$root/build-tsan/tests/tolvane_host_tests" \
        'HostTorture.CreateAndDestroy*:HostState.EverythingComesBack*:HostMix.Latency*:HostStateFixtures.*' || ok=1
    return $ok
}

# The framework's LV2 helper (built instrumented here) writes the bundle's
# Turtle files at build time; it leaves the plug-in's singletons to the exit.
if ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" build "$root/build-asan" -- \
    -DTOLVANE_SANITIZER=address -DTOLVANE_BUILD_BENCH=OFF ${TOLVANE_CMAKE_WERROR:-}; then
    step "AddressSanitizer + UndefinedBehaviorSanitizer, leaks included: every test" asan_tests
    step "the sanitizer stage ran every test of the release stage" asan_covers_release
else
    failures+=("AddressSanitizer build")
fi

if build "$root/build-fuzz" tolvane_fuzz_State tolvane_fuzz_SampleFile tolvane_fuzz_SampleSet -- \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOLVANE_SANITIZER=address-only -DTOLVANE_FUZZ=ON -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF \
    ${TOLVANE_CMAKE_WERROR:-}; then
    step "fuzzing, seed ${fuzz_seed}" fuzz_all
else
    failures+=("fuzzing build")
fi

if build "$root/build-tsan" tolvane_processor_tests tolvane_unit_tests tolvane_host_tests -- \
    -DTOLVANE_SANITIZER=thread -DTOLVANE_BUILD_BENCH=OFF ${TOLVANE_CMAKE_WERROR:-}; then
    step "ThreadSanitizer: tests with threads" tsan_tests
else
    failures+=("ThreadSanitizer build")
fi

if [ ${#failures[@]} -gt 0 ]; then
    echo "sanitizer stages failed: ${failures[*]}"
    exit 1
fi
