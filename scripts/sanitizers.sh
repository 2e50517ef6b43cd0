#!/usr/bin/env bash
# The sanitizer and fuzzing stages of the test command:
#   build-asan: gcc with AddressSanitizer + UndefinedBehaviorSanitizer; runs the
#               unit, processor and host layers (the host layer loads the
#               instrumented bundle).
#   build-fuzz: clang 14 with libFuzzer and AddressSanitizer; runs each fuzz
#               target for a bounded time. (Undefined behaviour is checked in
#               build-asan; here it would stop on findings inside the
#               framework's own decoders.)
#   build-tsan: gcc with ThreadSanitizer; runs the tests that exercise threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# A fixed seed and a fixed number of runs keep the test command deterministic:
# the same inputs are tried on every machine. Longer fuzzing is a matter of
# running the targets by hand with other seeds.
fuzz_seed="${TOLVANE_FUZZ_SEED:-1}"
fuzz_scale="${TOLVANE_FUZZ_SCALE:-1}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_SANITIZER=address -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$(nproc)"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit, processor and host layers"
(cd "$root/build-asan" && ctest --output-on-failure --timeout 1200 -R 'tolvane_(unit|processor|host)_tests')

cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOLVANE_SANITIZER=address-only -DTOLVANE_FUZZ=ON -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" --target tolvane_fuzz_State tolvane_fuzz_SampleFile tolvane_fuzz_SampleSet

echo "== fuzzing, seed ${fuzz_seed}"
for spec in State:30000 SampleFile:2500 SampleSet:10000; do
    target="${spec%%:*}"
    runs=$(( ${spec##*:} * fuzz_scale ))
    corpus_in="$root/tests/fuzz/corpus/$(echo "$target" | tr 'A-Z' 'a-z')"
    corpus_work="$root/build-fuzz/corpus/$target"
    artifacts="$root/build-fuzz/artifacts/$target/"
    log="$root/build-fuzz/fuzz-$target.log"
    mkdir -p "$corpus_work" "$artifacts"
    echo "-- $target"
    rm -rf "$corpus_work" && mkdir -p "$corpus_work"
    if ! "$root/build-fuzz/tests/fuzz/tolvane_fuzz_$target" -seed="$fuzz_seed" -runs="$runs" -max_total_time=300 \
        -rss_limit_mb=3072 -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus_work" "$corpus_in" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $target failed; the input is in $artifacts"
        exit 1
    fi
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE)" "$log" || true
done

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_SANITIZER=thread -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-tsan" -j "$(nproc)" --target tolvane_processor_tests tolvane_unit_tests tolvane_host_tests

echo "== ThreadSanitizer: tests with threads"
"$root/build-tsan/tests/tolvane_processor_tests" \
    --gtest_filter='Concurrency*:CaptureIntegration.Recording*:Calibration.HandOver*:State.Saving*:Slots.*:Torture.*Parallel*'
"$root/build-tsan/tests/tolvane_unit_tests" --gtest_filter='Capture*:LatestValueMailbox*:SharedFingerprint*'
# The instrumented bundle in a host, with its real timer and loader threads.
"$root/build-tsan/tests/tolvane_host_tests" \
    --gtest_filter='HostTorture.CreateAndDestroy*:HostState.EverythingComesBack*:HostMix.Latency*'
