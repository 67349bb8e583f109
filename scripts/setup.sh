#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing, then configures and builds.
# Used by ./morvel.sh and ./test.sh; BUILD_DIR and MORVEL_WERROR may be set by the caller.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
packages=(g++ cmake ninja-build pkg-config libgtest-dev libvterm-dev libbenchmark-dev tmux)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVEL_WERROR="${MORVEL_WERROR:-OFF}" >&2
fi
cmake --build "$build" >&2
