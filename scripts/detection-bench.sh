#!/usr/bin/env bash
# scripts/detection-bench.sh [--short] [--check FLOORS] [--build DIR] [options]
# The detection bench: tracks made from recorded drum kits, run through the
# built bundle with the renderer for the defaults, every factory preset on its
# drum's tracks and the learning workflow, scored against their ground truth;
# prints the table docs/detection.md publishes. `--help` lists the options.
# Needs Debian's python3 with numpy and soundfile, and hydrogen-drumkits
# (scripts/setup.sh test installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! /usr/bin/python3 -c "import numpy, soundfile" 2>/dev/null || [ ! -d /usr/share/hydrogen/data/drumkits/ForzeeStereo ]; then
    echo "detection-bench: needs python3-numpy, python3-soundfile and hydrogen-drumkits: run scripts/setup.sh test" >&2
    exit 1
fi
exec /usr/bin/python3 "$root/bench/detection/bench.py" "$@"
