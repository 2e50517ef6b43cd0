#!/usr/bin/env bash
# scripts/instructions.sh [BUILD_DIR]
# Instructions per second of audio, counted by callgrind: the same figure on
# a busy machine as on a quiet one, where real-time factors move by a third
# from one run to the next. Blocks of 32 against blocks of 512, in-process
# (the processor alone) and through the built bundle (the plug-in's
# processBlock, and the whole call the host makes, the framework's VST3
# wrapper and hosting included), on a one-minute demo snare track.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bundle="$build/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
work="$root/out/instructions"
mkdir -p "$work"

command -v valgrind >/dev/null || { echo "instructions: valgrind is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }

# Inclusive instruction count of the first function whose name matches.
count() {
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null | awk -v re="$2" '$0 ~ re && ! found { gsub(",", "", $1); print $1; found = 1 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f %%", 100.0 * a / b }'; }

inprocess() {
    valgrind --tool=callgrind --callgrind-out-file="$work/bench-$1.out" "$build/bench/tolvane_bench" \
        --benchmark_filter="^$2\$" --benchmark_min_time=0.01 >/dev/null 2>&1
    # Under valgrind the first iteration already outlasts the minimum time,
    # so the run is one iteration: one second of audio.
    count "$work/bench-$1.out" "TolvaneTriggerProcessor::processBlock\("
}

[ -f "$work/snare-1min.wav" ] || "$build/tools/tolvane-make-demo" "$work/snare-1min.wav" "$work/onsets.txt" 48000 snare 25 >/dev/null

bundled() {
    valgrind --tool=callgrind --callgrind-out-file="$work/bundle-$1.out" "$build/tools/tolvane-render" \
        --plugin "$bundle" --quiet --in "$work/snare-1min.wav" --block "$1" --out "$work/out-$1.wav" >/dev/null 2>&1
    echo "$(count "$work/bundle-$1.out" "TolvaneTriggerProcessor::processBlock\(") \
$(count "$work/bundle-$1.out" "VST3PluginInstance::processBlock\(")"
}

a512=$(inprocess 512 BM_DetectionDefaults)
a32=$(inprocess 32 BM_DetectionDefaultsBlocksOf32)
echo "in-process, per second of audio: blocks of 512 $a512, blocks of 32 $a32 ($(ratio "$a512" "$a32") of the 512 rate)"

read -r p512 h512 < <(bundled 512)
read -r p32 h32 < <(bundled 32)
echo "bundle, plug-in's processBlock, one minute: blocks of 512 $p512, blocks of 32 $p32 ($(ratio "$p512" "$p32"))"
echo "bundle, the host's whole call, one minute:  blocks of 512 $h512, blocks of 32 $h32 ($(ratio "$h512" "$h32"))"
