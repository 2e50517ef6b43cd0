#!/usr/bin/env bash
# scripts/save-state-fixtures.sh [BUILD_DIR]
# Saves this release's states as test fixtures: through the VST3 and the LV2
# bundle of BUILD_DIR (default: build, configured with the tests), a project
# in each editor mode and a preset, each beside the values it holds, into
# tests/fixtures/states/<version>/, the version the bundle gives. Run it once
# per release, after the version is raised and before anything changes what a
# state holds; commit the new folder. A folder that exists is never written over.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "no configured build in $dir: run scripts/build.sh $dir -DTOLVANE_BUILD_TESTS=ON first" >&2
    exit 1
fi
cmake --build "$dir" -j "$(nproc)" --target tolvane-save-state-fixtures TolvaneTrigger_VST3 TolvaneTrigger_LV2
type=$(sed -nE 's/^CMAKE_BUILD_TYPE:[A-Z]+=(.*)$/\1/p' "$dir/CMakeCache.txt")
artefacts="$dir/TolvaneTrigger_artefacts/${type:-Release}"
"$dir/tools/tolvane-save-state-fixtures" "$artefacts/VST3/Tolvane Trigger.vst3" "$artefacts/LV2/Tolvane Trigger.lv2" \
    "$root/tests/fixtures/states"
