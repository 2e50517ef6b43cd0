#!/usr/bin/env bash
# scripts/check-package.sh [BUILD_DIR]
# Builds the Debian package and checks it as a user gets it: its contents, the
# unpacked renderer and bundles giving the same hits as the build tree, and,
# as root, an install, a render through /usr/lib and a removal that leaves
# nothing behind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work=$(mktemp -d)
# The package is removed on every way out once this script has installed it:
# a failed render must not leave it behind to poison the next run.
installed_here=0
cleanup() {
    if [ "$installed_here" -eq 1 ] && dpkg-query -W -f='${Status}' tolvane-trigger 2>/dev/null | grep -q "install ok installed"; then
        dpkg -r tolvane-trigger >/dev/null 2>&1 || echo "FAILED: could not remove tolvane-trigger"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

deb=$(bash "$root/scripts/package.sh" "$build" "$work" | tail -n 1)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Depends\|Installed-Size\|Version\):/  \1:/p'

fail=0
check() { if "$@"; then :; else echo "FAILED: $*"; fail=1; fi; }

contents=$(dpkg-deb -c "$deb")
for path in "./usr/bin/tolvane-render" \
            "./usr/lib/vst3/Tolvane Trigger.vst3/Contents/x86_64-linux/Tolvane Trigger.so" \
            "./usr/lib/lv2/Tolvane Trigger.lv2/libTolvane Trigger.so" \
            "./usr/lib/lv2/Tolvane Trigger.lv2/manifest.ttl" \
            "./usr/lib/lv2/Tolvane Trigger.lv2/dsp.ttl" \
            "./usr/share/man/man1/tolvane-render.1.gz" \
            "./usr/share/doc/tolvane-trigger/copyright" \
            "./usr/lib/lv2/Tolvane Trigger.lv2/presets.ttl" \
            "./usr/share/vst3/presets/Tolvane/Tolvane Trigger/Kick.vstpreset" \
            "./usr/share/vst3/presets/Tolvane/Tolvane Trigger/Kick + samples.vstpreset" \
            "./usr/share/tolvane-trigger/kit/kick-v1-rr1.wav" \
            "./usr/share/tolvane-trigger/kit/tom-floor-v3-rr2.wav"; do
    check grep -qF "$path" <<<"$contents"
done
check grep -q 'SIL Open Font License' <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tolvane-trigger/copyright)
check grep -q 'libc6' <(dpkg-deb -f "$deb" Depends)

# The unpacked package against the build tree, on a generated track.
"$build/tools/tolvane-make-demo" "$work/track.wav" "$work/onsets.txt" 48000 snare >/dev/null
render() { # RENDERER BUNDLE EVENTS
    "$1" --plugin "$2" --in "$work/track.wav" --events "$3" threshold=-24 >/dev/null
}
render "$build/tools/tolvane-render" "$build/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3" "$work/tree.txt"
check test "$(grep -c ' 99 ' "$work/tree.txt")" -eq 10

unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
render "$unpacked/usr/bin/tolvane-render" "$unpacked/usr/lib/vst3/Tolvane Trigger.vst3" "$work/unpacked-vst3.txt"
check cmp -s "$work/tree.txt" "$work/unpacked-vst3.txt"
echo "unpacked VST3: $(wc -l < "$work/unpacked-vst3.txt") MIDI events, the same as the build tree's"
render "$unpacked/usr/bin/tolvane-render" "$unpacked/usr/lib/lv2/Tolvane Trigger.lv2" "$work/unpacked-lv2.txt"
check cmp -s "$work/tree.txt" "$work/unpacked-lv2.txt"
echo "unpacked LV2: $(wc -l < "$work/unpacked-lv2.txt") MIDI events, the same as the build tree's VST3"
# The LV2 bundle through the lilv test host: the demo's hits, state, latency.
lilv_host="$build/tests/tolvane_lilv_host_tests"
check env TOLVANE_LV2_BUNDLE="$unpacked/usr/lib/lv2/Tolvane Trigger.lv2" "$lilv_host" --gtest_brief=1

