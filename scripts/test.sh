#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"

cd "$root/build"
ctest --output-on-failure --timeout 900
