#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing, then configures and builds.
# Used by ./morvel.sh and ./test.sh; BUILD_DIR and MORVEL_WERROR may be set by the caller.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
packages=(g++ cmake ninja-build pkg-config libgtest-dev libvterm-dev libbenchmark-dev tmux)
"$root/scripts/install_packages.sh" "${packages[@]}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVEL_WERROR="${MORVEL_WERROR:-OFF}" >&2
fi
cmake --build "$build" >&2
