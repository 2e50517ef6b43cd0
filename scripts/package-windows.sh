#!/usr/bin/env bash
# scripts/package-windows.sh [BUILD_DIR] [extra cmake arguments...]
# Builds the Windows x64 VST3 and tolvane-render.exe on this Debian machine
# with MinGW-w64, then the installer and the zip:
#   out/windows/tolvane-trigger-<version>-win64-setup.exe
#   out/windows/tolvane-trigger-<version>-win64.zip
# Installs the Debian packages it needs, cross-builds the codec libraries once
# (cached in BUILD_DIR/codecs), and rebuilds only what changed on a second run.
# TOLVANE_WINDOWS_TESTS=ON also builds the engine's test suites for Windows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-windows}"
shift || true
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

step() { echo "package-windows: $*"; }
fail() { echo "package-windows: $1 failed" >&2; exit 1; }

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libz-mingw-w64-dev nsis zip dpkg-dev cmake ninja-build pkg-config juce-modules-source libgtest-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    step "installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq || fail "apt-get update"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null \
        || fail "installing ${missing[*]}"
fi
# The fonts compiled into the plug-in (npm ci), as for the Linux build.
if [ ! -f "$root/node_modules/@expo-google-fonts/vt323/400Regular/VT323_400Regular.ttf" ]; then
    bash "$root/scripts/setup.sh" || fail "fetching the fonts (scripts/setup.sh)"
fi

step "codec libraries"
bash "$root/scripts/windows/cross-codecs.sh" "$dir/codecs" || fail "cross-building the codec libraries"

# The compiler cache is shared with the Linux builds; paths inside the
# checkout are hashed relative to it.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

# Debian's JUCE package: the build compiles a copy of its modules with the
# project's patches (scripts/framework/), the same as the Linux builds.
juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")
step "configuring $dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw-w64-x86_64.cmake" \
    -DJUCE_DIR="$juce_dir" \
    -DTOLVANE_CODEC_PREFIX="$dir/codecs/prefix" \
    -DTOLVANE_BUILD_BENCH=OFF \
    -DTOLVANE_BUILD_TESTS="${TOLVANE_WINDOWS_TESTS:-OFF}" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/windows/wine-run.sh;$dir/wine" \
    "$@" >/dev/null || fail "configuring the Windows build"

targets=(TolvaneTrigger_VST3 tolvane-render)
[ "${TOLVANE_WINDOWS_TESTS:-OFF}" = ON ] && targets+=(tolvane_unit_tests tolvane_processor_tests tolvane_windows_host_tests tolvane-state-trip)
step "building ${targets[*]}"
target_args=()
for t in "${targets[@]}"; do target_args+=(--target "$t"); done
cmake --build "$dir" -j "$(nproc)" "${target_args[@]}" || fail "building ${targets[*]}"

bash "$root/scripts/windows/make-installer.sh" "$dir" || fail "making the installer and the zip"
