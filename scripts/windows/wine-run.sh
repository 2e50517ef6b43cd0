#!/usr/bin/env bash
# scripts/windows/wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# Runs a Windows program under Wine in the private prefix PREFIX (made on
# first use), quietly and without the Mono and Gecko installers' prompts.
# The exit status is the program's. The framework's message loop makes a
# hidden top-level window, which Wine creates only with a graphics driver:
# run under xvfb-run (scripts/test-windows.sh does).
set -euo pipefail
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
exec wine "$@"
