#!/usr/bin/env bash
# scripts/windows/checks.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
# The Windows build checked under Wine (run by scripts/test-windows.sh, on a
# virtual X display): every check runs, each failure is named, and the exit
# status says whether all passed.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
linux="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
work="$win/checks"
rm -rf "$work"
mkdir -p "$work"

prefix="$win/wine"
wine_run() { "$root/scripts/windows/wine-run.sh" "$prefix" "$@"; }
# Wine shows the Linux file system as drive Z:.
z() { printf 'Z:%s' "$1"; }

linux_bundle="$linux/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
win_bundle="$win/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
win_dll="$win_bundle/Contents/x86_64-win/Tolvane Trigger.vst3"
linux_render="$linux/tools/tolvane-render"
win_render="$win/tools/tolvane-render.exe"
pixels="$linux/tests/tolvane-png-pixels"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
setup="$root/out/windows/tolvane-trigger-$version-win64-setup.exe"

failed=()
check() {
    local name="$1"
    shift
    local t=$SECONDS
    echo "-- $name"
    if "$@"; then
        echo "-- $name: passed ($((SECONDS - t)) s)"
    else
        echo "-- $name: FAILED ($((SECONDS - t)) s)"
        failed+=("$name")
    fi
}

# --- imports and exports ------------------------------------------------------
# Windows' own DLLs only: a MinGW runtime DLL (libstdc++, libgcc, winpthread)
# or a codec DLL here would be missing on a user's machine.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|imm32|shlwapi|rpcrt4|winmm|version|wininet|ws2_32|wsock32|msvcrt|comctl32|uuid|crypt32|dwmapi|msimg32|opengl32|setupapi|dxgi|d2d1|dwrite|d3d11|uxtheme|bcrypt|secur32|api-ms-win-[a-z0-9-]+)\.dll$'
imports_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u; }
check_imports() {
    local file="$1" dll bad=0
    echo "imports of $(basename "$file"): $(imports_of "$file" | tr '\n' ' ')"
    while read -r dll; do
        if ! [[ "$dll" =~ $system_dlls ]]; then
            echo "$(basename "$file") imports $dll, which is not a Windows system DLL"
            bad=1
        fi
    done < <(imports_of "$file")
    return $bad
}
check_exports() {
    local exports entry bad=0
    exports=$(x86_64-w64-mingw32-objdump -p "$win_dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
    echo "exports of the bundle:" $(echo "$exports" | sed -n '2,$s/.*\] //p')
    for entry in GetPluginFactory InitDll ExitDll; do
        grep -qw "$entry" <<<"$exports" || { echo "the bundle does not export $entry"; bad=1; }
    done
    return $bad
}
# The fonts' licence notices travel in the bundle, as in the Linux one.
check_notices() {
    diff <(ls "$linux_bundle/Contents/Resources") <(ls "$win_bundle/Contents/Resources") \
        || { echo "the Windows bundle's Contents/Resources differs from the Linux bundle's"; return 1; }
}
binaries() {
    local bad=0
    check_imports "$win_dll" || bad=1
    check_imports "$win_render" || bad=1
    check_exports || bad=1
    check_notices || bad=1
    return $bad
}
check "imports and exports" binaries

# --- the engine's suites under Wine --------------------------------------------
suites() {
    (cd "$win" && ctest --output-on-failure --no-tests=error --timeout 900)
}
check "unit, processor and host suites under Wine" suites

# --- renders against Linux ------------------------------------------------------
# The same command lines through each system's bundle. The MIDI (each note's
# sample position, number and velocity) must be the same to the byte; the
# audio may differ by the runtimes' rounding of sin, exp and their float forms
# (1-2 units in the last place of some results, then carried through filters
# and envelopes), within 2^-17 of full scale (-102 dBFS, 4 steps of 24 bits).
audio_tolerance=0.0000077
"$linux/tools/tolvane-make-demo" "$work/demo.wav" "$work/onsets.txt" >/dev/null
# Decaying tones as samples: one at the run's rate, mono, and one at 44.1 kHz,
# stereo, which the plug-in resamples as it loads it.
python3 - "$work" <<'PY'
import math, struct, sys, wave
def tone(path, rate, channels, hz):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)
        frames = (struct.pack("<h", int(20000 * math.exp(-i / (0.06 * rate)) * math.sin(2 * math.pi * hz * i / rate))) * channels
                  for i in range(int(0.3 * rate)))
        w.writeframes(b"".join(frames))