if [ "$(id -u)" -eq 0 ]; then
    # The install is the machine's, not this check's: a second test command
    # on the same machine waits here until the first one has installed and
    # removed the package, instead of finding it in place.
    exec 9>/var/lock/tolvane-package-check.lock
    if ! flock -w 1800 9; then
        echo "FAILED: another package check kept the machine's install for 30 minutes"
        fail=1
    elif dpkg-query -W -f='${Status}' tolvane-trigger 2>/dev/null | grep -q "install ok installed"; then
        echo "FAILED: tolvane-trigger is already installed here; not replacing it"
        fail=1
    else
        installed_here=1
        dpkg -i "$deb" >/dev/null
        files=$(dpkg -L tolvane-trigger | grep -v '^/\.$')
        render /usr/bin/tolvane-render "/usr/lib/vst3/Tolvane Trigger.vst3" "$work/installed-vst3.txt"
        check cmp -s "$work/tree.txt" "$work/installed-vst3.txt"
        render /usr/bin/tolvane-render "/usr/lib/lv2/Tolvane Trigger.lv2" "$work/installed-lv2.txt"
        check cmp -s "$work/tree.txt" "$work/installed-lv2.txt"
        # By its URI, as a host finds it; a home folder of its own, so that a
        # copy the run command put into ~/.lv2 is not the one found.
        mkdir -p "$work/home"
        HOME="$work/home" render /usr/bin/tolvane-render "https://www.tolvane.com/plugins/trigger" "$work/installed-uri.txt"
        check cmp -s "$work/tree.txt" "$work/installed-uri.txt"
        # As the README's examples run it after `apt install` alone: no
        # --plugin, no copy in the home folder, the renderer away from any
        # build tree.
        env -u TOLVANE_VST3 HOME="$work/home" /usr/bin/tolvane-render --in "$work/track.wav" \
            --events "$work/installed-default.txt" threshold=-24 >/dev/null
        check cmp -s "$work/tree.txt" "$work/installed-default.txt"
        check test -x /usr/bin/tolvane-render
        check env TOLVANE_LV2_BUNDLE="/usr/lib/lv2/Tolvane Trigger.lv2" "$lilv_host" --gtest_brief=1
        # A "+ samples" preset as installed finds the installed kit (the run
        # fails when a slot's file does not load).
        if /usr/bin/tolvane-render --quiet --in "$work/track.wav" --out "$work/kit.wav" \
            --preset "/usr/share/vst3/presets/Tolvane/Tolvane Trigger/Snare + samples.vstpreset" >/dev/null; then
            echo "the installed \"Snare + samples\" preset plays the kit in /usr/share/tolvane-trigger/kit"
        else
            echo "FAILED: the installed \"Snare + samples\" preset does not load the installed kit"
            fail=1
        fi
        man -w tolvane-render >/dev/null 2>&1 || check zcat /usr/share/man/man1/tolvane-render.1.gz >/dev/null
        dpkg -r tolvane-trigger >/dev/null
        installed_here=0
        left=0
        while IFS= read -r f; do
            case "$f" in
                *"/Tolvane Trigger.vst3"* | *"/Tolvane Trigger.lv2"* | /usr/bin/tolvane-render | \
                    /usr/share/man/man1/tolvane-render.1.gz | /usr/share/doc/tolvane-trigger* | \
                    /usr/share/tolvane-trigger/* | "/usr/share/vst3/presets/Tolvane/Tolvane Trigger/"*)
                    if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi ;;
            esac
        done <<<"$files"
        check test "$left" -eq 0
        # Once removed, a renderer that finds no copy says where it looked.
        if env -u TOLVANE_VST3 HOME="$work/home" "$unpacked/usr/bin/tolvane-render" --in "$work/track.wav" \
               >"$work/none.txt" 2>&1; then
            echo "FAILED: the renderer ran with no plug-in installed"; fail=1
        else
            check grep -q "not installed where it was looked for" "$work/none.txt"
        fi
        echo "installed, run through /usr/lib/vst3 and /usr/lib/lv2 and without --plugin, removed: nothing left"
    fi
else
    # A check that could not run is named, never passed over: the test
    # command fails on a skip it does not allow.
    echo "not root: the install, run and removal of the package cannot be checked"
    if [ -n "${TOLVANE_SKIP_LOG:-}" ]; then
        echo "Package.InstallRunRemove" >>"$TOLVANE_SKIP_LOG"
    else
        fail=1
    fi
fi

[ "$fail" -eq 0 ] && echo "package checks passed"
exit "$fail"
