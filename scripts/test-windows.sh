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

# The set-up (scripts/setup.sh windows-test: the cross compilers, NSIS and
# Wine, each said with its reason) runs inside.
TOLVANE_WINDOWS_TESTS=ON TOLVANE_LINUX_BUILD="$linux" bash "$root/scripts/package-windows.sh" "$win" -DTOLVANE_WERROR=ON
echo "test-windows: built in $((SECONDS - started)) s"

# What the comparisons need of the Linux build (the test command has built it all).
need=()
for t in tolvane-render tolvane-make-demo; do [ -x "$linux/tools/$t" ] || need+=("$t"); done
for t in tolvane-png-pixels tolvane-state-trip; do [ -x "$linux/tests/$t" ] || need+=("$t"); done
# The presets and the kit of the build tree, which the installed ones are checked against.
[ -f "$linux/presets/made.stamp" ] || need+=(tolvane_factory_presets)
if [ ${#need[@]} -gt 0 ]; then
    TOLVANE_TARGETS="${need[*]} TolvaneTrigger_VST3" bash "$root/scripts/build.sh" "$linux"
fi

xvfb-run -a -s "-screen 0 1920x1200x24" bash "$root/scripts/windows/checks.sh" "$linux" "$win"
status=$?
echo "test-windows: $((SECONDS - started)) s in all"
exit $status
