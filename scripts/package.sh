#!/usr/bin/env bash
# scripts/package.sh [BUILD_DIR] [OUT_DIR]
# Builds the plug-in in both formats and the renderer, and packs them as
# OUT_DIR/tolvane-trigger_<version>_amd64.deb (OUT_DIR defaults to out/):
#   /usr/lib/vst3/Tolvane Trigger.vst3, /usr/lib/lv2/Tolvane Trigger.lv2,
#   /usr/bin/tolvane-render with its manual page, the licence and the fonts' notice,
#   the factory presets (/usr/share/vst3/presets/Tolvane/Tolvane Trigger, and
#   inside the LV2 bundle) and the starter kit (/usr/share/tolvane-trigger/kit).
# Prints the package's path on its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/out}"

version=$(sed -n 's/^project(TolvaneTrigger VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }

# A new build folder is configured without the tests, whose packages the
# package's set-up does not install; one the test command made keeps them.
config=()
[ -f "$build/CMakeCache.txt" ] || config=(-DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF)
TOLVANE_TARGETS="TolvaneTrigger_VST3 TolvaneTrigger_LV2 tolvane-render tolvane-make-presets" \
    bash "$root/scripts/build.sh" "$build" "${config[@]}" >&2

artefacts="$build/TolvaneTrigger_artefacts/Release"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/tolvane-trigger"
doc="$pkg/usr/share/doc/tolvane-trigger"
install -d "$pkg/DEBIAN" "$pkg/usr/lib/vst3" "$pkg/usr/lib/lv2" "$pkg/usr/bin" "$doc" "$pkg/usr/share/man/man1"

cp -R "$artefacts/VST3/Tolvane Trigger.vst3" "$pkg/usr/lib/vst3/"
cp -R "$artefacts/LV2/Tolvane Trigger.lv2" "$pkg/usr/lib/lv2/"
install -m 755 "$build/tools/tolvane-render" "$pkg/usr/bin/tolvane-render"
# The starter kit and the factory presets, system-wide: the "+ samples"
# presets name the kit's files where the package installs them.
kit=/usr/share/tolvane-trigger/kit
"$build/tools/tolvane-make-presets" --kit "$pkg$kit" --kit-path "$kit" \
    --vst3 "$pkg/usr/share/vst3/presets/Tolvane/Tolvane Trigger" \
    --lv2-bundle "$pkg/usr/lib/lv2/Tolvane Trigger.lv2" --lv2-uri "https://www.tolvane.com/plugins/trigger" >&2
# Debian ships binaries without their symbol tables.
find "$pkg/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -exec strip --strip-unneeded {} +
find "$pkg/usr" -type d -exec chmod 755 {} +
find "$pkg/usr/lib" "$pkg/usr/share" -type f -exec chmod 644 {} +

# The manual page: the renderer's own --help, under a man header.
{
    echo ".TH TOLVANE-RENDER 1 \"\" \"tolvane-trigger $version\" \"User Commands\""
    echo ".SH NAME"
    echo "tolvane-render \\- run the Tolvane Trigger VST3 plug-in over audio files"
    echo ".SH DESCRIPTION"
    echo ".nf"
    "$pkg/usr/bin/tolvane-render" --help 2>&1 | sed -e 's/\\/\\\\/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\&'/"
    echo ".fi"
} | gzip -9n > "$pkg/usr/share/man/man1/tolvane-render.1.gz"

# Licence and notices, in Debian's machine-readable form.
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: Tolvane Trigger"
    echo
    echo "Files: *"
    echo "Copyright: Tolvane"
    echo "License: GPL-3"
    echo " On Debian systems the full text of the GNU General Public License"
    echo " version 3 is in /usr/share/common-licenses/GPL-3."
    echo
    echo "Files: embedded fonts (Chakra Petch, VT323)"
    echo "Copyright: The Chakra Petch Project Authors; The VT323 Project Authors"
    echo "License: OFL-1.1"
    echo " The two fonts compiled into the plug-in are under the SIL Open Font"
    echo " License 1.1; their notices follow in full."
    # The notices the build put into the bundle, from the font packages it embedded.
    for notice in ChakraPetch-OFL.txt VT323-OFL.txt; do
        echo " ."
        sed -e 's/^$/./' -e 's/^/ /' "$artefacts/VST3/Tolvane Trigger.vst3/Contents/Resources/$notice"
    done
} > "$doc/copyright"
gzip -9n < "$root/README.md" > "$doc/README.md.gz"

# The libraries the binaries really link, as dpkg-shlibdeps finds them.
mkdir -p "$stage/debian"
printf 'Source: tolvane-trigger\n\nPackage: tolvane-trigger\nArchitecture: amd64\n' > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O -e"tolvane-trigger/usr/bin/tolvane-render" \
    -e"tolvane-trigger/usr/lib/vst3/Tolvane Trigger.vst3/Contents/x86_64-linux/Tolvane Trigger.so" \
    -e"tolvane-trigger/usr/lib/lv2/Tolvane Trigger.lv2/libTolvane Trigger.so" 2>/dev/null \
    | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size=$(du -sk "$pkg/usr" | cut -f1)
cat > "$pkg/DEBIAN/control" <<EOF
Package: tolvane-trigger
Version: $version
Architecture: amd64
Maintainer: Tolvane <https://www.tolvane.com>
Section: sound
Priority: optional
Installed-Size: $size
Depends: $depends
Homepage: https://www.tolvane.com
Description: drum trigger audio plug-in (VST3 and LV2) and offline renderer
 Tolvane Trigger finds the hits of a drum track and sends a MIDI note with a
 velocity on the exact sample of each hit. It can play its own samples to
 reinforce or replace the original, reject bleed from other drums by a
 learned spectral fingerprint, calibrate its threshold and record the hits as
 a MIDI file or a velocity-layered sample set.
 .
 The package holds the plug-in as VST3 (/usr/lib/vst3) and LV2 (/usr/lib/lv2)
 and tolvane-render, which runs it over audio files without a DAW.
EOF

mkdir -p "$out"
deb="$out/tolvane-trigger_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >&2
echo "$deb"
