#!/usr/bin/env bash
# Installs what the project needs on Debian 12, only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth libx11-dev libxtst-dev
    valgrind
    lv2-dev liblilv-dev lilv-utils libsndfile1-dev dpkg-dev
)

# Node.js and npm fetch the embedded fonts. Many machines carry a Node.js of
# their own that bundles npm (and conflicts with Debian's npm package), so the
# Debian packages are only asked for when the command is missing.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    # juce-modules-source pulls in the X11, ALSA, FreeType and codec -dev packages.
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The fonts compiled into the plug-in, exactly as pinned in package-lock.json.
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! (cd "$root" && npm ls --silent >/dev/null 2>&1); then
    echo "setup: fetching the fonts (npm ci)"
    (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --silent)
fi
