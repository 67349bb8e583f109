#!/usr/bin/env bash
# Installs the Debian packages a build needs when they are missing, then configures and builds.
#   setup.sh morvel   what ./morvel.sh runs: the morvel program alone, quietly (one line when
#                     there is something to build, nothing when there is not)
#   setup.sh all      what ./test.sh runs: everything, the tests and benchmarks included
# BUILD_DIR and MORVEL_WERROR may be set by the caller. Whatever a step prints is kept aside and
# shown only when the step fails (the build's output too, for morvel).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
what=${1:-all}

case $what in
  morvel) packages=(g++ cmake ninja-build pkg-config libvterm-dev libical-dev libsystemd-dev) ;;
  all) packages=(g++ cmake ninja-build pkg-config libgtest-dev libvterm-dev libical-dev libsystemd-dev libbenchmark-dev tmux
       calcurse dbus-daemon faketime bash-completion groff-base man-db) ;;
  *) echo "usage: $0 morvel|all" >&2; exit 2 ;;
esac

# Builds with the build's output kept in a log, shown only when the build fails. The first line
# of real work (not ninja's check of the globbed source folders) says $1, when it is not empty.
build_quietly() {
  local say=$1 log status=0
  shift
  log=$(mktemp)
  "$@" 2>&1 | {
    said=
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      if [[ -n $say && -z $said && $line =~ ^\[[0-9]+/[0-9]+\]\  && $line != *"Re-checking globbed"* ]]; then
        echo "$say" >&2
        said=1
      fi
    done
  } || status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

"$root/scripts/install_packages.sh" "${packages[@]}"

first=
[ -x "$build/morvel" ] || first=1
[ -z "$first" ] || [ "$what" != morvel ] || echo "Building MORVEL (first run only)..." >&2

# The cache settings this build needs; cmake is run when one is not in force yet.
cache=$build/CMakeCache.txt
in_force() { grep -qx "$1" "$cache" 2>/dev/null; }
settings=()
if [ ! -f "$cache" ]; then
  settings+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEL_WERROR="${MORVEL_WERROR:-OFF}")
  # morvel alone configures without the tests, so that it needs none of their packages.
  [ "$what" = all ] || settings+=(-DBUILD_TESTING=OFF)
fi
if [ "$what" = all ] && ! in_force 'BUILD_TESTING:BOOL=ON'; then settings+=(-DBUILD_TESTING=ON); fi
if [ -f "$cache" ] && [ -n "${MORVEL_WERROR:-}" ] && ! in_force "MORVEL_WERROR:BOOL=$MORVEL_WERROR"; then
  settings+=(-DMORVEL_WERROR="$MORVEL_WERROR")
fi

if [ "$what" = morvel ]; then
  ((${#settings[@]} == 0)) || build_quietly "" cmake -S "$root" -B "$build" "${settings[@]}"
  build_quietly "$([ -n "$first" ] || echo "Building MORVEL...")" cmake --build "$build" --target morvel
else
  ((${#settings[@]} == 0)) || cmake -S "$root" -B "$build" "${settings[@]}" >&2
  cmake --build "$build" >&2
fi
