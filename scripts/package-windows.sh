#!/usr/bin/env bash
# scripts/package-windows.sh [BUILD_DIR] [extra cmake arguments...]
# Builds the Windows x64 VST3 and tolvane-render.exe on this Debian machine
# with MinGW-w64, then the installer and the zip, which carry the factory
# presets and the starter kit too:
#   out/windows/tolvane-trigger-<version>-win64-setup.exe
#   out/windows/tolvane-trigger-<version>-win64.zip
# Installs the Debian packages it needs, cross-builds the codec libraries once
# (cached in BUILD_DIR/codecs), and rebuilds only what changed on a second run.
# TOLVANE_WINDOWS_TESTS=ON also builds the engine's test suites for Windows.
# TOLVANE_LINUX_BUILD names the Linux build folder whose preset generator
# writes the presets and the kit (default build/; made if missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-windows}"
shift || true
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

step() { echo "package-windows: $*"; }
fail() { echo "package-windows: $1 failed" >&2; exit 1; }

# The Debian packages it needs (and, with the suites, Wine to run them while
# building), said and installed by the set-up script, which also fetches the
# fonts compiled into the plug-in.
packages=windows
[ "${TOLVANE_WINDOWS_TESTS:-OFF}" = ON ] && packages=windows-test
bash "$root/scripts/setup.sh" "$packages" || fail "installing what the Windows build needs (scripts/setup.sh $packages)"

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

# The presets and the kit are written by the Linux build's generator, so the
# kit is the same, to the byte, as the Linux one (MinGW's runtime rounds sin
# and exp differently) and packaging runs no Windows program.
linux="${TOLVANE_LINUX_BUILD:-$root/build}"
mkdir -p "$linux"
linux="$(cd "$linux" && pwd)"
linux_config=()
[ -f "$linux/CMakeCache.txt" ] || linux_config=(-DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF)
step "building the presets' generator in the Linux build $linux"
TOLVANE_TARGETS=tolvane-make-presets bash "$root/scripts/build.sh" "$linux" "${linux_config[@]}" \
    || fail "building tolvane-make-presets in $linux"
bash "$root/scripts/windows/make-installer.sh" "$dir" "$linux/tools/tolvane-make-presets" \
    || fail "making the installer and the zip"
