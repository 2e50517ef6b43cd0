#!/usr/bin/env bash
# scripts/windows/make-installer.sh BUILD_DIR MAKE_PRESETS [VERSION OUT_DIR]
# Stages the built Windows bundle and renderer, with the factory presets and
# the starter kit that MAKE_PRESETS (the Linux build's tolvane-make-presets)
# writes for the kit's Windows folder, and makes in OUT_DIR (out/windows/)
# the NSIS installer and the zip for users who copy the files by hand.
# VERSION defaults to the build's own (CMake's project version); another one
# makes an installer that differs in its version alone, as an upgrade test
# needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(cd "$1" && pwd)"
make_presets="$2"

version="${3:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")}"
[ -n "$version" ] || { echo "make-installer: no project version in $dir/CMakeCache.txt" >&2; exit 1; }
out="${4:-$root/out/windows}"
bundle="$dir/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
render="$dir/tools/tolvane-render.exe"
for f in "$bundle/Contents/x86_64-win/Tolvane Trigger.vst3" "$render" "$make_presets"; do
    [ -f "$f" ] || { echo "make-installer: $f is missing (build first)" >&2; exit 1; }
done

# Where the installer puts the kit, and so the folder every "+ samples"
# preset names: fixed, so that no choice in the installer can leave the
# presets pointing at nothing.
kit_root='C:\ProgramData'
kit_folder="$kit_root"'\Tolvane\Trigger\kit'
# The factory presets of all users, below %PROGRAMDATA% (the VST3 preset locations).
presets_folder='VST3 Presets\Tolvane\Tolvane Trigger'

name="tolvane-trigger-$version-win64"
stage="$dir/stage/$name"
rm -rf "$stage"
mkdir -p "$stage" "$out"
cp -r "$bundle" "$stage/"
cp "$render" "$stage/"
"$make_presets" --kit "$stage/kit" --kit-path "$kit_folder" --vst3 "$stage/presets"
# Windows' Notepad reads CRLF line ends.
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
sed 's/$/\r/' > "$stage/INSTALL.txt" <<TEXT
Tolvane Trigger $version for Windows (64-bit)

The installer (tolvane-trigger-$version-win64-setup.exe) puts everything in place.
To install by hand instead:
  - copy the folder "Tolvane Trigger.vst3" into C:\\Program Files\\Common Files\\VST3
    (where every Windows VST3 host looks for plug-ins);
  - copy the files in "presets" into C:\\ProgramData\\$presets_folder
    (the factory presets, where the preset browsers of VST3 hosts find them);
  - copy the files in "kit" into $kit_folder
    (the starter kit, which the "+ samples" presets play from that folder);
  - tolvane-render.exe, the command-line renderer, may go anywhere.
TEXT

# What the uninstaller deletes, file by file, and then each folder up from
# the files' own while it is empty: a file of the user's in them stays.
folders_up() {
    local f="$1" stop="$2"
    while [ "$f" != "$stop" ] && [[ "$f" == *'\'* ]]; do
        echo "RMDir \"$f\""
        f="${f%\\*}"
    done
}
{
    for f in "$stage/presets"/*.vstpreset; do
        echo "Delete \"\$APPDATA\\$presets_folder\\$(basename "$f")\""
    done
    folders_up "\$APPDATA\\$presets_folder" '$APPDATA'
    for f in "$stage/kit"/*.wav; do
        echo "Delete \"$kit_folder\\$(basename "$f")\""
    done
    folders_up "$kit_folder" "$kit_root"
} > "$dir/stage/$name-uninstall.nsh"

rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$dir/stage" && zip -q -X -r "$out/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    -DKIT_FOLDER="$kit_folder" -DPRESETS_FOLDER="$presets_folder" -DUNINSTALL_FILES="$dir/stage/$name-uninstall.nsh" \
    -DSIZE_KB="$(du -sk "$stage" | cut -f1)" "$root/scripts/windows/installer.nsi"
echo "make-installer: $out/$name-setup.exe ($(stat -c %s "$out/$name-setup.exe") bytes)"
echo "make-installer: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
