#!/usr/bin/env bash
# scripts/throughput.sh [BUILD_DIR] [BUNDLE]
# Real-time factors of the built bundle (or BUNDLE, for instance one built
# from an older commit, timed by this build's renderer) through the renderer,
# best of three, on a ten-minute demo snare track (made here, with its
# fingerprint learned first), then the in-process benchmarks. Run on a quiet
# machine: other work on the cores lowers every figure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
render="$build/tools/tolvane-render"
bundle="${2:-$build/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3}"
work="$root/out/throughput"
mkdir -p "$work"

[ -f "$work/snare-10min.wav" ] || "$build/tools/tolvane-make-demo" "$work/snare-10min.wav" "$work/onsets.txt" 48000 snare 250
[ -f "$work/learned.state" ] || "$render" --in "$work/snare-10min.wav" --learn --save-state "$work/learned.state" --quiet >/dev/null

best() {
    local top=0 v
    for _ in 1 2 3; do
        v=$("$render" --plugin "$bundle" --quiet "$@" 2>&1 | sed -n 's/^real-time factor: \([0-9.]*\)x.*/\1/p')
        top=$(awk -v a="$top" -v b="$v" 'BEGIN { print (b > a) ? b : a }')
    done
    echo "$top"
}

echo "bundle, defaults, stereo, blocks of 512:        $(best --in "$work/snare-10min.wav" --block 512)x"
echo "bundle, defaults, stereo, blocks of 32:         $(best --in "$work/snare-10min.wav" --block 32)x"
echo "bundle, Reject Bleed with learned fingerprint:  $(best --in "$work/snare-10min.wav" --block 512 --load-state "$work/learned.state" fingerprint=On)x"
"$build/bench/tolvane_bench" --benchmark_min_time=0.5 2>&1 | sed -n 's/^\(BM_[A-Za-z0-9]*\) .*rtf=\([0-9.k]*\).*/in-process \1: \2/p'
