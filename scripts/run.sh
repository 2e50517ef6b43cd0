#!/usr/bin/env bash
# Builds and installs Tolvane Trigger.vst3 into ~/.vst3 and Tolvane Trigger.lv2
# into ~/.lv2, then runs the plug-in's main job on a demo drum track: a snare
# track in, its hits as MIDI out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh" run
# Only what this command runs: the plug-in, the renderer and the demo maker.
# The tests and benchmarks, and the packages they need, belong to the test
# command.
TOLVANE_TARGETS="TolvaneTrigger_VST3 TolvaneTrigger_LV2 tolvane-render tolvane-make-demo tolvane-make-presets" \
    bash "$root/scripts/build.sh" "$root/build" -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF

bundle="$root/build/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tolvane Trigger.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Tolvane Trigger.vst3"

lv2="$root/build/TolvaneTrigger_artefacts/Release/LV2/Tolvane Trigger.lv2"
mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/Tolvane Trigger.lv2"
cp -R "$lv2" "$HOME/.lv2/"
echo "installed $HOME/.lv2/Tolvane Trigger.lv2"

# The starter kit under the user's data folder, and the factory presets where
# hosts look for them: the VST3 presets in this maker's folder of the user's
# VST3 presets, the LV2 presets inside the installed bundle. The "+ samples"
# presets name the kit's files by their full path, so they are written for
# this kit folder.
data="${XDG_DATA_HOME:-$HOME/.local/share}/Tolvane/Trigger"
vst3_presets="$HOME/.vst3/presets/Tolvane/Tolvane Trigger"
"$root/build/tools/tolvane-make-presets" --kit "$data/kit" --vst3 "$vst3_presets" \
    --lv2-bundle "$HOME/.lv2/Tolvane Trigger.lv2" --lv2-uri "https://www.tolvane.com/plugins/trigger"
echo "installed the starter kit into $data/kit and the factory presets into $vst3_presets and the LV2 bundle"

out="$root/out/demo"
mkdir -p "$out"
"$root/build/tools/tolvane-make-demo" "$out/demo-snare.wav" "$out/demo-snare-onsets.txt"
"$root/build/tools/tolvane-render" \
    --plugin "$HOME/.vst3/Tolvane Trigger.vst3" \
    --in "$out/demo-snare.wav" \
    --out "$out/demo-snare-processed.wav" \
    --midi "$out/demo-snare-hits.mid" \
    --events "$out/demo-snare-hits.txt" \
    threshold=-24 note=38 channel=10
# The same track through the LV2 bundle: the same MIDI, event for event.
"$root/build/tools/tolvane-render" \
    --plugin "$HOME/.lv2/Tolvane Trigger.lv2" --quiet \
    --in "$out/demo-snare.wav" \
    --events "$out/demo-snare-hits-lv2.txt" \
    threshold=-24 note=38 channel=10 >/dev/null
if cmp -s "$out/demo-snare-hits.txt" "$out/demo-snare-hits-lv2.txt"; then
    echo "the LV2 bundle sends the same $(wc -l < "$out/demo-snare-hits-lv2.txt") MIDI events"
else
    echo "run: the LV2 bundle's MIDI events differ from the VST3's ($out/demo-snare-hits-lv2.txt)" >&2
    exit 1
fi

# The plug-in's window as a user sees it once the demo has played, in both
# modes, on a virtual X display (the same pictures as in docs/).
for mode in common advanced; do
    flag=()
    [ "$mode" = advanced ] && flag=(--advanced)
    xvfb-run -a -s "-screen 0 1920x1200x24" "$root/build/tools/tolvane-render" \
        --plugin "$HOME/.vst3/Tolvane Trigger.vst3" \
        --in "$out/demo-snare.wav" \
        --screenshot "$out/window-$mode.png" "${flag[@]}" \
        threshold=-24 note=38 channel=10 >/dev/null
    echo "wrote $out/window-$mode.png"
done