tone(sys.argv[1] + "/sample.wav", 48000, 1, 180)
tone(sys.argv[1] + "/hard.wav", 44100, 2, 140)
PY
# The demo's first channel alone, for the mono scenario.
python3 - "$work/demo.wav" "$work/demo-mono.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "rb") as r:
    width, channels = r.getsampwidth(), r.getnchannels()
    frames = r.readframes(r.getnframes())
    with wave.open(sys.argv[2], "wb") as w:
        w.setnchannels(1); w.setsampwidth(width); w.setframerate(r.getframerate())
        step = width * channels
        w.writeframes(b"".join(frames[i:i + width] for i in range(0, len(frames), step)))
PY
# A fingerprint learned from the demo, for the Reject Bleed scenario.
"$linux_render" --plugin "$linux_bundle" --in "$work/demo.wav" --quiet --learn --save-state "$work/learned.state" \
    > "$work/learned.log" 2>&1 || { echo "learning the demo's fingerprint failed"; cat "$work/learned.log"; exit 1; }
# The regression scenarios of the host tests, as far as the renderer's options
# reach them (MIDI input is left to the engine's suites). "mono" first takes
# the demo's first channel as the input. With
# samples the renderer runs the processor in-process, on each system.
scenarios=(
    "demo, blocks of 0-600|--block 0-600 threshold=-24"
    "demo, blocks of 512|--block 512"
    "mono demo, blocks of 512|mono --block 512"
    "demo, random blocks of 0-4096|--block 0-4096 --seed 7"
    "demo at 44.1 kHz, blocks of 32|--rate 44100 --block 32"
    "demo, learned fingerprint, Reject Bleed|--block 0-4096 --seed 8 --load-state @learned.state fingerprint=On match=0.9 fpWindow=20"
    "demo reinforced by two layers, tuned, aligned|--block 0-4096 --seed 9 --slot 1 @sample.wav --slot-range 1 1-70 --slot-gain 1 -3 --slot-tune 1 2.5 --slot 2 @hard.wav --slot-range 2 71-127 --slot-gain 2 1.5 --slot-tune 2 -4 sampler=Reinforce align=On velSens=70 curve=0.4"
    "demo at 96 kHz replaced, choke, polarity, offset|--rate 96000 --block 0-4096 --seed 10 --slot 1 @sample.wav sampler=Replace align=On choke=On polarity=On sampleOffset=1.5"
    "demo at 44.1 kHz, listening to the detection filter|--rate 44100 --block 0-4096 --seed 12 listen=On lowCut=200 highCut=3000"
)
renders() {
    local bad=0 entry name args i=0
    for entry in "${scenarios[@]}"; do
        name="${entry%%|*}"
        args="${entry#*|}"
        i=$((i + 1))
        local input="$work/demo.wav"
        if [[ "$args" == "mono "* ]]; then input="$work/demo-mono.wav"; args="${args#mono }"; fi
        local l="$work/render-$i-linux" w="$work/render-$i-windows"
        mkdir -p "$l" "$w"
        # shellcheck disable=SC2086
        "$linux_render" --plugin "$linux_bundle" --in "$input" --out "$l/out.wav" --events "$l/events.txt" \
            --quiet ${args//@/$work/} > "$l/log.txt" 2>&1 || { echo "$name: Linux render failed"; cat "$l/log.txt"; bad=1; continue; }
        # shellcheck disable=SC2086
        wine_run "$win_render" --plugin "$(z "$win_bundle")" --in "$(z "$input")" --out "$(z "$w/out.wav")" \
            --events "$(z "$w/events.txt")" --quiet ${args//@/$(z "$work")/} > "$w/log.txt" 2>&1 \
            || { echo "$name: Windows render failed"; cat "$w/log.txt"; bad=1; continue; }
        local events audio
        events=$(wc -l < "$l/events.txt")
        if cmp -s "$l/events.txt" "$w/events.txt"; then
            events="the same $events MIDI events"
        else
            events="the MIDI differs from Linux's"
            diff "$l/events.txt" "$w/events.txt" | head -n 10
            bad=1
        fi
        audio=$(python3 "$root/scripts/windows/compare_audio.py" "$l/out.wav" "$w/out.wav" "$audio_tolerance") || bad=1
        echo "$name: $events; audio: $audio"
    done
    return $bad
}
check "renders through the Windows bundle match the Linux bundle's" renders

# --- states across the systems ------------------------------------------------
state_tool() { python3 "$root/scripts/windows/plugin_state.py" "$@"; }
linux_trip="$linux/tests/tolvane-state-trip"
win_trip="$win/tests/tolvane-state-trip.exe"
# Each side's bundle restores the other's state through the host's calls and
# gives it back: every parameter, the fingerprint and the slots' settings come
# back unchanged, and a slot naming a file only the other system has keeps its
# path and shows it missing.
same_settings() {
    diff <(state_tool summary "$1") <(state_tool summary "$2") || { echo "$3 (above)"; return 1; }
}
states() {
    local s="$work/states" bad=0
    mkdir -p "$s"
    # Linux: every kind of setting, a learned fingerprint and a slot's settings,
    # then the slot pointed at a file of a Linux machine that Windows cannot have.
    "$linux_render" --in "$work/demo.wav" --quiet --learn --slot 2 "$work/sample.wav" --slot-gain 2 -6 --slot-tune 2 3 \
        --slot-range 2 20-110 threshold=-30 note=40 sampler=Replace align=On --save-state "$s/linux.state" > "$s/linux.log" 2>&1 \
        || { echo "saving a state on Linux failed"; cat "$s/linux.log"; return 1; }
    state_tool set-path "$s/linux.state" "$s/linux-edited.state" 2 "/home/tolvane/kits/caja 1.wav" || return 1
    "$linux_trip" "$linux_bundle" "$s/linux-edited.state" "$s/linux-vst3.state" > "$s/linux-vst3.log" 2>&1 \
        || { echo "the Linux bundle did not take its own state"; cat "$s/linux-vst3.log"; return 1; }
    wine_run "$win_trip" "$(z "$win_bundle")" "$(z "$s/linux-vst3.state")" "$(z "$s/from-linux.state")" > "$s/from-linux.log" 2>&1 \
        || { echo "the Windows bundle did not take the Linux state"; cat "$s/from-linux.log"; bad=1; }
    same_settings "$s/linux-vst3.state" "$s/from-linux.state" "the Linux state came back from the Windows bundle changed" || bad=1
    grep -qF "slot 2: /home/tolvane/kits/caja 1.wav: missing" "$s/from-linux.log" \
        || { echo "the Windows bundle did not keep the Linux slot path and show it missing:"; cat "$s/from-linux.log"; bad=1; }
    # The Windows renderer names the missing file and stops, as on Linux.
    if wine_run "$win_render" --in "$(z "$work/demo.wav")" --quiet --load-state "$(z "$s/linux-vst3.state")" \
        > "$s/windows-missing.log" 2>&1 || ! grep -q "caja 1.wav" "$s/windows-missing.log"; then
        echo "the Windows renderer did not report the missing Linux sample:"
        cat "$s/windows-missing.log"
        bad=1
    fi

    # Windows: a sample under a user's folder with spaces and accents.
    local music="$prefix/drive_c/users/José/Música"
    mkdir -p "$music" && cp "$work/sample.wav" "$music/caja 1.wav"
    wine_run "$win_render" --in "$(z "$work/demo.wav")" --quiet --slot 2 'C:\users\José\Música\caja 1.wav' --slot-gain 2 4.5 \
        threshold=-28 note=38 --save-state "$(z "$s/windows.state")" > "$s/windows.log" 2>&1 \
        || { echo "saving a state on Windows failed"; cat "$s/windows.log"; return 1; }
    wine_run "$win_trip" "$(z "$win_bundle")" "$(z "$s/windows.state")" "$(z "$s/windows-vst3.state")" > "$s/windows-vst3.log" 2>&1 \
        || { echo "the Windows bundle did not take its own state"; cat "$s/windows-vst3.log"; return 1; }
    grep -qF 'slot 2: C:\users\José\Música\caja 1.wav: loaded' "$s/windows-vst3.log" \
        || { echo "the Windows bundle did not load a sample under a path with spaces and accents:"; cat "$s/windows-vst3.log"; bad=1; }
    "$linux_trip" "$linux_bundle" "$s/windows-vst3.state" "$s/from-windows.state" > "$s/from-windows.log" 2>&1 \
        || { echo "the Linux bundle did not take the Windows state"; cat "$s/from-windows.log"; bad=1; }
    same_settings "$s/windows-vst3.state" "$s/from-windows.state" "the Windows state came back from the Linux bundle changed" || bad=1
    grep -qF 'slot 2: C:\users\José\Música\caja 1.wav: missing' "$s/from-windows.log" \
        || { echo "the Linux bundle did not keep the Windows slot path and show it missing:"; cat "$s/from-windows.log"; bad=1; }
    if "$linux_render" --in "$work/demo.wav" --quiet --load-state "$s/windows-vst3.state" > "$s/linux-missing.log" 2>&1 \
        || ! grep -q "caja 1.wav" "$s/linux-missing.log"; then
        echo "the Linux renderer did not report the missing Windows sample:"
        cat "$s/linux-missing.log"
        bad=1
    fi
    return $bad
}
check "states carried between the Linux and the Windows bundles" states

# --- pictures of the window -----------------------------------------------------
# The same pixels the Linux test of the renderer's screenshots reads: the
# demo's last hit (velocity 99) lights 99/127 of the readout's bar.
screenshots() {
    local bad=0 mode flag size x0
    for mode in common advanced; do
        if [ "$mode" = common ]; then flag=""; size="980 720"; x0=638; else flag=--advanced; size="1180 880"; x0=838; fi
        local png="$work/window-$mode.png"
        # shellcheck disable=SC2086
        wine_run "$win_render" --plugin "$(z "$win_bundle")" --in "$(z "$work/demo.wav")" --quiet \
            --screenshot "$(z "$png")" $flag threshold=-24 > "$work/screenshot-$mode.log" 2>&1 \
            || { echo "$mode: the screenshot failed"; cat "$work/screenshot-$mode.log"; bad=1; continue; }
        local got
        got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$png")
        [ "$got" = "$size" ] || { echo "$mode: a $got picture, expected $size"; bad=1; }
        local out
        out=$("$pixels" "$png" "$x0,203" "$((x0 + 134)),203" "$((x0 + 136)),203")
        grep -q "$x0,203 FFFF9A7A" <<<"$out" && grep -q "$((x0 + 134)),203 FFFF9A7A" <<<"$out" \
            && grep -q "$((x0 + 136)),203 FF06070D" <<<"$out" \
            || { echo "$mode: the readout's bar is not where Linux has it:"; echo "$out"; bad=1; }
    done
    return $bad
}
check "the renderer's screenshots of the window" screenshots

# --- the installer ----------------------------------------------------------------
# A silent install into a prefix of its own, the installed renderer through
# the installed presets and kit, an upgrade to a later version, the uninstall.
# What is the user's (their presets, an export, the hover-tip language file,
# a preset of theirs among the factory ones) is there before and must stay.
installed_presets='C:\ProgramData\VST3 Presets\Tolvane\Tolvane Trigger'
tree_of() { (cd "$1/drive_c" && find . -path ./users -prune -o -print | sort); }
uninstall_entries() {
    "$@" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' \
        | grep -c 'DisplayName.*REG_SZ.*Tolvane Trigger$'
}
installed_version() {
    "$@" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TolvaneTrigger' /v DisplayVersion 2>/dev/null \
        | tr -d '\r' | sed -n 's/.*DisplayVersion *REG_SZ *//p'
}
# Each preset the Linux build wrote, through the installed renderer and its
# installed copy: the same notes on the demo as the Linux renderer with the
# build's copy. A "+ samples" preset loads its six slots from the installed
# kit (a slot that does not load stops the renderer), Reinforce adds the kit
# to the track, and the sum sounds as on Linux.
installed_presets_play() {
    local bad=0 f name i=0
    for f in "$linux/presets/vst3/"*.vstpreset; do
        name="$(basename "$f" .vstpreset)"
        i=$((i + 1))
        local l="$work/preset-$i-linux" w="$work/preset-$i-windows"
        mkdir -p "$l" "$w"
        "$linux_render" --plugin "$linux_bundle" --in "$work/demo.wav" --out "$l/out.wav" --events "$l/events.txt" \
            --preset "$f" > "$l/log.txt" 2>&1 || { echo "$name: the Linux render failed"; cat "$l/log.txt"; bad=1; continue; }
        "$@" 'C:\Program Files\Tolvane Trigger\tolvane-render.exe' --in "$(z "$work/demo.wav")" --out "$(z "$w/out.wav")" \
            --events "$(z "$w/events.txt")" --preset "$installed_presets\\$name.vstpreset" > "$w/log.txt" 2>&1 \
            || { echo "$name: the installed renderer failed with the installed preset"; cat "$w/log.txt"; bad=1; continue; }
        local result
        if cmp -s "$l/events.txt" "$w/events.txt"; then
            result="the Linux build's $(wc -l < "$l/events.txt") MIDI events"
        else
            result="MIDI that differs from Linux's"
            diff "$l/events.txt" "$w/events.txt" | head -n 10
            bad=1
        fi
        if [[ "$name" == *" + samples" ]]; then
            local slots added audio
            slots=$(tr -d '\r' < "$w/log.txt" | grep -c '^slot [1-6]: .*-v[1-3]-rr[12]\.wav, velocities')
            [ "$slots" -eq 6 ] || { echo "$name: $slots of the 6 kit slots loaded:"; cat "$w/log.txt"; bad=1; }
            added=$(python3 "$root/scripts/windows/sound_added.py" "$work/demo.wav" "$w/out.wav" -40) \
                || { echo "$name: Reinforce added next to nothing to the track"; bad=1; }
            audio=$(python3 "$root/scripts/windows/compare_audio.py" "$l/out.wav" "$w/out.wav" "$audio_tolerance") || bad=1
            result+="; $slots kit slots loaded, $added; audio against Linux: $audio"
        fi
        echo "$name: $result"
    done
    return $bad
}
installer() {
    local p="$win/wine-install" bad=0
    rm -rf "$p" "$p-home"
    mkdir -p "$p-home"
    # A home of its own, so that Wine links no folder of the machine's user
    # into the prefix's profile.
    local run=(env HOME="$p-home" "$root/scripts/windows/wine-run.sh" "$p")
    "${run[@]}" cmd /c exit 0 >/dev/null 2>&1
    WINEPREFIX="$p" wineserver -w
    local c="$p/drive_c" profile="" d
    for d in "$c/users"/*; do [ "$(basename "$d")" = Public ] || profile="$d"; done
    local mine=("$profile/Documents/VST3 Presets/Tolvane/Tolvane Trigger/Mi caja.vstpreset"
                "$profile/Documents/Tolvane Trigger/Snare 1.mid"
                "$profile/AppData/Roaming/tolvane/suite-settings.txt"
                "$c/ProgramData/VST3 Presets/Tolvane/Tolvane Trigger/Mi bombo.vstpreset")
    local f
    for f in "${mine[@]}"; do
        mkdir -p "$(dirname "$f")"
        echo "the user's own: $(basename "$f")" > "$f"
    done
    local before theirs user_presets
    before=$(tree_of "$p")
    theirs=$(sha1sum "${mine[@]}")
    user_presets=$(cd "$profile/Documents/VST3 Presets" && find . | sort)

    "${run[@]}" "$(z "$setup")" /S || { echo "the silent install failed"; bad=1; }
    WINEPREFIX="$p" wineserver -w
    local common="$c/Program Files/Common Files/VST3/Tolvane Trigger.vst3"
    local program="$c/Program Files/Tolvane Trigger"
    local presets="$c/ProgramData/VST3 Presets/Tolvane/Tolvane Trigger" kit="$c/ProgramData/Tolvane/Trigger/kit"
    for f in "$common/Contents/x86_64-win/Tolvane Trigger.vst3" "$program/tolvane-render.exe" "$program/uninstall.exe"; do
        [ -f "$f" ] || { echo "not installed: $f"; bad=1; }
    done
    cmp -s "$common/Contents/x86_64-win/Tolvane Trigger.vst3" "$win_dll" || { echo "the installed bundle is not the built one"; bad=1; }
    (cd "$win_bundle" && find . -type f | sort) > "$work/bundle-built.txt"
    (cd "$common" && find . -type f | sort) > "$work/bundle-installed.txt"
    diff "$work/bundle-built.txt" "$work/bundle-installed.txt" || { echo "the installed bundle's files differ"; bad=1; }
    # Every preset the Linux build writes and every file of its kit, the kit
    # to the byte (one generator writes both).
    diff <( (cd "$linux/presets/vst3" && ls; echo "Mi bombo.vstpreset") | LC_ALL=C sort) <(cd "$presets" && ls | LC_ALL=C sort) \
        || { echo "the installed presets (right) are not the Linux build's and the user's (left)"; bad=1; }
    diff <(cd "$linux/kit" && ls) <(cd "$kit" && ls) || { echo "the installed kit's files (right) are not the Linux build's"; bad=1; }
    for f in "$linux/kit/"*.wav; do
        cmp -s "$f" "$kit/$(basename "$f")" || { echo "the installed $(basename "$f") is not the Linux build's"; bad=1; }
    done
    local factory=()
    for f in "$linux/presets/vst3/"*.vstpreset; do factory+=("$presets/$(basename "$f")"); done
    echo "installed: ${#factory[@]} presets ($(cat "${factory[@]}" | wc -c) bytes)," \
         "$(find "$kit" -type f | wc -l) kit files ($(cat "$kit"/* | wc -c) bytes), the bundle ($(du -sb "$common" | cut -f1) bytes)," \
         "the renderer ($(stat -c %s "$program/tolvane-render.exe") bytes)"
    diff <(echo "$user_presets") <(cd "$profile/Documents/VST3 Presets" && find . | sort) \
        || { echo "the install wrote into the user's own presets folder"; bad=1; }
    "${run[@]}" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TolvaneTrigger' /v UninstallString 2>/dev/null \
        | grep -q 'uninstall.exe' || { echo "no uninstaller registered"; bad=1; }
    [ "$(installed_version "${run[@]}")" = "$version" ] || { echo "Apps does not show version $version"; bad=1; }

    # The installed renderer, given no --plugin, finds the installed bundle.
    "${run[@]}" 'C:\Program Files\Tolvane Trigger\tolvane-render.exe' --in "$(z "$work/demo.wav")" \
        --events "$(z "$work/installed-events.txt")" --block 0-600 threshold=-24 > "$work/installed.log" 2>&1 \
        || { echo "the installed renderer failed:"; cat "$work/installed.log"; bad=1; }
    cmp -s "$work/installed-events.txt" "$work/render-1-windows/events.txt" \
        || { echo "the installed plug-in's hits differ from the built one's"; bad=1; }
    installed_presets_play "${run[@]}" || bad=1
    local installed
    installed=$(tree_of "$p")

    # A later version over this one: one copy of everything, one entry in Apps.
    # Its installer is made from the same build, with the version alone changed.
    local next
    next=$(awk -F. '{ printf "%d.%d.0", $1, $2 + 1 }' <<<"$version")
    bash "$root/scripts/windows/make-installer.sh" "$win" "$linux/tools/tolvane-make-presets" "$next" "$work/upgrade" \
        > "$work/upgrade.log" 2>&1 || { echo "making the installer of $next failed"; cat "$work/upgrade.log"; return 1; }
    local upgraded=0
    "${run[@]}" "$(z "$work/upgrade/tolvane-trigger-$next-win64-setup.exe")" /S || { echo "the silent upgrade to $next failed"; upgraded=1; }
    WINEPREFIX="$p" wineserver -w
    diff <(echo "$installed") <(tree_of "$p") || { echo "after the upgrade to $next the files differ from one install's (above)"; upgraded=1; }
    local entries
    entries=$(uninstall_entries "${run[@]}")
    [ "$entries" = 1 ] || { echo "after the upgrade Apps lists Tolvane Trigger $entries times"; upgraded=1; }
    [ "$(installed_version "${run[@]}")" = "$next" ] || { echo "after the upgrade Apps does not show version $next"; upgraded=1; }
    diff <(echo "$theirs") <(sha1sum "${mine[@]}" 2>&1) || { echo "the upgrade changed the user's files"; upgraded=1; }
    if [ $upgraded -eq 0 ]; then
        echo "upgraded $version to $next: the same $(echo "$installed" | wc -l) files and folders, one entry in Apps, version $next"
    else
        bad=1
    fi

    "${run[@]}" 'C:\Program Files\Tolvane Trigger\uninstall.exe' /S || { echo "the silent uninstall failed"; bad=1; }
    # The uninstaller runs from a copy of itself: wait for every process of the prefix.
    WINEPREFIX="$p" wineserver -w
    diff <(echo "$before") <(tree_of "$p") || { echo "the uninstall left (>) or took (<) the files above"; bad=1; }
    diff <(echo "$theirs") <(sha1sum "${mine[@]}" 2>&1) || { echo "the uninstall changed the user's files"; bad=1; }
    if "${run[@]}" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TolvaneTrigger' >/dev/null 2>&1; then
        echo "the uninstaller's registry key is still there"
        bad=1
    fi
    WINEPREFIX="$p" wineserver -k 2>/dev/null || true
    return $bad
}
check "install, the installed presets and kit, upgrade, uninstall" installer

WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
if [ ${#failed[@]} -gt 0 ]; then
    printf 'Windows checks failed: %s\n' "${failed[@]}"
    exit 1
fi
echo "Windows checks: all passed"
