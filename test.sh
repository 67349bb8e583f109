#!/usr/bin/env bash
# Builds everything when needed (the programs, the tests, the benchmarks) and runs the whole
# test suite. Arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" all
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j"$(nproc)" "$@"
