#!/usr/bin/env bash
# scripts/setup.sh [run|package|test|windows|windows-test]
# Installs the Debian 12 packages one command needs, only those missing, says
# which and why before asking for sudo, and fetches the fonts.
#   run           build the plug-in, the renderer and the demo (the run command)
#   package       that, and what the Debian package is made with
#   test          all of it, and the test tools (the test command; the default)
#   windows       the run command's, and what the Windows installer is
#                 cross-built with (scripts/package-windows.sh)
#   windows-test  that, and Wine to check the Windows build (scripts/test-windows.sh)
set -euo pipefail

what="${1:-test}"
case "$what" in
    run | package | test | windows | windows-test) ;;
    *) echo "usage: scripts/setup.sh [run|package|test|windows|windows-test]" >&2; exit 2 ;;
esac

# One line per group: what it is for, then its packages. A new need is a new
# `need` line under the command that has it.
names=()
reasons=()
need() {
    local why="$1"
    shift
    local p
    for p in "$@"; do names+=("$p"); reasons+=("$why"); done
}

need "compiler and build tools" cmake ninja-build g++ pkg-config ccache
need "the JUCE framework (pulls in its X11, ALSA, FreeType and codec headers)" juce-modules-source
need "the audio codecs the framework is linked with" libflac-dev libvorbis-dev libogg-dev
need "the LV2 format of the plug-in" lv2-dev
need "the renderer opens and pictures the plug-in's window" libx11-dev libxtst-dev
need "a virtual display for the pictures of the window" xvfb xauth
# Node.js and npm fetch the embedded fonts. Many machines carry a Node.js of
# their own that bundles npm (and conflicts with Debian's npm package), so the
# Debian packages are only asked for when the command is missing.
command -v npm >/dev/null 2>&1 || need "fetching the fonts compiled into the plug-in" nodejs npm ca-certificates

if [ "$what" = package ] || [ "$what" = test ]; then
    need "making the Debian package and finding its dependencies" dpkg-dev
fi
if [ "$what" = test ]; then
    need "the test suites and the benchmarks" libgtest-dev libbenchmark-dev
    need "the sanitizer and fuzzing builds" clang-14 libclang-rt-14-dev
    need "instruction counts" valgrind
    need "an LV2 host of its own for the tests" liblilv-dev lilv-utils libsndfile1-dev
    need "the first-steps guide checked in a real DAW (Ardour, headless)" ardour
    need "the detection bench: recorded drum kits to build its tracks from" hydrogen-drumkits
    need "the detection bench: its track maker and scorer (Debian's python3)" python3-numpy python3-soundfile
fi

# The Windows build is cross-compiled here; the Linux build's preset
# generator (the groups above) writes the installer's presets and kit.
if [ "$what" = windows ] || [ "$what" = windows-test ]; then
    need "cross-compiling the Windows plug-in and renderer (MinGW-w64 with POSIX threads)" \
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    need "fetching Debian's sources of the codecs cross-built for Windows" dpkg-dev
    need "the Windows installer and the zip" nsis zip
fi
if [ "$what" = windows-test ]; then
    need "the engine's suites built for Windows (googletest's sources)" libgtest-dev
    need "running the Windows build and its installer (Wine, 64-bit)" wine wine64
    need "the checks' comparisons of audio, states and pictures" python3
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
listing=""
for i in "${!names[@]}"; do
    installed "${names[$i]}" && continue
    missing+=("${names[$i]}")
    listing+="  ${names[$i]}: ${reasons[$i]}"$'\n'
done

if [ ${#missing[@]} -gt 0 ]; then
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
        echo "setup: this system has no apt. The project is set up on Debian 12 (or a system with Debian's" >&2
        echo "apt); install these by other means and run the command again:" >&2
        printf '%s' "$listing" >&2
        exit 1
    fi
    echo "setup: installing ${#missing[@]} Debian packages (and what they depend on) for the $what command:"
    printf '%s' "$listing"
    SUDO=()
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: installing packages needs administrator rights: sudo asks for your password"
        SUDO=(sudo)
    fi
    # sudo resets the environment, so the setting goes through it by env.
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    # What the packages only recommend is left out (for the run command on a
    # minimal Debian 12, 327 packages and 580 MB); what the build needs is named above.
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The fonts compiled into the plug-in, exactly as pinned in package-lock.json.
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! (cd "$root" && npm ls --silent >/dev/null 2>&1); then
    echo "setup: fetching the fonts (npm ci)"
    (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund)
fi
