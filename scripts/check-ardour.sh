#!/usr/bin/env bash
# scripts/check-ardour.sh [BUILD_DIR]
# The Ardour steps of docs/first-steps.md, run in Ardour 7 itself (Debian's
# `ardour`, its Lua interpreter `ardour7-lua` and its Dummy audio backend: no
# sound card, no display). With the plug-in installed as the run command
# installs it, for each format: a session with the demo snare track as a
# region, the plug-in inserted on it, its MIDI routed to a MIDI track that is
# recorded while the region plays; the recorded notes must be the ones the
# renderer gets from the same file through the same bundle.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
artefacts="$build/TolvaneTrigger_artefacts/Release"
lua="$root/tests/ardour"

command -v ardour7-lua >/dev/null 2>&1 || {
    echo "check-ardour: ardour7-lua is missing (bash scripts/setup.sh test installs Debian's ardour)" >&2
    exit 1
}

work=$(mktemp -d)
# KEEP_WORK=1 keeps the sessions and logs for a look after a failure.
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# A home of the check's own: the plug-in where the run command puts it, and
# Ardour's settings and plug-in cache away from the user's.
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lv2"
# Copies that keep the build's times: Ardour takes its VST3 index as stale
# unless it is newer than the module, to the second.
cp -a "$artefacts/VST3/Tolvane Trigger.vst3" "$home/.vst3/"
cp -a "$artefacts/LV2/Tolvane Trigger.lv2" "$home/.lv2/"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
unset TOLVANE_VST3

# Ardour indexes VST3 plug-ins with this scanner when it starts with a window
# (Preferences > Plugins); the Lua interpreter only reads that index.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/Tolvane Trigger.vst3"

"$build/tools/tolvane-make-demo" "$work/demo.wav" "$work/onsets.txt" 48000 snare >/dev/null

# The note-ons of a renderer event list ("SAMPLE 9n NOTE VEL" in hex) as
# "SAMPLE NOTE VELOCITY CHANNEL", like the Lua script prints them.
note_ons() {
    while read -r sample status note velocity; do
        s=$((16#$status)) v=$((16#$velocity))
        if [ $((s & 0xf0)) -eq $((0x90)) ] && [ "$v" -gt 0 ]; then
            echo "$sample $((16#$note)) $v $(((s & 0x0f) + 1))"
        fi
    done < "$1"
}

fail=0
for format in LV2 VST3; do
    session="$work/session-$format"
    timeout 300 ardour7-lua "$lua/make-session.lua" "$session" guide "$work/demo.wav" > "$work/make-$format.log" 2>&1 || {
        echo "FAILED: $format: the session was not made"; cat "$work/make-$format.log"; fail=1; continue
    }
    drum=$(sed -n 's/^region source //p' "$work/make-$format.log")
    if ! timeout 300 ardour7-lua "$lua/play-and-record.lua" "$session" guide "$format" > "$work/ardour-$format.log" 2>&1; then
        echo "FAILED: $format in Ardour:"; grep -v '^lua/' "$work/ardour-$format.log"; fail=1; continue
    fi
    sed -n 's/^note //p' "$work/ardour-$format.log" > "$work/ardour-$format.txt"

    case "$format" in
        LV2) bundle="$home/.lv2/Tolvane Trigger.lv2" ;;
        VST3) bundle="$home/.vst3/Tolvane Trigger.vst3" ;;
    esac
    "$build/tools/tolvane-render" --plugin "$bundle" --in "$drum" --events "$work/render-$format.events" --quiet >/dev/null
    note_ons "$work/render-$format.events" > "$work/render-$format.txt"

    # The same notes, velocities and channel; Ardour stores note times in
    # ticks (1920 a beat, 12.5 samples at 120 bpm and 48 kHz), so a note may
    # sit a few samples from the renderer's: 1 ms is allowed.
    if paste -d ' ' "$work/ardour-$format.txt" "$work/render-$format.txt" | awk '
        NF != 8 || $2 != $6 || $3 != $7 || $4 != $8 || $1 - $5 > 48 || $5 - $1 > 48 { bad = 1 }
        END { exit bad }' && [ -s "$work/ardour-$format.txt" ]; then
        echo "$format in Ardour: $(wc -l < "$work/ardour-$format.txt") notes on the MIDI track, the renderer's notes" \
             "(largest distance $(paste -d ' ' "$work/ardour-$format.txt" "$work/render-$format.txt" |
                 awk '{ d = $1 - $5; if (d < 0) d = -d; if (d > m) m = d } END { print m + 0 }') samples)"
    else
        echo "FAILED: $format: the notes recorded in Ardour differ from the renderer's (sample note velocity channel):"
        diff "$work/ardour-$format.txt" "$work/render-$format.txt" | head -n 20 || true
        fail=1
    fi
done

[ "$fail" -eq 0 ] && echo "Ardour checks passed"
exit "$fail"
