#!/usr/bin/env bash
# scripts/test-windows.sh [LINUX_BUILD_DIR]
# The Windows stage of the test command: builds the Windows bundle, renderer,
# installer and the engine's suites with MinGW-w64 (warnings as errors), then
# checks them under Wine against the Linux build in LINUX_BUILD_DIR (default
# build/). Wine runs in prefixes inside build-windows/ on a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${1:-$root/build}"
win="$root/build-windows"
started=$SECONDS

# Wine and a virtual X display run what was built (the build itself needs
# neither; scripts/package-windows.sh installs its own packages).
missing=()
for p in wine wine64 xvfb xauth python3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "test-windows: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

TOLVANE_WINDOWS_TESTS=ON bash "$root/scripts/package-windows.sh" "$win" -DTOLVANE_WERROR=ON
echo "test-windows: built in $((SECONDS - started)) s"

# What the comparisons need of the Linux build (the test command has built it all).
need=()
for t in tolvane-render tolvane-make-demo; do [ -x "$linux/tools/$t" ] || need+=("$t"); done
for t in tolvane-png-pixels tolvane-state-trip; do [ -x "$linux/tests/$t" ] || need+=("$t"); done
if [ ${#need[@]} -gt 0 ]; then
    TOLVANE_TARGETS="${need[*]} TolvaneTrigger_VST3" bash "$root/scripts/build.sh" "$linux"
fi

xvfb-run -a -s "-screen 0 1920x1200x24" bash "$root/scripts/windows/checks.sh" "$linux" "$win"
status=$?
echo "test-windows: $((SECONDS - started)) s in all"
exit $status
