#!/usr/bin/env bash
# scripts/windows/make-installer.sh BUILD_DIR
# Stages the built Windows bundle and renderer and makes, in out/windows/,
# the NSIS installer and the zip for users who copy the files by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(cd "$1" && pwd)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] || { echo "make-installer: no project version in $dir/CMakeCache.txt" >&2; exit 1; }
bundle="$dir/TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3"
render="$dir/tools/tolvane-render.exe"
for f in "$bundle/Contents/x86_64-win/Tolvane Trigger.vst3" "$render"; do
    [ -f "$f" ] || { echo "make-installer: $f is missing (build first)" >&2; exit 1; }
done

name="tolvane-trigger-$version-win64"
out="$root/out/windows"
stage="$dir/stage/$name"
rm -rf "$dir/stage"
mkdir -p "$stage" "$out"
cp -r "$bundle" "$stage/"
cp "$render" "$stage/"
# Windows' Notepad reads CRLF line ends.
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
sed 's/$/\r/' > "$stage/INSTALL.txt" <<TEXT
Tolvane Trigger $version for Windows (64-bit)

The installer (tolvane-trigger-$version-win64-setup.exe) puts everything in place.
To install by hand instead:
  - copy the folder "Tolvane Trigger.vst3" into C:\\Program Files\\Common Files\\VST3
    (where every Windows VST3 host looks for plug-ins);
  - tolvane-render.exe, the command-line renderer, may go anywhere.
TEXT

rm -f "$out/$name.zip" "$out/$name-setup.exe"
(cd "$dir/stage" && zip -q -X -r "$out/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    "$root/scripts/windows/installer.nsi"
echo "make-installer: $out/$name-setup.exe ($(stat -c %s "$out/$name-setup.exe") bytes)"
echo "make-installer: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
